#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/Main.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/Database.h"
#include "platform/text/Fonts.h"
#include "tests/support/TempDir.h"

namespace testing_support {

// The whole app on a headless stage, with a documents folder of its own. The install folder
// is the build's (it holds assets/ with the template database and the fonts) unless a test
// gives another.
class AppHarness {
 public:
  static std::filesystem::path buildInstallDir() {
    return std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
  }

  // Which of the headless camera and photo library the device offers. The popups test the
  // camera when they are built, so this is fixed before the app starts.
  struct Devices {
    bool camera = true;
    bool photoLibrary = true;
    // Another camera than the headless one (a live pipeline), made on the harness's stage.
    std::function<std::shared_ptr<platform::MediaSource>(platform::HeadlessHost&)> makeCamera =
        nullptr;
    // The social service, made on the harness's stage; none when empty.
    std::function<std::shared_ptr<platform::SocialService>(platform::HeadlessHost&)> makeSocial =
        nullptr;
    // Or the headless social services (host.social()), when no other is made.
    bool social = false;
    // Whether the headless save dialog is there.
    bool saveDialog = true;
  };

  static constexpr int kDatabaseWaitMs = 50;

  explicit AppHarness(int width = 640, int height = 960,
                      std::filesystem::path installDir = buildInstallDir(),
                      std::string platformId = "LNX", int screenWidth = 0, int screenHeight = 0)
      : AppHarness(width, height, Devices{}, std::move(installDir), std::move(platformId),
                   screenWidth, screenHeight) {}

  AppHarness(int width, int height, Devices devices,
             std::filesystem::path installDir = buildInstallDir(), std::string platformId = "LNX",
             int screenWidth = 0, int screenHeight = 0)
      : host(width, height) {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    // Tests and scripts answer the camera and the library with host.media().pick(...).
    host.media().setCameraSupported(devices.camera);
    host.media().setLibrarySupported(devices.photoLibrary);
    host.saves().setSupported(devices.saveDialog);
    kelmora::AppEnvironment env;
    env.documentsDir = docs.path();
    env.installDir = std::move(installDir);
    env.platformId = std::move(platformId);
    env.screenWidth = screenWidth;
    env.screenHeight = screenHeight;
    env.quit = [this] { ++quitRequests; };
    // A lock held by a test is held for good: waiting the device's seconds for it would only
    // slow the suite.
    env.databaseWaitMs = kDatabaseWaitMs;
    env.camera = devices.makeCamera ? devices.makeCamera(host) : host.media().camera();
    env.photoLibrary = host.media().library();
    // And the save dialog with host.saves().choose(...).
    env.saveDialog = host.savesPtr();
    if (devices.makeSocial) {
      env.social = devices.makeSocial(host);
    } else if (devices.social) {
      env.social = host.socialPtr();
    }
    // The wall clock's instant, when a test sets one; the system's otherwise.
    env.wallClock = [this] { return wallTime != 0 ? wallTime : std::time(nullptr); };
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
  }

  // Start timer (two seconds), the navigator's delay and slide, the quality restore after
  // it, and a little margin.
  void startUp() { host.advance(2000 + 300 + 300 + 210 + 190); }
  void advance(double ms) { host.advance(ms); }

  // The local user id of the Facebook account `facebookId` (its own Profile row); empty when
  // it has none.
  std::string localIdOfFacebook(const std::string& facebookId) const {
    const platform::db::Result r =
        platform::db::Database(docs.path() / ".kelmora" / "kelmora.db")
            .run("SELECT UserId FROM Profile WHERE FacebookId = ?", {{"", facebookId}});
    return r.ok() && !r.rows.empty() ? r.rows.front().at("UserId") : std::string();
  }

  TempDir docs;
  platform::HeadlessHost host;
  std::shared_ptr<kelmora::Main> main;
  int quitRequests = 0;
  // The instant the app's wall clock reads (what "today" is); 0: the system's.
  std::time_t wallTime = 0;
};

}  // namespace testing_support
