/*
 * Shows the help pages one at a time, turned by swipes, arrow keys or the dots, with a hint that
 * fades in on arrival. turn() and goToPage() set activItem_int and direction_int, preparePage()
 * draws the page if it has no pixels yet, showPage() slides it over the old one and pageArrived()
 * puts the old one aside. While that slide runs, anim is true and further turns are ignored;
 * oldItem_int still names the page underneath. leave() raises _goBackPress, and the next
 * TRANS_COMPLETE returns to page 0 and lets the drawn pages go.
 */
#include "app/screens/HelpScreen.h"

#include <cmath>
#include <string>
#include <utility>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/EscapeKey.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/art/AssetTable.h"
#include "app/art/Families.h"
#include "app/art/HelpLayout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
constexpr double kSlideSeconds = 0.3;
constexpr double kHintFadeSeconds = 0.5;
constexpr double kHintOutAfterSeconds = 3;
// The close button's face, in reference pixels.
constexpr int kCloseSide = 64;
// A dot's touch area: the pitch between dots wide, this high.
constexpr double kDotTouchHeight = 48;

// Drawn at reference size and enlarged by the screen factor: at a factor of 1.5 the 64-pixel face
// covers 96 pixels.
std::shared_ptr<platform::Picture> closeFace(art::Face face) {
  const art::AssetSpec icon{.name = "HELP_CLOSE",
                            .family = art::Family::HeaderIcon,
                            .width = kCloseSide,
                            .height = kCloseSide,
                            .face = face,
                            .glyph = art::glyph::kClose};
  auto picture = platform::Picture::create(art::drawHeaderIcon(icon), true);
  picture->setScale(Device::screenFactor());
  return picture;
}
}  // namespace

// Creates the pages as empty pictures, page 0 in place and the others one view width to the right.
// Their pixels come from preparePage().
HelpScreen::HelpScreen(Main& main) : _main(main), _stage(main.appStage()) {
  _background = fullViewPicture("CANVAS", "helpCanvas");
  addChild(_background);
  _pages = std::make_shared<platform::Container>();
  _pages->setName("helpPages");
  addChild(_pages);
  // The pages are drawn when they are first shown and let go when the screen is left
  // (eleven view-sized pictures would otherwise be held from start-up on).
  for (int i = 0; i < kPages; ++i) {
    auto page = std::make_shared<platform::Picture>();
    page->setName("help" + std::to_string(i));
    page->setSmoothing(true);
    page->setX(i == 0 ? 0 : pageWidth());
    images_arr.push_back(page);
  }
  // Page 0 on top, the others below it in order.
  for (int i = kPages - 1; i >= 0; --i) _pages->addChild(images_arr[static_cast<size_t>(i)]);

  hint = Assets::getTexture("HELP_ABOUT");
  hint->setName("helpHint");
  hint->setSmoothing(true);
  // The hint lies above the pages; taking touches, it would catch those meant for what is under
  // it.
  hint->setTakesTouches(false);
  hint->setPosition(std::round((Device::viewWidth() - hint->width()) / 2),
                    std::round((Device::viewHeight() - hint->height()) / 2));
  addChild(hint);
  buildCloseAndDots();

  on<platform::SwipeEvent>(platform::SwipeEvent::kSwipe,
                           [this](platform::SwipeEvent& e) { onSwipe(e); });
  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
  // Answers false while a leave is under way, so a second Escape does not go back twice.
  _escape = listenForEscape(_stage, ScreenIndex::Help, [this] {
    if (_goBackPress) return false;
    leave();
    return true;
  });
  _keys = _stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown, [this](platform::KeyboardEvent& e) { onKey(e); });
}

// The dots that are seen belong to the page pictures; what is added here are touch areas over
// them.
void HelpScreen::buildCloseAndDots() {
  _close = std::make_shared<UIButton>(closeFace(art::Face::Up), closeFace(art::Face::Down));
  _close->setName("helpClose");
  _close->access().description = "Close";
  _close->setX(std::round(Device::viewWidth() - _close->width()));
  addChild(_close);
  _close->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) {
    if (Navigator::activScreen() == ScreenIndex::Help && !_goBackPress) leave();
  });

  for (int i = 0; i < kPages; ++i) {
    auto dot = platform::Shape::create();
    dot->setName("helpDot" + std::to_string(i));
    // Filled with alpha 0, so the shape is not seen yet has an area to touch. The rectangle is
    // centred on the origin, from -24 to 24 in height, so that placeDots() can position it by the
    // dot's centre.
    dot->graphics().beginFill(0, 0);
    dot->graphics().drawRect(-art::kHelpDotPitch / 2, -kDotTouchHeight / 2, art::kHelpDotPitch,
                             kDotTouchHeight);
    dot->graphics().endFill();
    dot->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                  [this, i](platform::TouchEvent&) { _pressedDot = i; });
    // A dot counts only when the touch begins and ends on it. Pressed on dot 3 and released on dot
    // 4, nothing turns, and the press is forgotten.
    dot->on<platform::TouchEvent>(platform::TouchEvent::kEnd, [this, i](platform::TouchEvent&) {
      if (_pressedDot == i) goToPage(i);
      _pressedDot = -1;
    });
    _dots.push_back(dot);
    addChild(dot);
  }
  placeDots();
}

// Over the dots of the page on view, wherever its pictures are placed and scaled.
void HelpScreen::placeDots() {
  // Page 0 stands for them all. Until it is drawn, its place is worked out from the screen factor:
  // in a view 1600 high with a scaled page height of 1400 the top is at 100.
  const std::shared_ptr<platform::Picture>& page = images_arr.front();
  const double scale = page->buffer() ? page->scaleX() : Device::screenFactor();
  const double top =
      page->buffer() ? page->y()
                     : std::round((Device::viewHeight() - art::measure::kViewHeight * scale) / 2);
  for (int i = 0; i < kPages; ++i) {
    const platform::Point c = art::helpDotCentre(i);
    _dots[static_cast<size_t>(i)]->setScale(scale);
    _dots[static_cast<size_t>(i)]->setPosition(c.x * scale, top + c.y * scale);
  }
}

// Unlike turn() this does not wrap: an index outside the pages, or the page already on view, is
// ignored.
void HelpScreen::goToPage(int index) {
  if (Navigator::activScreen() != ScreenIndex::Help || _goBackPress) return;
  if (anim || index < 0 || index >= kPages || index == activItem_int) return;
  anim = true;
  // A later page comes in from the right, an earlier one from the left, and pages between are
  // skipped: from 2 to 5 gives -1 and a single slide.
  direction_int = index > activItem_int ? -1 : 1;
  activItem_int = index;
  preparePage(activItem_int);
  showPage();
}

void HelpScreen::onKey(platform::KeyboardEvent& e) {
  if (e.isDefaultPrevented() || Navigator::activScreen() != ScreenIndex::Help || _goBackPress)
    return;
  if (e.key != platform::Key::Left && e.key != platform::Key::Right) return;
  // Marked as handled even when turn() then ignores it because a slide is running.
  e.preventDefault();
  turn(e.key == platform::Key::Right);
}

// Wraps at both ends but keeps the direction: with eleven pages, forward from 10 shows page 0,
// still coming from the right.
void HelpScreen::turn(bool forward) {
  if (anim) return;
  anim = true;
  if (forward) {
    direction_int = -1;
    activItem_int = activItem_int + 1 >= kPages ? 0 : activItem_int + 1;
  } else {
    direction_int = 1;
    activItem_int = activItem_int - 1 < 0 ? kPages - 1 : activItem_int - 1;
  }
  preparePage(activItem_int);
  showPage();
}

// The callbacks of the slide and of the hint's fades use this screen, so they are stopped before
// its members go.
HelpScreen::~HelpScreen() {
  if (_slide) _slide->kill();
  _stage.tweens().killTweensOf(hint.get());
}

// Does nothing for a page that already has its pixels, so it can be called before every showing.
// An index outside the pages throws, through at().
void HelpScreen::preparePage(int index) {
  const std::shared_ptr<platform::Picture>& page = images_arr.at(static_cast<size_t>(index));
  if (page->buffer()) return;
  const std::shared_ptr<platform::Picture> drawn =
      Assets::getUnkeptTexture("HELP_" + std::to_string(index));
  page->setBuffer(drawn->buffer());
  // The page takes over only the pixels, so the scale they were drawn for has to be copied too,
  // and before the height is read for centring.
  page->setScaleX(drawn->scaleX());
  page->setScaleY(drawn->scaleY());
  // The pages are drawn for the reference view's proportions: on a taller view they sit in
  // the middle of its height, on the canvas.
  page->setY(std::round((Device::viewHeight() - page->height()) / 2));
  // The dots follow page 0, whose real position and scale are known only now.
  if (index == 0) placeDots();
}

void HelpScreen::releasePages() {
  // Only the pixels go; the pictures stay children, and an empty buffer makes preparePage() draw
  // the page again on the next visit.
  for (const auto& page : images_arr) page->setBuffer(nullptr);
}

double HelpScreen::pageWidth() const {
  return Device::viewWidth();
}

void HelpScreen::onTransComplete(int screen) {
  // The first transition to end after leave() is the one away from here, so the reset is not seen
  // by the user.
  if (_goBackPress) {
    backToFirstPage();
    releasePages();
    return;
  }
  if (screen != ScreenIndex::Help || Navigator::activScreen() != ScreenIndex::Help) return;
  preparePage(activItem_int);  // already drawn when the settings screen led here
  _stage.setInputMode(platform::InputMode::Gesture);
  showHint();
}

void HelpScreen::showHint() {
  // A fade-out left over from an earlier visit would otherwise hide the new hint too soon.
  _stage.tweens().killTweensOf(hint.get());
  hint->setAlpha(0);
  hint->setVisible(true);
  platform::TweenSpec in;
  in.to = {{platform::TweenProp::Alpha, 1}};
  _stage.tweens().to(hint, kHintFadeSeconds, std::move(in));
  platform::TweenSpec out;
  out.to = {{platform::TweenProp::Alpha, 0}};
  // Counted from the start of the fade-in: the hint is seen for 3.5 s in all.
  out.delay = kHintOutAfterSeconds;
  out.onComplete = [this] { hint->setVisible(false); };
  _stage.tweens().to(hint, kHintFadeSeconds, std::move(out));
}

// A slide may have been cut short with a page halfway in, so every position is set again rather
// than only that of the page on view.
void HelpScreen::backToFirstPage() {
  if (_slide) _slide->kill();
  _slide.reset();
  anim = false;
  activItem_int = oldItem_int = 0;
  direction_int = 1;
  for (int i = 1; i < kPages; ++i) images_arr[static_cast<size_t>(i)]->setX(pageWidth());
  const std::shared_ptr<platform::Picture>& first = images_arr.front();
  first->setX(0);
  // Page 0 may lie under pages turned to since; the last child index is the top.
  _pages->setChildIndex(first.get(), _pages->numChildren() - 1);
  _goBackPress = false;
}

void HelpScreen::onSwipe(const platform::SwipeEvent& e) {
  if (Navigator::activScreen() != ScreenIndex::Help || _goBackPress) return;
  // A vertical step leaves, upward or downward, and is looked at before the horizontal one.
  if (e.offsetY != 0) {
    leave();
    return;
  }
  if (e.offsetX != 0) turn(e.offsetX == -1);
}

void HelpScreen::leave() {
  // Set before the navigator is called, so the end of the transition finds it set whenever it
  // comes.
  _goBackPress = true;
  _stage.setInputMode(platform::InputMode::None);
  _main.navigator->goBackScreen();
}

void HelpScreen::showPage() {
  const std::shared_ptr<platform::Picture>& page = images_arr[static_cast<size_t>(activItem_int)];
  // The new page covers the old one, which stays still beneath it until pageArrived().
  _pages->setChildIndex(page.get(), _pages->numChildren() - 1);
  // The start position is set on every turn, so it does not matter on which side the page was last
  // put aside.
  page->setX(direction_int == 1 ? -pageWidth() : pageWidth());
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, 0}};
  vars.roundPixels = true;
  vars.onComplete = [this] { pageArrived(); };
  _slide = _stage.tweens().to(page, kSlideSeconds, std::move(vars));
}

void HelpScreen::pageArrived() {
  _slide.reset();
  // The old page is fully covered now and is moved out on the side the new one came from.
  if (oldItem_int != activItem_int)
    images_arr[static_cast<size_t>(oldItem_int)]->setX(direction_int == 1 ? -pageWidth()
                                                                          : pageWidth());
  oldItem_int = activItem_int;
  // From here on the next turn is accepted, with oldItem_int already naming the page on view.
  anim = false;
}

}  // namespace kelmora
