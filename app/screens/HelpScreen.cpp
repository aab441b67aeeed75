#include "app/screens/HelpScreen.h"

#include <cmath>
#include <string>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/EscapeKey.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
constexpr double kSlideSeconds = 0.3;
constexpr double kHintFadeSeconds = 0.5;
constexpr double kHintOutAfterSeconds = 3;
}  // namespace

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
  hint->setTakesTouches(false);
  hint->setPosition(std::round((Device::viewWidth() - hint->width()) / 2),
                    std::round((Device::viewHeight() - hint->height()) / 2));
  addChild(hint);

  on<platform::SwipeEvent>(platform::SwipeEvent::kSwipe,
                           [this](platform::SwipeEvent& e) { onSwipe(e); });
  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
  _escape = listenForEscape(_stage, ScreenIndex::Help, [this] {
    if (_goBackPress) return false;
    leave();
    return true;
  });
}

HelpScreen::~HelpScreen() {
  if (_slide) _slide->kill();
  _stage.tweens().killTweensOf(hint.get());
}

void HelpScreen::preparePage(int index) {
  const std::shared_ptr<platform::Picture>& page = images_arr.at(static_cast<size_t>(index));
  if (page->buffer()) return;
  const std::shared_ptr<platform::Picture> drawn =
      Assets::getUnkeptTexture("HELP_" + std::to_string(index));
  page->setBuffer(drawn->buffer());
  page->setScaleX(drawn->scaleX());
  page->setScaleY(drawn->scaleY());
  // The pages are drawn for the reference view's proportions: on a taller view they sit in
  // the middle of its height, on the canvas.
  page->setY(std::round((Device::viewHeight() - page->height()) / 2));
}

void HelpScreen::releasePages() {
  for (const auto& page : images_arr) page->setBuffer(nullptr);
}

double HelpScreen::pageWidth() const {
  return Device::viewWidth();
}

void HelpScreen::onTransComplete(int screen) {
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

void HelpScreen::backToFirstPage() {
  if (_slide) _slide->kill();
  _slide.reset();
  anim = false;
  activItem_int = oldItem_int = 0;
  direction_int = 1;
  for (int i = 1; i < kPages; ++i) images_arr[static_cast<size_t>(i)]->setX(pageWidth());
  const std::shared_ptr<platform::Picture>& first = images_arr.front();
  first->setX(0);
  _pages->setChildIndex(first.get(), _pages->numChildren() - 1);
  _goBackPress = false;
}

void HelpScreen::onSwipe(const platform::SwipeEvent& e) {
  if (Navigator::activScreen() != ScreenIndex::Help || _goBackPress) return;
  if (e.offsetY != 0) {
    leave();
    return;
  }
  if (anim || e.offsetX == 0) return;
  anim = true;
  if (e.offsetX == -1) {
    direction_int = -1;
    activItem_int = activItem_int + 1 >= kPages ? 0 : activItem_int + 1;
  } else {
    direction_int = 1;
    activItem_int = activItem_int - 1 < 0 ? kPages - 1 : activItem_int - 1;
  }
  preparePage(activItem_int);
  showPage();
}

void HelpScreen::leave() {
  _goBackPress = true;
  _stage.setInputMode(platform::InputMode::None);
  _main.navigator->goBackScreen();
}

void HelpScreen::showPage() {
  const std::shared_ptr<platform::Picture>& page = images_arr[static_cast<size_t>(activItem_int)];
  _pages->setChildIndex(page.get(), _pages->numChildren() - 1);
  page->setX(direction_int == 1 ? -pageWidth() : pageWidth());
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, 0}};
  vars.roundPixels = true;
  vars.onComplete = [this] { pageArrived(); };
  _slide = _stage.tweens().to(page, kSlideSeconds, std::move(vars));
}

void HelpScreen::pageArrived() {
  _slide.reset();
  if (oldItem_int != activItem_int)
    images_arr[static_cast<size_t>(oldItem_int)]->setX(direction_int == 1 ? -pageWidth()
                                                                          : pageWidth());
  oldItem_int = activItem_int;
  anim = false;
}

}  // namespace kelmora
