#include "app/apputils/Navigator.h"

#include "app/apputils/Device.h"
#include "app/apputils/ScreenTransEvent.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
// A parked screen waits this far below the view.
constexpr double kParkBelow = 1000;
// Full quality returns this long after a slide ends (a delay and one short step).
constexpr double kQualityRestoreMs = 200 + 10;

void setChildInput(platform::DisplayObject& screen, bool on) {
  if (auto* c = dynamic_cast<platform::Container*>(&screen)) c->setChildrenTakeTouches(on);
}
}  // namespace

Navigator::Navigator(platform::Stage& stage, platform::EventDispatcher& root)
    : _stage(stage), _root(root) {
  activScreen_int = 0;
  oldScreen_int = 0;
  screenHistory_arr.clear();
}

Navigator::~Navigator() {
  for (const platform::DisplayObjectPtr& s : _screens_arr) _stage.tweens().killTweensOf(s.get());
}

platform::DisplayObject& Navigator::screen(int index) const {
  return *_screens_arr.at(static_cast<size_t>(index));
}

void Navigator::park(platform::DisplayObject& s) {
  // A slide of the screen that ends in this same tick must not move it out of its place.
  _stage.tweens().killTweensOf(&s);
  s.setVisible(false);
  s.setPosition(0, Device::viewHeight() + kParkBelow);
}

void Navigator::addScreen(const platform::DisplayObjectPtr& s) {
  _screens_arr.push_back(s);
  park(*s);
}

void Navigator::slide(const platform::DisplayObjectPtr& s, double toX, void (Navigator::*done)()) {
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, toX}};
  vars.delay = DELAY_TIME;
  vars.ease = platform::Ease::SineOut;
  vars.roundPixels = true;
  if (done) vars.onComplete = [this, done] { (this->*done)(); };
  _stage.tweens().to(s, TRANSITION_TIME, std::move(vars));
}

void Navigator::goForvardScreen(int index) {
  const double w = Device::viewWidth();
  _stage.setQuality(platform::RenderQuality::Low);
  oldScreen_int = activScreen_int;
  setChildInput(screen(oldScreen_int), false);
  activScreen_int = index;
  const platform::DisplayObjectPtr& arriving = _screens_arr.at(static_cast<size_t>(index));
  // Neither screen takes input while it moves; completion switches the arriving one on.
  setChildInput(*arriving, false);
  arriving->setVisible(true);
  arriving->setPosition(w, 0);
  // The start screen lies below every other screen: a move to it leaves the other in place.
  if (index != 0) slide(_screens_arr.at(static_cast<size_t>(oldScreen_int)), -w, nullptr);
  slide(arriving, 0, &Navigator::screenTransComplete);
  screenHistory_arr.push_back(index);
}

void Navigator::screenTransComplete() {
  if (oldScreen_int != 0) screen(oldScreen_int).setVisible(false);
  setChildInput(screen(activScreen_int), true);
  restoreQualityLater();
  ScreenTransEvent e(ScreenTransEvent::TRANS_COMPLETE, activScreen_int);
  _root.dispatchEvent(e);
}

void Navigator::goBackScreen() {
  const double w = Device::viewWidth();
  _stage.setQuality(platform::RenderQuality::Low);
  setChildInput(screen(activScreen_int), false);
  oldScreen_int = screenHistory_arr.at(screenHistory_arr.size() - 2);
  const platform::DisplayObjectPtr& returning = _screens_arr.at(static_cast<size_t>(oldScreen_int));
  setChildInput(*returning, false);
  returning->setVisible(true);
  returning->setPosition(-w, 0);
  slide(returning, 0, &Navigator::oldScreenTransComplete);
  slide(_screens_arr.at(static_cast<size_t>(activScreen_int)), w, nullptr);
}

void Navigator::oldScreenTransComplete() {
  // Listeners rely on hearing the index of the screen that was left.
  ScreenTransEvent e(ScreenTransEvent::TRANS_COMPLETE, activScreen_int);
  _root.dispatchEvent(e);
  restoreQualityLater();
  park(screen(activScreen_int));
  activScreen_int = oldScreen_int;
  setChildInput(screen(activScreen_int), true);
  screenHistory_arr.pop_back();
}

void Navigator::restoreQualityLater() {
  platform::Stage& stage = _stage;
  stage.clock().delayedCall(kQualityRestoreMs,
                            [&stage] { stage.setQuality(platform::RenderQuality::High); });
}

}  // namespace kelmora
