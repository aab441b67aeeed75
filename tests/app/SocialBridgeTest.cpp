#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/popup/LoginPopup.h"
#include "app/screens/StartScreen.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/social/HeadlessSocial.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"
#include "tests/support/NoticeDump.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::logged;
using Kind = platform::HeadlessSocial::Request::Kind;

namespace {

// Compared as one string, so a change of order in the bridge's list fails the test too.
constexpr const char* kPermissions = "user_likes,user_photos,email";

// The default Devices have no social service, which is what the last test relies on.
AppHarness::Devices withSocial() {
  AppHarness::Devices d;
  d.social = true;
  return d;
}

// The app on its start screen, the headless social services as its extension.
struct SocialBridge : ::testing::Test {
  AppHarness app{640, 960, withSocial()};

  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  platform::HeadlessSocial& social() { return app.host.social(); }
  // The navigator's delay and slide, the quality restore after it, and a margin.
  void settle() { app.advance(300 + 300 + 250); }
  // Taps the start screen's Facebook button; answers reach the app a frame later.
  void tapFacebook() {
    // A failed assertion leaves this helper, not the test that called it.
    ASSERT_TRUE(app.host.tap("facebook_button"));
    app.advance(50);
  }
  // The start screen gives its ways in back: its slideshow plays and the local login opens.
  void expectWayInBack() {
    // Goes beyond the screen number: it opens the login popup by a tap, which would fail if the
    // buttons were still inert, and closes it again so the next round starts from the same state.
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Start);
    ASSERT_NE(app.main->startScreen->slideshow(), nullptr);
    EXPECT_TRUE(app.main->startScreen->slideshow()->playing());
    ASSERT_TRUE(app.host.tap("login_button"));
    EXPECT_TRUE(app.main->loginPopup->visible());
    app.main->loginPopup->hideItem();
  }
  // Logs in as the Facebook user `id` and lets the main menu slide in.
  void logInAs(const std::string& id, const std::string& name) {
    tapFacebook();
    social().logIn({id, name, "female", "Lisbon", name + "@example.org"});
    // Covers two answers in a row, the login and then the profile the bridge asks for; the slide
    // to the menu comes after them.
    app.advance(100);
    settle();
  }
};

}  // namespace

TEST(SocialBridgeSetUp, ThePlaceholderIdLeavesFacebookUninitialisedButTheEventsStillArrive) {
  platform::log::setEcho(false);
  platform::log::clear();
  // startUp() is not called: the bridge sets itself up while the app is constructed, which is why
  // the log is cleared before this line.
  AppHarness app(640, 960, withSocial());
  platform::HeadlessSocial& social = app.host.social();
  // The test holds for a build with the placeholder and for one with a real id; the branch picks
  // what to expect.
  if (Main::FACEBOOK_APP_ID == Main::kFacebookAppIdPlaceholder) {
    EXPECT_EQ(logged("You forgot to put in Facebook ID!"), 1u);
    EXPECT_TRUE(social.requests(Kind::InitFacebook).empty());
    EXPECT_EQ(social.appId(), "");
  } else {
    EXPECT_EQ(logged("You forgot to put in Facebook ID!"), 0u);
    ASSERT_EQ(social.requests(Kind::InitFacebook).size(), 1u);
    EXPECT_EQ(social.appId(), Main::FACEBOOK_APP_ID);
  }
  EXPECT_EQ(logged("Extension is not supported on this platform."), 0u);
  // Subscribed all the same: the service's events reach the bridge.
  EXPECT_TRUE(social.hasFacebookListener());
  // Logging out serves as a probe: its log line appears when the service's event has come back
  // through the bridge.
  app.main->logoutFacebook();
  app.advance(50);
  EXPECT_EQ(logged("Logged out of facebook."), 1u);
  platform::log::setEcho(true);
}

TEST(SocialBridgeSetUp, WithoutFacebookOnTheDeviceOnlyAWarningIsLogged) {
  platform::log::setEcho(false);
  platform::log::clear();
  // The service is told before the app starts.
  platform::HeadlessHost host(640, 960);
  // Support is looked up during construction, so it has to be off before Main::create(). The
  // harness constructs the app itself and leaves no room for that, hence the parts put together by
  // hand.
  host.social().setFacebookSupported(false);
  kelmora::AppEnvironment env;
  testing_support::TempDir docs;
  env.documentsDir = docs.path();
  env.installDir = AppHarness::buildInstallDir();
  // Host and app share the service, so it can still be questioned after the app is gone.
  env.social = host.socialPtr();
  std::shared_ptr<Main> main = Main::create(host.stagePtr(), env);
  // The warning is expected with a real id; with the placeholder nothing is claimed about it, and
  // in both cases no initialisation is requested.
  if (Main::FACEBOOK_APP_ID != Main::kFacebookAppIdPlaceholder) {
    EXPECT_EQ(logged("Warning: Facebook not supported on this device."), 1u);
  }
  EXPECT_TRUE(host.social().requests(Kind::InitFacebook).empty());
  EXPECT_TRUE(host.social().hasFacebookListener());
  // The stage holds the app's root: the app goes when it leaves the stage too.
  host.stage().removeChild(main.get());
  // With the stage's hold gone this was the last owner, so the app is destroyed here and must have
  // unsubscribed by the next line.
  main.reset();
  EXPECT_FALSE(host.social().hasFacebookListener()) << "the app lets go of the service";
  platform::log::setEcho(true);
}

TEST_F(SocialBridge, ALoginThatEndsWithoutAUserGivesTheWayInBackAndASecondTryWorks) {
  struct Ending {
    const char* what;
    std::function<void(platform::HeadlessSocial&)> answer;
    std::string line;
  };
  const std::vector<Ending> endings = {
      {"cancelled", [](platform::HeadlessSocial& s) { s.cancelLogin(); },
       "Canceled facebook login."},
      {"failed", [](platform::HeadlessSocial& s) { s.failLogin("refused"); },
       "Login failed:refused(notify? false )"},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    platform::log::clear();
    social().clearRequests();
    tapFacebook();
    const auto logins = social().requests(Kind::Login);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].permissions, kPermissions);
    EXPECT_TRUE(social().loginOpen());
    // While the browser is open, the start screen's buttons are inert.
    ASSERT_TRUE(app.host.tap("login_button"));
    EXPECT_FALSE(app.main->loginPopup->visible());

    e.answer(social());
    app.advance(50);
    EXPECT_EQ(logged(e.line), 1u);
    EXPECT_FALSE(app.main->facebookLogin_bool);
    EXPECT_TRUE(social().requests(Kind::Graph).empty());
    expectWayInBack();
  }

  // The second try goes through: logged in, the profile asked for, the app started.
  platform::log::clear();
  social().clearRequests();
  logInAs("1234567", "Ada");
  EXPECT_EQ(logged("Logged in to facebook!"), 1u);
  EXPECT_TRUE(app.main->facebookLogin_bool);
  const auto graph = social().requests(Kind::Graph);
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_EQ(graph[0].graphPath, "me");
  // The account's own local row names its wardrobe, never the Facebook id itself.
  EXPECT_EQ(app.main->userID, app.localIdOfFacebook("1234567"));
  EXPECT_NE(app.main->userID, "1234567");
  EXPECT_EQ(app.main->myProfile.id, "1234567");
  EXPECT_EQ(app.main->myProfile.name, "Ada");
  EXPECT_EQ(app.main->myProfile.locationName, "Lisbon");
  EXPECT_EQ(app.main->myProfile.email, "Ada@example.org");
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
}

TEST_F(SocialBridge, AKeptAuthenticationStillAsksForTheProfileBeforeTheAppStarts) {
  social().keepLogin({"555", "Kept", "", "", ""});
  tapFacebook();
  EXPECT_TRUE(social().requests(Kind::Login).empty());
  const auto graph = social().requests(Kind::Graph);
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_EQ(graph[0].graphPath, "me");
  EXPECT_TRUE(app.main->facebookLogin_bool);
  settle();
  EXPECT_EQ(app.main->userID, app.localIdOfFacebook("555"));
  EXPECT_FALSE(app.main->userID.empty());
  EXPECT_EQ(app.main->myProfile.name, "Kept");
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
}

TEST_F(SocialBridge, AProfileWhoseIdIsNotDecimalIsRefused) {
  for (const char* id : {"../../etc", "12a4", "", "１２３"}) {
    SCOPED_TRACE(id);
    platform::log::clear();
    tapFacebook();
    social().logIn({id, "Mallory", "", "", ""});
    app.advance(100);
    EXPECT_EQ(logged("Facebook profile refused: its id is not a plain number."), 1u);
    EXPECT_EQ(app.main->userID, "");
    EXPECT_FALSE(app.main->facebookLogin_bool);
    // The bridge forgot the login: the next tap asks for a login, not the same profile.
    EXPECT_FALSE(social().facebookAuthenticated());
    expectWayInBack();
    social().clearRequests();
    tapFacebook();
    EXPECT_EQ(social().requests(Kind::Login).size(), 1u);
    EXPECT_TRUE(social().requests(Kind::Graph).empty());
    social().cancelLogin();
    app.advance(50);
  }
}

// What the bridge could not do, or what the user must do next, shows in the app's notice
// (the headless dump lists its text) right after its cause, besides the log.
TEST_F(SocialBridge, EachShareThatNeedsTheUserSaysSoInTheNotice) {
  const auto picture = platform::PixelBuffer::create(32, 40, false, 0xFF336699);
  social().setTwitterAvailable(true);
  social().setEmailAvailable(true);
  struct Cause {
    const char* what;
    std::function<void()> act;
    std::string notice;
  };
  const std::vector<Cause> causes = {
      {"a Facebook share without a Facebook login",
       [&] { app.main->postPhotoFacebook("hi", picture); }, Main::kFacebookShareNeedsLogin},
      {"a tweet whose picture waits in Pictures/Kelmora",
       [&] { app.main->postTwitterPic("hi", picture); }, Main::kTweetPictureSaved},
      {"an e-mail whose composer did not start",
       [&] {
         social().failNextEmail("the picture for the e-mail could not be written: disk full");
         app.main->sendImageEmail("S", "B", "to@example.org", picture);
       },
       "Not sent: the picture for the e-mail could not be written: disk full."},
      {"Contact Us whose composer did not start",
       [&] {
         social().failNextEmail("the mail composer could not be started");
         app.main->sendEmail();
       },
       "Not sent: the mail composer could not be started."},
  };
  for (const Cause& c : causes) {
    SCOPED_TRACE(c.what);
    // The last notice has faded.
    app.advance(5000);
    ASSERT_EQ(testing_support::noticeInDump(app), "");
    platform::log::clear();
    c.act();
    app.advance(50);
    EXPECT_EQ(testing_support::noticeInDump(app), c.notice);
    EXPECT_EQ(logged("Mail composer opened."), 0u);
  }
  // A composer that started says nothing in the notice; the log says it opened.
  app.advance(5000);
  platform::log::clear();
  app.main->sendImageEmail("S", "B", "to@example.org", picture);
  app.advance(50);
  EXPECT_EQ(logged("Mail composer opened."), 1u);
  EXPECT_EQ(testing_support::noticeInDump(app), "");
}

TEST_F(SocialBridge, AProfileRequestThatFailsGivesTheWayInBack) {
  // Set before the tap, yet the request it hits is the one for the profile, as the login is
  // answered by logIn().
  social().failNextRequest("network down");
  tapFacebook();
  social().logIn({"77", "Net", "", "", ""});
  app.advance(100);
  EXPECT_EQ(logged("Facebook 'me' failed:network down"), 1u);
  EXPECT_FALSE(app.main->facebookLogin_bool);
  EXPECT_EQ(app.main->userID, "");
  expectWayInBack();
}

TEST_F(SocialBridge, SharingChecksEachChannelFirst) {
  const platform::PixelBufferPtr picture = platform::PixelBuffer::create(32, 40, false);
  // Not authenticated with Facebook (a local user): nothing is posted.
  platform::log::clear();
  app.main->postPhotoFacebook("hello", picture);
  app.main->getMeFacebook();
  EXPECT_EQ(logged("Not logged in!"), 2u);
  EXPECT_TRUE(social().requests(Kind::PhotoPost).empty());
  EXPECT_TRUE(social().requests(Kind::Graph).empty());

  // Authenticated: the post goes with its message and picture.
  social().keepLogin({"1", "A", "", "", ""});
  app.main->postPhotoFacebook("hello", picture);
  ASSERT_EQ(social().requests(Kind::PhotoPost).size(), 1u);
  EXPECT_EQ(social().requests(Kind::PhotoPost)[0].message, "hello");
  EXPECT_EQ(social().requests(Kind::PhotoPost)[0].pictureWidth, 32);
  EXPECT_EQ(logged("posted fb pic."), 1u);

  // Twitter and e-mail, there and not there.
  EXPECT_EQ(app.main->testTwitter(), "");
  app.main->postTwitterPic("tweet", picture);
  app.main->sendImageEmail("Subj", "Body", "to@example.org", picture);
  EXPECT_EQ(social().requests(Kind::Tweet).size(), 1u);
  ASSERT_EQ(social().requests(Kind::Email).size(), 1u);
  const auto mail = social().requests(Kind::Email)[0];
  EXPECT_EQ(mail.subject, "Subj");
  EXPECT_EQ(mail.recipient, "to@example.org");
  EXPECT_EQ(mail.message, "Body");
  EXPECT_FALSE(mail.html);
  EXPECT_EQ(mail.pictureHeight, 40);
  // The composer reports that it started on the next tick.
  app.advance(20);
  EXPECT_EQ(logged("Mail composer opened."), 1u);

  social().setTwitterAvailable(false);
  social().setEmailAvailable(false);
  social().clearRequests();
  EXPECT_EQ(app.main->testTwitter(), "Twitter not available on this device.");
  app.main->postTwitterPic("tweet", picture);
  app.main->sendImageEmail("Subj", "Body", "to@example.org", picture);
  app.main->sendEmail();
  EXPECT_EQ(logged("Twitter not available on this device."), 1u);
  EXPECT_EQ(logged("Email is not available on this device."), 2u);
  EXPECT_TRUE(social().requests().empty());
}

TEST_F(SocialBridge, ContactUsWritesToTheMakers) {
  platform::log::clear();
  app.main->sendEmail();
  ASSERT_EQ(social().requests().size(), 1u);
  const auto& mail = social().requests()[0];
  EXPECT_EQ(mail.kind, Kind::Email);
  EXPECT_EQ(mail.subject, "Kelmora Contact");
  EXPECT_EQ(mail.recipient, Main::CONTACT_ADDRESS);
  EXPECT_EQ(mail.message, "");
  EXPECT_FALSE(mail.html);
  EXPECT_EQ(mail.pictureWidth, 0);
  app.advance(20);
  EXPECT_EQ(logged("Mail composer opened."), 1u);
}

TEST(SocialBridgeWithout, EveryOperationKeepsToItsLogLine) {
  platform::log::setEcho(false);
  AppHarness app(640, 960);
  app.startUp();
  platform::log::clear();
  const platform::PixelBufferPtr picture = platform::PixelBuffer::create(8, 8, false);
  app.main->postPhotoFacebook("x", picture);
  app.main->getMeFacebook();
  app.main->logoutFacebook();
  EXPECT_EQ(app.main->testTwitter(), "Twitter not available on this device.");
  app.main->postTwitterPic("x", picture);
  app.main->sendImageEmail("s", "m", "a@b.c", picture);
  app.main->sendEmail();
  // Compares the whole log in order, so an extra line fails as well. Seven calls give five lines:
  // logoutFacebook() stays silent without a service, and testTwitter() returns its text instead of
  // logging it.
  EXPECT_EQ(
      platform::log::lines(),
      (std::vector<std::string>{
          "Not logged in!", "Not logged in!", "Twitter not available on this device.",
          "Email is not available on this device.", "Email is not available on this device."}));
  platform::log::setEcho(true);
}
