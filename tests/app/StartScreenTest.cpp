#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/popup/LoginPopup.h"
#include "app/screens/StartScreen.h"
#include "platform/Log.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

constexpr const char* kNoFacebook = "Facebook login is not available on this platform.";

// The navigator's delay and slide, the quality restore after it, and a margin.
void settle(AppHarness& app) {
  app.advance(300 + 300 + 250);
}

platform::DisplayObject& child(const AppHarness& app, const std::string& name) {
  platform::DisplayObjectPtr obj = app.main->startScreen->getChildByName(name);
  EXPECT_NE(obj, nullptr) << name;
  return *obj;
}

platform::DisplayObject& title(const AppHarness& app, int i) {
  auto titles = std::dynamic_pointer_cast<platform::Container>(
      app.main->startScreen->getChildByName("titles"));
  EXPECT_NE(titles, nullptr);
  return *titles->getChildByName("title_" + std::to_string(i));
}

int titleIndex(const AppHarness& app, int i) {
  auto titles = std::dynamic_pointer_cast<platform::Container>(
      app.main->startScreen->getChildByName("titles"));
  return titles->getChildIndex(&title(app, i));
}

// Moves the time on until the slideshow's playhead reaches `seconds` (within one frame).
void playTo(AppHarness& app, double seconds) {
  const platform::Timeline* show = app.main->startScreen->slideshow();
  ASSERT_NE(show, nullptr);
  ASSERT_TRUE(show->playing());
  app.advance((seconds - show->time()) * 1000);
}

// The x of the three title pictures.
std::vector<double> titleXs(const AppHarness& app) {
  return {title(app, 0).x(), title(app, 1).x(), title(app, 2).x()};
}

int countLines(const std::string& text) {
  int n = 0;
  for (const std::string& l : platform::log::lines()) n += l.find(text) != std::string::npos;
  return n;
}

// A local account made through the registration form; the app ends on the main menu.
void registerThroughThePopup(AppHarness& app, const std::string& name) {
  ASSERT_TRUE(app.host.tap("register_button"));
  ASSERT_TRUE(app.host.tap("userReg_tf"));
  app.host.type(name);
  ASSERT_TRUE(app.host.tap("registerDone"));
  settle(app);
  ASSERT_EQ(Navigator::activScreen(), 1);
}

}  // namespace

TEST(StartScreen, ButtonsAndPicturesFollowTheScreenFactor) {
  struct Case {
    int w, h;
    double factor;
  };
  for (const Case c : {Case{640, 960, 1}, Case{720, 1280, 1.125}, Case{1080, 1920, 1.6875}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    AppHarness app(c.w, c.h);
    app.startUp();
    ASSERT_DOUBLE_EQ(Model::getscreenFactor(), c.factor);
    const auto& fb = child(app, "facebook_button");
    const auto& login = child(app, "login_button");
    const auto& reg = child(app, "register_button");
    EXPECT_DOUBLE_EQ(fb.x(), std::round((c.w - fb.width()) / 2));
    EXPECT_DOUBLE_EQ(fb.y(), c.h - std::round(270 * c.factor));
    EXPECT_DOUBLE_EQ(login.y(), c.h - std::round(128 * c.factor));
    EXPECT_DOUBLE_EQ(reg.y(), login.y());
    EXPECT_DOUBLE_EQ(login.x(), fb.x());
    EXPECT_DOUBLE_EQ(reg.x(), std::round(login.x() + login.width() + std::round(40 * c.factor)));
    // The pair spans the Facebook button.
    EXPECT_NEAR(reg.x() + reg.width(), fb.x() + fb.width(), 1);

    // The slideshow lies below everything; picture 0 shows, the others wait right of view.
    EXPECT_EQ(app.main->startScreen->getChildAt(0)->name(), "titles");
    EXPECT_EQ(titleXs(app), (std::vector<double>{0, c.w + 5.0, c.w + 5.0}));
    auto wordmark = std::dynamic_pointer_cast<platform::Picture>(
        app.main->startScreen->getChildByName("title"));
    ASSERT_NE(wordmark, nullptr);
    EXPECT_TRUE(wordmark->smoothing());
    EXPECT_LT(wordmark->x(), c.w / 4.0);
    EXPECT_LT(wordmark->y(), c.h / 8.0);
  }
}

TEST(StartScreen, SlideshowStartsWhenTheSlideInHasCompleted) {
  AppHarness app(640, 960);
  app.advance(2000 + 300 + 150);  // the start screen is still sliding in
  EXPECT_EQ(Navigator::activScreen(), 0);
  EXPECT_FALSE(app.main->startScreen->animStarted());
  ASSERT_NE(app.main->startScreen->slideshow(), nullptr);
  EXPECT_FALSE(app.main->startScreen->slideshow()->playing());
  app.advance(200);
  EXPECT_TRUE(app.main->startScreen->animStarted());
  EXPECT_TRUE(app.main->startScreen->slideshow()->playing());
  EXPECT_LT(app.main->startScreen->slideshow()->time(), 0.1);
  EXPECT_DOUBLE_EQ(app.main->startScreen->slideshow()->duration(), 18.6);
}

TEST(StartScreen, SlideshowShowsEachPictureInTurnAndStartsAgain) {
  AppHarness app(640, 960);
  app.startUp();
  const double w0 = title(app, 0).width(), w1 = title(app, 1).width();
  const double off = 640 + 5;

  playTo(app, 5.1);  // nothing has moved yet
  EXPECT_EQ(titleXs(app), (std::vector<double>{0, off, off}));

  // Slide 2 (5.15 s to 6.05 s): picture 1 comes in over picture 0, on top, whole pixels,
  // quadratic ease-out.
  playTo(app, 5.5);
  {
    const double t = (app.main->startScreen->slideshow()->time() - 5.15) / 0.9;
    const double eased = 1 - (1 - t) * (1 - t);
    EXPECT_NEAR(title(app, 1).x(), off * (1 - eased), 1);
    EXPECT_EQ(title(app, 1).x(), std::round(title(app, 1).x()));
    EXPECT_EQ(titleIndex(app, 1), 2);
    EXPECT_DOUBLE_EQ(title(app, 0).x(), 0);
  }
  // Slide 1 (6 s to 8 s): picture 0 leaves to the left underneath picture 1.
  playTo(app, 7.0);
  EXPECT_DOUBLE_EQ(title(app, 1).x(), 0);
  EXPECT_LT(title(app, 0).x(), 0);
  EXPECT_GT(title(app, 0).x(), -w0);
  EXPECT_GT(titleIndex(app, 1), titleIndex(app, 0));

  playTo(app, 9.0);  // picture 0 has jumped back right of the view
  EXPECT_EQ(titleXs(app), (std::vector<double>{off, 0, off}));
  playTo(app, 11.35);
  EXPECT_DOUBLE_EQ(title(app, 2).x(), 0);
  EXPECT_EQ(titleIndex(app, 2), 2);
  EXPECT_GT(title(app, 1).x(), -w1);
  playTo(app, 14.0);
  EXPECT_EQ(titleXs(app), (std::vector<double>{off, off, 0}));
  playTo(app, 17.0);
  EXPECT_DOUBLE_EQ(title(app, 0).x(), 0);
  EXPECT_EQ(titleIndex(app, 0), 2);

  // At 18.6 s it starts again from the beginning.
  playTo(app, 18.0);
  app.advance(1000);
  EXPECT_LT(app.main->startScreen->slideshow()->time(), 1);
  EXPECT_TRUE(app.main->startScreen->slideshow()->playing());
  EXPECT_EQ(titleXs(app), (std::vector<double>{0, off, off}));
  playTo(app, 9.0);
  EXPECT_EQ(titleXs(app), (std::vector<double>{off, 0, off}));
}

TEST(StartScreen, FacebookWithoutTheExtensionGivesTheWayInBack) {
  platform::log::clear();
  AppHarness app(640, 960);
  EXPECT_EQ(countLines("Extension is not supported on this platform."), 1);
  app.startUp();
  playTo(app, 2.0);

  ASSERT_TRUE(app.host.tap("facebook_button"));
  EXPECT_EQ(countLines(kNoFacebook), 1);
  EXPECT_FALSE(app.main->facebookLogin_bool);
  EXPECT_EQ(Navigator::activScreen(), 0);
  // The slideshow goes on and every button reacts again.
  ASSERT_TRUE(app.main->startScreen->slideshow()->playing());
  const double before = app.main->startScreen->slideshow()->time();
  app.advance(500);
  EXPECT_GT(app.main->startScreen->slideshow()->time(), before + 0.4);
  ASSERT_TRUE(app.host.tap("facebook_button"));
  EXPECT_EQ(countLines(kNoFacebook), 2);
  ASSERT_TRUE(app.host.tap("login_button"));
  EXPECT_TRUE(app.main->loginPopup->visible());
}

TEST(StartScreen, LoginStopsTheSlideshowAndLogOutBringsEverythingBack) {
  AppHarness app(640, 960);
  app.startUp();
  playTo(app, 7.0);  // mid-slideshow: picture 1 showing, picture 0 leaving
  registerThroughThePopup(app, "");
  EXPECT_EQ(app.main->startScreen->slideshow(), nullptr);

  // The local buttons are inert now, whoever taps them.
  auto& loginButton = child(app, "login_button");
  TapEvent tap(TapEvent::TAP, "inside", -1, true);
  loginButton.dispatchEvent(tap);
  TapEvent tap2(TapEvent::TAP, "inside", -1, true);
  child(app, "register_button").dispatchEvent(tap2);
  EXPECT_FALSE(app.main->loginPopup->visible());

  platform::log::clear();
  app.main->startScreen->logOut();
  EXPECT_FALSE(app.main->facebookLogin_bool);
  // A new slideshow waits, paused, for the start screen to arrive.
  ASSERT_NE(app.main->startScreen->slideshow(), nullptr);
  EXPECT_FALSE(app.main->startScreen->slideshow()->playing());
  EXPECT_FALSE(app.main->startScreen->animStarted());
  EXPECT_EQ(titleXs(app), (std::vector<double>{0, 645, 645}));
  settle(app);
  EXPECT_EQ(Navigator::activScreen(), 0);
  EXPECT_DOUBLE_EQ(app.main->startScreen->x(), 0);
  EXPECT_TRUE(app.main->startScreen->animStarted());
  EXPECT_TRUE(app.main->startScreen->slideshow()->playing());
  EXPECT_EQ(titleXs(app), (std::vector<double>{0, 645, 645}));

  // Picture 0 shows, and the three buttons react again, each once per tap.
  ASSERT_TRUE(app.host.tap("facebook_button"));
  EXPECT_EQ(countLines(kNoFacebook), 1);
  ASSERT_TRUE(app.host.tap("register_button"));
  EXPECT_TRUE(app.main->loginPopup->visible());
}

TEST(StartScreen, SlideshowPlaysOnlyFromAnArrivalAtTheStartScreen) {
  AppHarness app(640, 960);
  app.startUp();
  registerThroughThePopup(app, "");
  app.main->startScreen->logOut();
  // An arrival elsewhere does not start it.
  ScreenTransEvent elsewhere(ScreenTransEvent::TRANS_COMPLETE, 6);
  app.main->dispatchEvent(elsewhere);
  EXPECT_FALSE(app.main->startScreen->animStarted());
  settle(app);
  EXPECT_TRUE(app.main->startScreen->animStarted());
  playTo(app, 9.0);
  // Later arrivals reported for screen 0 are not taken as a new start.
  ScreenTransEvent again(ScreenTransEvent::TRANS_COMPLETE, 0);
  app.main->dispatchEvent(again);
  EXPECT_GT(app.main->startScreen->slideshow()->time(), 8.9);
  EXPECT_EQ(titleXs(app), (std::vector<double>{645, 0, 645}));
}
