#include "app/screens/StartScreen.h"

#include <cmath>
#include <functional>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/art/StartLayout.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/popup/LoginPopup.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {

// Layout, in reference pixels (multiplied by the screen factor and rounded). The title
// pictures are drawn to leave room for the name and the buttons placed by these measures.
namespace layout = art::startLayout;
// Waiting pictures lie this far right of the view's right edge.
constexpr double kUnavailableAlpha = 0.3;  // the Facebook button where no login can start
constexpr double kOffRight = 5;

// The slideshow: six slides of the title pictures, each moving x only (whole pixels,
// quadratic ease-out). A slide starts at its delay plus kStagger times its position:
//
//   #  picture  move                 starts   lasts  at its start      at its end
//   1  0        to -(its width)       6.00 s  2 s                      jumps right of view
//   2  1        to 0                  5.15 s  0.9 s  brought to top
//   3  1        to -(its width)      11.30 s  2 s                      jumps right of view
//   4  2        to 0                 10.45 s  0.9 s  brought to top
//   5  2        to -(its width)      16.60 s  2 s                      jumps right of view
//   6  0        to 0                 15.75 s  0.9 s  brought to top
//
// Each picture in turn slides in over the one showing, and the covered one then slides out
// underneath it. The whole lasts 18.6 s and then starts again from the beginning.
enum class Move { In, Out };
struct Slide {
  int picture;
  Move move;
  double delay;
  double seconds;
};
constexpr Slide kSlides[] = {
    {0, Move::Out, 6.0, 2.0}, {1, Move::In, 5.0, 0.9},   {1, Move::Out, 11.0, 2.0},
    {2, Move::In, 10.0, 0.9}, {2, Move::Out, 16.0, 2.0}, {0, Move::In, 15.0, 0.9},
};
constexpr double kStagger = 0.15;

double offRightX() {
  return Device::viewWidth() + kOffRight;
}

}  // namespace

StartScreen::StartScreen(Main& main) : _main(main) {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();

  _titles = std::make_shared<platform::Container>();
  _titles->setName("titles");
  const std::string& device = _main.model->device();
  // Each title picture covers the view (the registry draws it for this view); where no
  // profile matched it is shown enlarged by the factor, so it is drawn smoothed.
  for (size_t i = 0; i < _title_arr.size(); ++i) {
    _title_arr[i] = Assets::getTexture(device + "_" + std::to_string(i));
    _title_arr[i]->setName("title_" + std::to_string(i));
    _title_arr[i]->setSmoothing(true);
    _titles->addChild(_title_arr[i]);
  }
  addChild(_titles);
  putPicturesAtStart();

  _title = Assets::getTexture("TITLE");
  _title->setName("title");
  _title->setSmoothing(true);
  _title->setPosition(scaled(layout::kWordmarkX), scaled(layout::kWordmarkY));
  addChild(_title);

  _facebookButton =
      std::make_shared<UIButton>(Assets::getTexture("FACE_0"), Assets::getTexture("FACE_1"));
  _facebookButton->setName("facebook_button");
  _facebookButton->access().description = "Log in with Facebook";
  _facebookButton->setPosition(std::round((viewW - _facebookButton->width()) / 2),
                               viewH - scaled(layout::kFacebookFromBottom));
  addChild(_facebookButton);

  _loginButton =
      std::make_shared<UIButton>(Assets::getTexture("LOGIN_0"), Assets::getTexture("LOGIN_1"));
  _loginButton->setName("login_button");
  _loginButton->access().description = "Log in";
  _loginButton->setPosition(_facebookButton->x(), viewH - scaled(layout::kLocalFromBottom));
  addChild(_loginButton);

  // The gap follows the factor like every other measure, so that the pair spans the
  // Facebook button's width on every screen.
  _registerButton = std::make_shared<UIButton>(Assets::getTexture("REGISTER_0"),
                                               Assets::getTexture("REGISTER_1"));
  _registerButton->setName("register_button");
  _registerButton->access().description = "Register";
  _registerButton->setPosition(
      std::round(_loginButton->x() + _loginButton->width() + scaled(layout::kLocalGap)),
      _loginButton->y());
  addChild(_registerButton);

  buildSlideshow();
  listenForArrival();
  attachTaps();
}

// The arrival listener is left in Main: Main holds the screen for its whole life, and the
// navigator's list may keep the screen a little longer than Main lives.
StartScreen::~StartScreen() = default;

void StartScreen::putPicturesAtStart() {
  _title_arr[0]->setX(0);
  _title_arr[1]->setX(offRightX());
  _title_arr[2]->setX(offRightX());
}

void StartScreen::buildSlideshow() {
  dropSlideshow();
  platform::TimelineSpec vars;
  vars.paused = true;
  // Starting again puts picture 0 back at 0 and the others right of the view: each
  // picture's earliest slide recorded those values.
  vars.onComplete = [this] {
    if (_slideshow) _slideshow->restart();
  };
  _slideshow = std::make_unique<platform::Timeline>(_main.appStage().tweens(), std::move(vars));

  for (size_t i = 0; i < std::size(kSlides); ++i) {
    const Slide& s = kSlides[i];
    const std::shared_ptr<platform::Picture>& picture = _title_arr[static_cast<size_t>(s.picture)];
    platform::Picture* pic = picture.get();
    platform::TweenSpec tween;
    tween.to = {{platform::TweenProp::X, s.move == Move::In ? 0 : -pic->width()}};
    tween.delay = s.delay;
    tween.ease = platform::Ease::QuadOut;
    tween.roundPixels = true;
    if (s.move == Move::In) {
      tween.onStart = [this, pic] { _titles->setChildIndex(pic, _titles->numChildren() - 1); };
    } else {
      tween.onComplete = [pic] { pic->setX(offRightX()); };
    }
    _slideshow->insert(picture, s.seconds, std::move(tween), kStagger * static_cast<double>(i));
  }
}

void StartScreen::dropSlideshow() {
  if (!_slideshow) return;
  _slideshow->pause();
  _slideshow->clear();
  _slideshow.reset();
}

void StartScreen::listenForArrival() {
  if (_arrivalListener) return;
  _arrivalListener = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
}

void StartScreen::onTransComplete(int screen) {
  if (screen != ScreenIndex::Start) return;
  _arrivalListener.reset();
  if (_animStarted) return;
  _animStarted = true;
  if (_slideshow) _slideshow->play();
}

void StartScreen::attachTaps() {
  // Where a Facebook login cannot start (no application id) the button is shown unavailable.
  const bool facebook = _main.facebookLoginOffered();
  _facebookButton->setAlpha(facebook ? 1 : kUnavailableAlpha);
  _facebookButton->setTakesTouches(facebook);
  auto attach = [](const std::shared_ptr<UIButton>& button, platform::ListenerHandle& tap,
                   std::function<void()> action) {
    if (tap) return;
    tap = button->addEventListener<TapEvent>(TapEvent::TAP,
                                             [action = std::move(action)](TapEvent&) { action(); });
  };
  attach(_facebookButton, _facebookTap, [this] { onFacebookTap(); });
  attach(_loginButton, _loginTap,
         [this] { _main.loginPopup->showItem("login", [this] { startAppliacation(); }); });
  attach(_registerButton, _registerTap,
         [this] { _main.loginPopup->showItem("register", [this] { startAppliacation(); }); });
}

void StartScreen::detachTaps(Buttons which) {
  if (which == Buttons::All) _facebookTap.reset();
  _loginTap.reset();
  _registerTap.reset();
}

void StartScreen::onFacebookTap() {
  detachTaps(Buttons::All);
  if (_slideshow) _slideshow->pause();
  _main.loginFacebook();
}

void StartScreen::facebookLoginEnded() {
  attachTaps();
  if (_slideshow && _animStarted) _slideshow->play();
}

void StartScreen::startAppliacation() {
  dropSlideshow();
  detachTaps(Buttons::LocalOnly);
  if (_main.model->firstLoadUser()) return;
  // The Facebook account could not be set up (the model told why): nobody is logged in.
  if (_main.facebookLogin_bool) _main.logoutFacebook();
  _main.facebookLogin_bool = false;
  attachTaps();
}

void StartScreen::goToNext() {
  _main.navigator->goForvardScreen(ScreenIndex::MainMenu);
}

void StartScreen::logOut() {
  if (_main.facebookLogin_bool) _main.logoutFacebook();
  // What the user left on the try-on canvas is theirs: the next login starts without it.
  if (_main.tryon) _main.tryon->endLogin();
  putPicturesAtStart();
  _main.facebookLogin_bool = false;
  _animStarted = false;
  buildSlideshow();
  _main.navigator->goForvardScreen(ScreenIndex::Start);
  listenForArrival();
  attachTaps();
}

}  // namespace kelmora
