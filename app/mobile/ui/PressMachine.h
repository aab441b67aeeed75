#pragma once

#include <functional>

#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

// The press of a touch target, from touch-down to its end, as every button of the app and
// every list row runs it:
//
//   touch-down on the target    `accepts` says no: nothing at all. Otherwise `pressed` (the
//                               pressed look and "Press"), then the pointer is captured
//                               for the rest of the press
//   release, anywhere           `isTap` says yes: `tapped` (the look after it and "Tap");
//                               otherwise `cancelled`. There is no test of time, distance
//                               or position.
//   capture lost (the press     `cancelled`
//   was cancelled, or the
//   target left the stage)
//   cancel()                    while pressed: the capture goes, then `cancelled`
//   drop()                      the capture goes; no hook runs
//
// A target off the stage at touch-down gets its `pressed` but waits for no release.
class PressMachine {
 public:
  struct Hooks {
    std::function<bool()> accepts;  // null: every touch-down presses
    std::function<void()> pressed;
    std::function<bool()> isTap;  // null: every release is a tap
    std::function<void()> tapped;
    std::function<void()> cancelled;
  };

  // Listens for touch-downs on `target`, which owns the machine.
  PressMachine(platform::DisplayObject& target, Hooks hooks);
  PressMachine(const PressMachine&) = delete;
  PressMachine& operator=(const PressMachine&) = delete;

  // Whether a press waits for its release.
  bool pressed() const { return _capture.active(); }
  void cancel();
  void drop() { _capture.reset(); }

 private:
  void down();
  void release();
  void lost();

  platform::DisplayObject& _target;
  Hooks _hooks;
  platform::ListenerHandle _touchDown;
  platform::PointerCapture _capture;
};

}  // namespace kelmora
