#pragma once

#include <memory>
#include <vector>

#include "app/apputils/ScreenIndex.h"
#include "platform/display/DisplayObject.h"

namespace platform {
class EventDispatcher;
class Stage;
}  // namespace platform

namespace kelmora {

// Slides the nine full-view screens in and out and keeps the history for going back.
// Screens are known by their index, the order of addScreen(). When a slide ends, the
// dispatcher it was given (the app's root) dispatches "TransComplete" (ScreenTransEvent) with
// the index the move reports.
//
// The state is class-level: there is one navigator. The screens it slides belong to its
// owner, which the navigator does not outlive.
class Navigator {
 public:
  static constexpr double TRANSITION_TIME = 0.3;  // seconds
  static constexpr double DELAY_TIME = 0.3;       // seconds

  // Slides on `stage`'s tweens; `root` reports the ends of the slides.
  Navigator(platform::Stage& stage, platform::EventDispatcher& root);
  // Stops the slides under way; their completions would call into a navigator that is gone.
  ~Navigator();

  // Appends the screen (its index is its position) and parks it below the view.
  void addScreen(const platform::DisplayObjectPtr& screen);
  // Slides the screen with that index in from the right.
  void goForvardScreen(int index);
  void goForvardScreen(ScreenIndex screen) { goForvardScreen(toInt(screen)); }
  // Slides the previous screen of the history back in from the left. Needs at least two
  // entries in the history.
  void goBackScreen();

  static int activScreen() { return activScreen_int; }
  static int oldScreen() { return oldScreen_int; }
  static const std::vector<int>& screenHistory() { return screenHistory_arr; }

 private:
  void screenTransComplete();
  void oldScreenTransComplete();
  void restoreQualityLater();
  void park(platform::DisplayObject& screen);
  void slide(const platform::DisplayObjectPtr& screen, double toX, void (Navigator::*done)());
  platform::DisplayObject& screen(int index) const;

  platform::Stage& _stage;
  platform::EventDispatcher& _root;

  std::vector<platform::DisplayObjectPtr> _screens_arr;
  static inline int activScreen_int = 0;
  static inline int oldScreen_int = 0;
  static inline std::vector<int> screenHistory_arr;
};

}  // namespace kelmora
