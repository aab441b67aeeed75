#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "app/screens/StartScreen.h"
#include "platform/Log.h"
#include "platform/display/Picture.h"
#include "platform/social/DesktopSocialService.h"
#include "platform/social/SlicedJpegJobs.h"
#include "tests/platform/social/FakeFacebookServer.h"
#include "tests/platform/social/SocialTestSupport.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"
#include "tests/support/TempDir.h"

using testing_support::AppHarness;
using testing_support::FakeFacebookServer;

namespace {

constexpr double kLoginTimeoutMs = 60 * 1000;

int countLines(const std::string& text) {
  int n = 0;
  for (const std::string& line : platform::log::lines())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// The start screen with the desktop's social service against a fake Facebook; the browser
// records the addresses it is asked to open.
class DesktopFacebookLoginFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    ASSERT_GT(server.port(), 0);
    AppHarness::Devices devices;
    devices.makeSocial = [this](platform::HeadlessHost& host) {
      platform::DesktopSocialService::Config c;
      c.attachmentDir = folders / "cache";
      c.picturesDir = folders / "Pictures";
      c.tweetAddress = "https://tweets.example/intent/tweet";
      c.facebook.loginBase = server.loginBase();
      c.facebook.graphBase = server.graphBase();
      c.facebook.loginTimeoutMs = kLoginTimeoutMs;
      auto s =
          std::make_shared<platform::DesktopSocialService>(host.stage().clock(), c,
                                                           platform::BrowserOpener(
                                                               [this](const std::string& address) {
                                                                 opened.push_back(address);
                                                                 return true;
                                                               },
                                                               [] { return true; }));
      social = s.get();
      return s;
    };
    app = std::make_unique<AppHarness>(640, 960, devices);
    // The build's id is the placeholder; the service takes the fake's.
    social->initFacebook(FakeFacebookServer::kAppId, "");
    app->startUp();
  }
  void TearDown() override {
    app.reset();
    platform::log::setEcho(true);
  }

  // Serves the GLib loop and moves the virtual time on one frame a turn until `done`.
  bool pumpUntil(const std::function<bool()>& done) {
    return testing_support::pumpFramesUntil(
        [this] { app->advance(platform::FrameClock::kFrameMs); }, done);
  }

  // Whether the start screen is back as before the tap: the slideshow moves on and the
  // Facebook button starts a login again.
  void expectStartScreenBack() {
    const platform::Timeline* show = app->main->startScreen->slideshow();
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->playing());
    const double before = show->time();
    app->advance(500);
    EXPECT_GT(app->main->startScreen->slideshow()->time(), before + 0.4);
    EXPECT_EQ(kelmora::Navigator::activScreen(), 0);
    EXPECT_FALSE(app->main->facebookLogin_bool);
  }

  // The main menu takes a Facebook user whose picture is the fake's Graph picture.
  void showFacebookUser() {
    app->main->facebookLogin_bool = true;
    kelmora::UserRecord user;
    user._id = "1";
    user._userName = "Ann Example";
    user._userImage = server.base() + "/10203040/picture?type=large";
    app->main->mainMenu->setUser(user);
  }

  FakeFacebookServer server;
  testing_support::TempDir folders;
  std::vector<std::string> opened;
  platform::DesktopSocialService* social = nullptr;
  std::unique_ptr<AppHarness> app;
};

TEST_F(DesktopFacebookLoginFlow, LoginThatNeverComesBackGivesTheStartScreenBack) {
  ASSERT_TRUE(app->host.tap("facebook_button"));
  ASSERT_EQ(opened.size(), 1u);
  const int port = social->loginListenerPort();
  EXPECT_GT(port, 0);
  // While the browser is out, the slideshow waits and the buttons take no taps.
  EXPECT_FALSE(app->main->startScreen->slideshow()->playing());
  ASSERT_TRUE(app->host.tap("facebook_button"));
  EXPECT_EQ(opened.size(), 1u);

  // The user never finishes in the browser: a minute on, the listener is closed.
  app->advance(kLoginTimeoutMs - 1000);
  EXPECT_EQ(social->loginListenerPort(), port);
  EXPECT_EQ(countLines("Login failed:"), 0);
  app->advance(2000);
  EXPECT_EQ(social->loginListenerPort(), 0);
  EXPECT_EQ(countLines("Login failed:the browser did not come back from the login within 60 "
                       "seconds"),
            1);
  expectStartScreenBack();

  // A second try opens a new login, which the user cancels in the browser this time.
  ASSERT_TRUE(app->host.tap("facebook_button"));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[1], opened[0]);
  server.dialog = FakeFacebookServer::Dialog::Deny;
  server.follow(opened[1]);
  ASSERT_TRUE(pumpUntil([&] { return countLines("Canceled facebook login.") == 1; }));
  expectStartScreenBack();
  // The token never reached the log.
  for (const std::string& line : platform::log::lines())
    EXPECT_EQ(line.find(FakeFacebookServer::kToken), std::string::npos) << line;
}

TEST_F(DesktopFacebookLoginFlow, RefusedTokenExchangeGivesTheStartScreenBack) {
  server.exchange = FakeFacebookServer::Exchange::Refuse;
  ASSERT_TRUE(app->host.tap("facebook_button"));
  ASSERT_EQ(opened.size(), 1u);
  server.follow(opened[0]);
  ASSERT_TRUE(pumpUntil([&] { return countLines("Login failed:") == 1; }));
  EXPECT_EQ(countLines("Login failed:the token exchange was refused: Invalid verification code "
                       "format."),
            1);
  expectStartScreenBack();
  ASSERT_TRUE(pumpUntil([&] { return !social->busy(); }));
}

TEST_F(DesktopFacebookLoginFlow, FacebookUsersHeaderPictureIsFetchedAndCroppedToItsCentre) {
  // The Graph picture, wider than high: red and blue bands either side of a green square.
  auto wide = platform::PixelBuffer::create(60, 40, false, 0xFF00C000);
  wide->fillRect({0, 0, 10, 40}, 0xFFE00000);
  wide->fillRect({50, 0, 10, 40}, 0xFF0000E0);
  std::vector<uint8_t> jpeg;
  platform::SlicedJpegJobs jobs(app->host.stage().clock());
  jobs.start(wide, [&](std::vector<uint8_t> bytes) { jpeg = std::move(bytes); });
  ASSERT_TRUE(pumpUntil([&] { return !jpeg.empty(); }));
  server.picture.assign(jpeg.begin(), jpeg.end());

  showFacebookUser();
  // The header waits for the picture, which comes without blocking a frame.
  EXPECT_EQ(kelmora::Navigator::activScreen(), 0);
  ASSERT_TRUE(pumpUntil([&] { return kelmora::Navigator::activScreen() == 1; }));

  auto& header = *app->main->mainMenu->catScreen;
  ASSERT_EQ(header.image_sp->numChildren(), 1);
  auto photo = std::dynamic_pointer_cast<platform::Picture>(header.image_sp->getChildAt(0));
  ASSERT_NE(photo, nullptr);
  const platform::PixelBuffer& square = *photo->buffer();
  ASSERT_EQ(square.width(), 40);
  ASSERT_EQ(square.height(), 40);
  // Green from edge to edge (the JPEG blurs the bands' borders a little): neither band.
  for (const int x : {2, 20, 37}) {
    const uint32_t p = square.getPixel(x, 20);
    EXPECT_GT((p >> 8) & 0xFF, 2 * ((p >> 16) & 0xFF)) << x;
    EXPECT_GT((p >> 8) & 0xFF, 2 * (p & 0xFF)) << x;
  }
  EXPECT_DOUBLE_EQ(photo->width(), photo->height());
  EXPECT_EQ(app->main->model->user_obj._userImageBitmap->buffer(), photo->buffer());
  EXPECT_EQ(server.lastQuery("/10203040/picture").at("type"), "large");
}

TEST_F(DesktopFacebookLoginFlow, HeaderWithoutTheFacebookPictureStillMovesOn) {
  // The fake has no picture: the fetch is refused, one line says so, and the app goes on.
  showFacebookUser();
  ASSERT_TRUE(pumpUntil([&] { return kelmora::Navigator::activScreen() == 1; }));
  EXPECT_EQ(app->main->mainMenu->catScreen->image_sp->numChildren(), 0);
  EXPECT_EQ(countLines("The picture could not be fetched"), 1);
}

}  // namespace

// A build without a Facebook application id cannot log anybody in: "Continue with Facebook"
// is shown unavailable (30 %, no touches) instead of opening a login that cannot succeed.
TEST(DesktopFacebookWithoutAppId, TheFacebookButtonIsShownUnavailable) {
  if (kelmora::Main::FACEBOOK_APP_ID != kelmora::Main::kFacebookAppIdPlaceholder)
    GTEST_SKIP() << "this build has a Facebook application id";
  platform::log::setEcho(false);
  testing_support::TempDir folders;
  std::vector<std::string> opened;
  AppHarness::Devices devices;
  devices.makeSocial = [&](platform::HeadlessHost& host) {
    platform::DesktopSocialService::Config c;
    c.attachmentDir = folders.path() / "cache";
    c.picturesDir = folders.path() / "Pictures";
    return std::make_shared<platform::DesktopSocialService>(host.stage().clock(), c,
                                                            platform::BrowserOpener(
                                                                [&](const std::string& address) {
                                                                  opened.push_back(address);
                                                                  return true;
                                                                },
                                                                [] { return true; }));
  };
  AppHarness app(640, 960, devices);
  app.startUp();
  ASSERT_NE(app.main->social(), nullptr);
  EXPECT_FALSE(app.main->social()->facebookLoginReady());
  const auto* button = testing_support::findIn(*app.main, "facebook_button");
  ASSERT_NE(button, nullptr);
  EXPECT_DOUBLE_EQ(button->alpha(), 0.3);
  EXPECT_FALSE(app.host.findTouchable("facebook_button"));
  // The local ways in are there as ever.
  EXPECT_TRUE(app.host.findTouchable("login_button"));
  EXPECT_TRUE(app.host.findTouchable("register_button"));
  // Once the service has an id, a login can start again.
  app.main->social()->initFacebook("1234567890", "");
  EXPECT_TRUE(app.main->social()->facebookLoginReady());
  EXPECT_TRUE(opened.empty());
  platform::log::setEcho(true);
}
