#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/events/EventDispatcher.h"
#include "platform/time/Timer.h"

namespace kelmora {

class Main;

// The data hub of the app. It brings the app up (device profile, working database, the
// screens) and answers the screens' requests for data by calling their named operations.
//
// The device profile is class-level, so that any part can read it without a reference to
// the instance; it is measured once at start-up.
class Model {
 public:
  explicit Model(Main& main);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // --- class-level device profile ---
  static int viewWidth() { return _viewWidth_num; }
  static int viewHeight() { return _viewHeight_num; }
  static double getscreenFactor() { return _screenFactor; }
  static bool getDefault() { return _defaultValue; }
  static inline int thumbSize_int = 240;
  static bool isAndroid();
  static bool isIOS();
  static bool isMobile() { return isAndroid() || isIOS(); }
  static std::string getUserId();

  // --- the instance's view of the profile ---
  const std::string& device() const { return _device; }
  double screenFactor() const { return _instanceFactor; }

  // Reads the user list and shows the start screen, once per launch.
  void startApp();
  bool started() const { return _started; }

  // The working database file, ".kelmora/kelmora.db" in the documents folder.
  std::filesystem::path databasePath() const;

 private:
  void onStartTimer();
  void initialize();
  void prepareDatabase();
  void installDeviceHandlers();

  Main& _main;
  std::unique_ptr<platform::Timer> _startTimer;
  std::string _device;
  double _instanceFactor = 1;
  bool _started = false;
  platform::ListenerId _keyListener = 0;
  platform::ListenerId _exitListener = 0;

  static inline Main* _mainRef = nullptr;
  static inline int _viewWidth_num = 0;
  static inline int _viewHeight_num = 0;
  static inline double _screenFactor = 1;
  static inline bool _defaultValue = false;
};

}  // namespace kelmora
