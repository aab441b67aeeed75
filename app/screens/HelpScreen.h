#pragma once

#include <memory>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"
#include "platform/tween/Tween.h"

namespace kelmora {

class Main;
class UIButton;

// Screen 8: eleven help pages ("HELP_0" to "HELP_10"), turned by swipes, with a hint above
// them that fades in on each arrival and out 3 s later. No header: a vertical swipe leaves.
//
//   swipe        while        does
//   left         not anim     the next page slides in from the right (after 10 comes 0)
//   right        not anim     the previous page slides in from the left (before 0 comes 10)
//   up or down   always       back to the settings; the next visit starts on page 0
//
// Escape on a keyboard, and the close button at the top right (in the headers' style),
// leave as a vertical swipe does. The Left and Right keys turn the pages as swipes right and
// left do, and a tap on one of the page dots brings that page (sliding in from the right
// when it lies after the page on view, from the left when before).
//
// A page slides to x 0 over 0.3 s above the others; when it has arrived the page it covers
// goes out of the view on the side it would leave by, and `anim` lets swipes in again.
// Swipes are recognised only while this screen is shown (the stage's gesture mode, set on
// arrival and dropped on leaving).
class HelpScreen : public platform::Container {
 public:
  static constexpr int kPages = 11;

  explicit HelpScreen(Main& main);
  ~HelpScreen() override;

  // Draws page `index` unless it is drawn; the settings screen asks for page 0 before the
  // screen slides in, a swipe for the page it brings.
  void preparePage(int index);

  // The pages, in one container, and the hint above them.
  std::vector<std::shared_ptr<platform::Picture>> images_arr;
  std::shared_ptr<platform::Picture> hint;
  int activItem_int = 0;
  int oldItem_int = 0;
  // +1 for a step back (previous page), -1 for a step forward (next page).
  int direction_int = 1;
  // True while a page slides in.
  bool anim = false;

  // The container of the pages.
  const std::shared_ptr<platform::Container>& pages() const { return _pages; }
  const std::shared_ptr<UIButton>& closeButton() const { return _close; }
  // The touch areas over the page dots, "helpDot0" to "helpDot10".
  const std::vector<std::shared_ptr<platform::Shape>>& dots() const { return _dots; }
  // Slides page `index` in, as a swipe would, unless a page is sliding or it is on view.
  void goToPage(int index);

 private:
  void onTransComplete(int screen);
  void onSwipe(const platform::SwipeEvent& e);
  void onKey(platform::KeyboardEvent& e);
  // The next page (forward) or the previous one slides in, unless a page is still sliding.
  void turn(bool forward);
  void buildCloseAndDots();
  void placeDots();
  void showPage();
  void pageArrived();
  void showHint();
  void backToFirstPage();
  // Back to the settings; the next visit starts on page 0.
  void leave();
  // Lets every page's pixels go; they are drawn again when shown.
  void releasePages();
  double pageWidth() const;

  Main& _main;
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _background;
  std::shared_ptr<platform::Container> _pages;
  platform::TweenPtr _slide;
  // True from leaving the screen until the next "TransComplete".
  bool _goBackPress = false;
  platform::ListenerHandle _arrival;
  platform::ListenerHandle _escape;
  platform::ListenerHandle _keys;
  std::shared_ptr<UIButton> _close;
  std::vector<std::shared_ptr<platform::Shape>> _dots;
  // The dot a press began on, so that only a press and release on one dot turns to it.
  int _pressedDot = -1;
};

}  // namespace kelmora
