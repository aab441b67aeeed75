#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "platform/social/FacebookClient.h"
#include "platform/social/SlicedJpegJobs.h"
#include "tests/platform/social/FakeFacebookServer.h"
#include "tests/platform/social/SocialTestSupport.h"

using namespace platform;
using testing_support::FakeFacebookServer;
using testing_support::pumpUntil;
using Type = FacebookEvent::Type;

namespace {

// Given to the client by makeClient() and used again by the time limit test to work out its clock
// steps, so both have to keep using this one constant.
constexpr double kLoginTimeoutMs = 3000;

// Whether something answers a connection to 127.0.0.1:`port` now.
bool portOpen(int port) {
  GSocketClient* client = g_socket_client_new();
  // A blocking connect works here even though the listener is served by this same thread: the
  // system completes a TCP connection to a listening socket before the program accepts it.
  GSocketConnection* c = g_socket_client_connect_to_host(
      client, "127.0.0.1", static_cast<guint16>(port), nullptr, nullptr);
  // Null is how the connect reports failure, so whatever the cause, it counts as closed.
  const bool open = c != nullptr;
  if (c) g_object_unref(c);
  g_object_unref(client);
  return open;
}

// The client's callbacks write into this fixture's lists. Clients are locals of the test bodies,
// so they are destroyed before the clock, the lists and the server they use.
class DesktopFacebookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setEcho(false);
    log::clear();
    // A port of 0 means the fake server did not start. A fatal failure in SetUp keeps the test
    // body from running against it.
    ASSERT_GT(server.port(), 0);
  }
  void TearDown() override { log::setEcho(true); }

  // A client of the fake server whose browser only records the addresses it is given.
  std::unique_ptr<FacebookClient> makeClient() {
    FacebookClient::Config config;
    config.loginBase = server.loginBase();
    config.graphBase = server.graphBase();
    config.loginTimeoutMs = kLoginTimeoutMs;
    // The first function reports a successful start without starting anything, the second says
    // that a browser exists. Both answers are needed for a login to get as far as the dialog.
    BrowserOpener browser(
        [this](const std::string& address) {
          opened.push_back(address);
          return true;
        },
        [] { return true; });
    auto client = std::make_unique<FacebookClient>(
        clock, config, browser, [this](const FacebookEvent& e) { events.push_back(e); });
    // The id is set apart from the config, and it must match the one the fake checks in the token
    // exchange.
    client->setAppId(FakeFacebookServer::kAppId);
    return client;
  }

  // The count is the total since the test began, not the number of new events: after one login,
  // waiting for the next event means a count of 2.
  bool waitForEvent(size_t count) {
    return pumpUntil(clock, [&] { return events.size() >= count; });
  }

  // Starts a login and plays the browser through the dialog; the login's own end event is
  // the last one recorded.
  void logIn(FacebookClient& client) {
    // Taken before the login, so the helper also works when the test has recorded events already.
    const size_t before = events.size();
    client.authenticate("user_likes,user_photos,email");
    ASSERT_FALSE(opened.empty());
    server.follow(opened.back());
    // An ASSERT in a helper ends only the helper, and a failed or cancelled login satisfies this
    // wait too. Callers therefore check the type of the event themselves.
    ASSERT_TRUE(waitForEvent(before + 1));
    // The client's event can come before the browser's answer has been read. browserStatus and
    // browserPage describe this login only after this wait.
    ASSERT_TRUE(pumpUntil(clock, [&] { return !server.browserBusy(); }));
  }

  // No log line and no recorded address holds the token.
  void expectTokenNowhere() {
    for (const std::string& line : log::lines())
      EXPECT_EQ(line.find(FakeFacebookServer::kToken), std::string::npos) << line;
    // Only the query is searched, since the Authorization header is where the token is meant to
    // travel.
    for (const auto& r : server.requests())
      EXPECT_EQ(r.query.find(FakeFacebookServer::kToken), std::string::npos) << r.path;
    // A token could also come back inside an error text or the raw answer of a request, so both
    // fields are searched.
    for (const auto& e : events) {
      EXPECT_EQ(e.errorMessage.find(FakeFacebookServer::kToken), std::string::npos);
      EXPECT_EQ(e.rawJson.find(FakeFacebookServer::kToken), std::string::npos);
    }
  }

  FakeFacebookServer server;
  FrameClock clock;
  std::vector<std::string> opened;
  std::vector<FacebookEvent> events;
};

TEST_F(DesktopFacebookTest, WholeLoginThroughTheBrowserThenTheOwnProfile) {
  auto client = makeClient();
  client->authenticate("user_likes,user_photos,email");
  ASSERT_EQ(opened.size(), 1u);
  const int port = client->listenerPort();
  ASSERT_GT(port, 0);
  EXPECT_TRUE(events.empty());

  // The browser is given only the listener's one-use start address: nothing of the
  // authorization (state, challenge) is on its command line.
  const std::string start = "http://127.0.0.1:" + std::to_string(port) + "/start/";
  ASSERT_EQ(opened[0].rfind(start, 0), 0u) << opened[0];
  EXPECT_GE(opened[0].size() - start.size(), 22u);  // at least 128 random bits
  EXPECT_EQ(opened[0].find('?'), std::string::npos) << opened[0];
  EXPECT_FALSE(client->authenticated());

  server.follow(opened[0]);
  ASSERT_TRUE(waitForEvent(1));
  ASSERT_EQ(events[0].type, Type::LoggedIn) << events[0].errorMessage;
  EXPECT_TRUE(client->authenticated());
  // The start address sent the browser on to the authorization address: the dialog of the
  // login base, the loopback redirect at the listener's port, a random state and a PKCE
  // S256 challenge.
  const auto q = server.lastQuery("/login/dialog/oauth");
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.at("client_id"), FakeFacebookServer::kAppId);
  EXPECT_EQ(q.at("redirect_uri"), "http://127.0.0.1:" + std::to_string(port) + "/callback");
  EXPECT_EQ(q.at("response_type"), "code");
  EXPECT_EQ(q.at("scope"), "user_likes,user_photos,email");
  EXPECT_EQ(q.at("code_challenge_method"), "S256");
  EXPECT_EQ(q.at("code_challenge").size(), 43u);  // SHA-256, base64url without padding
  EXPECT_GE(q.at("state").size(), 22u);           // at least 128 random bits

  // The browser got the page that sends the user back, and the exchange carried the
  // verifier of the challenge.
  ASSERT_TRUE(pumpUntil(clock, [&] { return !server.browserBusy(); }));
  EXPECT_EQ(server.browserStatus, 200);
  EXPECT_NE(server.browserPage.find("go back to Kelmora"), std::string::npos);
  EXPECT_TRUE(server.verifierMatched());
  // The listener has done its work and closes.
  ASSERT_TRUE(pumpUntil(clock, [&] { return client->listenerPort() == 0; }));
  EXPECT_FALSE(portOpen(port));

  client->request("me", {{"fields", "id,name,gender,location,email"}});
  ASSERT_TRUE(waitForEvent(2));
  const FacebookEvent& me = events[1];
  ASSERT_EQ(me.type, Type::RequestResponse) << me.errorMessage;
  EXPECT_EQ(me.graphPath, "me");
  ASSERT_EQ(me.profiles.size(), 1u);
  EXPECT_EQ(me.profiles[0].id, "10203040");
  EXPECT_EQ(me.profiles[0].name, "Ann Example");
  EXPECT_EQ(me.profiles[0].gender, "female");
  EXPECT_EQ(me.profiles[0].locationName, "Oslo, Norway");
  EXPECT_EQ(me.profiles[0].email, "ann@example.org");
  EXPECT_EQ(server.lastQuery("/graph/me").at("fields"), "id,name,gender,location,email");
  EXPECT_EQ(server.requests().back().authorization,
            std::string("Bearer ") + FakeFacebookServer::kToken);
  expectTokenNowhere();

  client->logout();
  ASSERT_TRUE(waitForEvent(3));
  EXPECT_EQ(events[2].type, Type::LoggedOut);
  EXPECT_FALSE(client->authenticated());
  client->request("me", {});
  ASSERT_TRUE(waitForEvent(4));
  EXPECT_EQ(events[3].type, Type::RequestFailed);
}

TEST_F(DesktopFacebookTest, PhotoPostIsAMultipartUploadHoldingTheJpeg) {
  auto client = makeClient();
  logIn(*client);
  ASSERT_EQ(events.back().type, Type::LoggedIn);

  // The odd size of 120 by 90 is what the test looks for again after decoding the upload.
  client->postPhoto("My outfit for today", PixelBuffer::create(120, 90, false, 0xFF2266AA));
  ASSERT_TRUE(waitForEvent(2));
  ASSERT_EQ(events[1].type, Type::RequestResponse) << events[1].errorMessage;
  EXPECT_EQ(events[1].graphPath, "me/photos");
  // The photo answer has no profile to parse, so its post id is looked for in the raw text handed
  // on with the event.
  EXPECT_NE(events[1].rawJson.find("\"post_id\""), std::string::npos);

  const auto message = server.uploadedPart("message");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->bytes, "My outfit for today");
  const auto source = server.uploadedPart("source");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->contentType, "image/jpeg");
  EXPECT_FALSE(source->filename.empty());
  // The part's bytes are kept in a string, while the decoder takes unsigned bytes. This views the
  // same memory without a copy.
  const auto* bytes = reinterpret_cast<const uint8_t*>(source->bytes.data());
  const DecodedImage image = decodeImage(std::span<const uint8_t>(bytes, source->bytes.size()));
  ASSERT_TRUE(image.ok()) << image.error;
  // A JPEG starts with the marker FF D8, followed by the FF that opens the next marker.
  EXPECT_EQ(source->bytes.substr(0, 3), "\xFF\xD8\xFF");
  // JPEG loses detail, so the size is compared and not the pixel values.
  EXPECT_EQ(image.pixels->width(), 120);
  EXPECT_EQ(image.pixels->height(), 90);
  expectTokenNowhere();
}

TEST_F(DesktopFacebookTest, RefusedTokenExchangeFailsTheLogin) {
  // The dialog still approves, so the login gets through the redirect and fails only at the
  // exchange.
  server.exchange = FakeFacebookServer::Exchange::Refuse;
  auto client = makeClient();
  logIn(*client);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::LoginFailed);
  // This is the message of the fake's error answer, so the server's own reason has to reach the
  // event.
  EXPECT_NE(events[0].errorMessage.find("Invalid verification code format."), std::string::npos)
      << events[0].errorMessage;
  EXPECT_FALSE(client->authenticated());
  // The client may still be finishing its work when the event arrives, so idleness is waited for
  // and not expected at once.
  ASSERT_TRUE(pumpUntil(clock, [&] { return !client->busy(); }));
}

TEST_F(DesktopFacebookTest, LoginCancelledInTheBrowser) {
  // The redirect now carries an error in place of a code but still the right state, so the client
  // accepts it as the answer to this login.
  server.dialog = FakeFacebookServer::Dialog::Deny;
  auto client = makeClient();
  logIn(*client);
  ASSERT_EQ(events.size(), 1u);
  // A refusal by the user has an event type of its own, apart from LoginFailed.
  EXPECT_EQ(events[0].type, Type::LoginCancelled);
  EXPECT_FALSE(client->authenticated());
  // No token exchange was tried.
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/graph/oauth/access_token");
  ASSERT_TRUE(pumpUntil(clock, [&] { return !client->busy(); }));
}

TEST_F(DesktopFacebookTest, RedirectWithoutTheLoginsStateIsRefusedAndTheLoginGoesOn) {
  auto client = makeClient();
  client->authenticate("email");
  // The browser has been sent on to the login page.
  const auto start = server.fetchOnce(opened.back());
  ASSERT_TRUE(pumpUntil(clock, [&] { return start->done; }));
  ASSERT_EQ(start->status, 302);
  ASSERT_EQ(start->location.rfind(server.loginBase() + "/dialog/oauth?", 0), 0u) << start->location;
  const std::string callback =
      "http://127.0.0.1:" + std::to_string(client->listenerPort()) + "/callback?code=";
  // A page elsewhere trying to hand the app a code of its own: a wrong state, then none.
  for (const std::string& forged :
       {callback + "stolen&state=guess", callback + "stolen", callback + "stolen&state="}) {
    server.follow(forged);
    ASSERT_TRUE(pumpUntil(clock, [&] { return !server.browserBusy(); }));
    EXPECT_EQ(server.browserStatus, 400) << forged;
  }
  EXPECT_TRUE(events.empty());
  EXPECT_GT(client->listenerPort(), 0);

  server.follow(start->location);
  ASSERT_TRUE(waitForEvent(1));
  EXPECT_EQ(events[0].type, Type::LoggedIn) << events[0].errorMessage;
  EXPECT_EQ(server.lastQuery("/graph/oauth/access_token").at("code"), FakeFacebookServer::kCode);
}

// The start address works once. Two clients racing for it (the browser and a program that
// read the browser's command line): one is sent on, the other is refused, and the login
// ends, so that neither can finish it.
TEST_F(DesktopFacebookTest, TheStartAddressWorksOnceASecondRequestEndsTheLogin) {
  auto client = makeClient();
  client->authenticate("email");
  const int port = client->listenerPort();
  const auto first = server.fetchOnce(opened.back());
  const auto second = server.fetchOnce(opened.back());
  ASSERT_TRUE(pumpUntil(clock, [&] { return first->done && second->done; }));
  const auto& sentOn = first->status == 302 ? first : second;
  const auto& refused = first->status == 302 ? second : first;
  ASSERT_EQ(sentOn->status, 302);
  EXPECT_EQ(sentOn->location.rfind(server.loginBase() + "/dialog/oauth?", 0), 0u);
  EXPECT_EQ(refused->status, 400);
  EXPECT_TRUE(refused->location.empty()) << "the authorization address goes out once";

  ASSERT_TRUE(waitForEvent(1));
  EXPECT_EQ(events[0].type, Type::LoginFailed);
  EXPECT_NE(events[0].errorMessage.find("asked for a second time"), std::string::npos)
      << events[0].errorMessage;
  ASSERT_TRUE(pumpUntil(clock, [&] { return client->listenerPort() == 0; }));
  EXPECT_FALSE(portOpen(port));
  // The one sent on cannot finish the login now: nothing takes its code.
  server.follow(sentOn->location);
  ASSERT_TRUE(pumpUntil(clock, [&] { return !server.browserBusy(); }));
  EXPECT_NE(server.browserStatus, 200);
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/graph/oauth/access_token");
  EXPECT_FALSE(client->authenticated());
  EXPECT_EQ(events.size(), 1u);
}

// A code at the callback before the browser was even sent to the login page is not the
// browser's: the login ends.
TEST_F(DesktopFacebookTest, ACodeBeforeTheStartAddressWasUsedEndsTheLogin) {
  for (const std::string answer : {"code=stolen&state=guess", "error=access_denied"}) {
    SCOPED_TRACE(answer);
    events.clear();
    auto client = makeClient();
    client->authenticate("email");
    const int port = client->listenerPort();
    server.follow("http://127.0.0.1:" + std::to_string(port) + "/callback?" + answer);
    ASSERT_TRUE(waitForEvent(1));
    EXPECT_EQ(events[0].type, Type::LoginFailed);
    EXPECT_NE(events[0].errorMessage.find("before the browser had opened the login page"),
              std::string::npos)
        << events[0].errorMessage;
    ASSERT_TRUE(pumpUntil(clock, [&] { return !server.browserBusy(); }));
    EXPECT_EQ(server.browserStatus, 400);
    ASSERT_TRUE(pumpUntil(clock, [&] { return client->listenerPort() == 0; }));
    // The start address is dead too.
    const auto late = server.fetchOnce(opened.back());
    ASSERT_TRUE(pumpUntil(clock, [&] { return late->done; }));
    EXPECT_NE(late->status, 302);
    EXPECT_FALSE(client->authenticated());
  }
}

TEST_F(DesktopFacebookTest, RequestCutOffHalfWayFails) {
  // Matches the profile path only. The dialog and the token exchange have other paths, so the
  // login before it succeeds.
  server.cutHalfWay = "/graph/me";
  auto client = makeClient();
  logIn(*client);
  ASSERT_EQ(events.back().type, Type::LoggedIn);
  client->request("me", {{"fields", "id,name"}});
  ASSERT_TRUE(waitForEvent(2));
  EXPECT_EQ(events[1].type, Type::RequestFailed);
  EXPECT_EQ(events[1].graphPath, "me");
  // The cut answer announced 400 bytes and sent fewer, which must count as a failure with a reason
  // and not as a short answer.
  EXPECT_FALSE(events[1].errorMessage.empty());
  // Still logged in: one failed request is not a failed login.
  EXPECT_TRUE(client->authenticated());
}

TEST_F(DesktopFacebookTest, NetworkDownFailsTheRequest) {
  // A Graph base where nothing listens: the port of a listener that has been closed.
  GSocketListener* l = g_socket_listener_new();
  // The system picks a free port, and closing the listener leaves a number where a connection is
  // refused at once, so there is no long wait.
  const guint16 port = g_socket_listener_add_any_inet_port(l, nullptr, nullptr);
  g_socket_listener_close(l);
  g_object_unref(l);
  FacebookClient::Config config;
  // Only the Graph base is dead. The dialog still works, so the login reaches the token exchange,
  // which is the first call to the Graph base.
  config.loginBase = server.loginBase();
  config.graphBase = "http://127.0.0.1:" + std::to_string(port);
  // The comma expression records the address and then returns true, which tells the client that
  // the browser started.
  BrowserOpener browser([this](const std::string& a) { return opened.push_back(a), true; },
                        [] { return true; });
  FacebookClient client(clock, config, browser,
                        [this](const FacebookEvent& e) { events.push_back(e); });
  client.setAppId(FakeFacebookServer::kAppId);
  client.authenticate("email");
  server.follow(opened.back());
  ASSERT_TRUE(waitForEvent(1));
  // The failure shows as a failed login and not as RequestFailed, since it happens before a Graph
  // request could be made.
  EXPECT_EQ(events[0].type, Type::LoginFailed);
  EXPECT_NE(events[0].errorMessage.find("did not go through"), std::string::npos)
      << events[0].errorMessage;
}

TEST_F(DesktopFacebookTest, LoginThatNeverComesBackClosesTheListenerAfterTheTimeLimit) {
  auto client = makeClient();
  client->authenticate("user_likes,user_photos,email");
  const int port = client->listenerPort();
  ASSERT_GT(port, 0);
  EXPECT_TRUE(portOpen(port));
  // The browser never comes back: just before the limit the login still waits.
  clock.tick(clock.now() + kLoginTimeoutMs - 100);
  clock.tick(clock.now() + FrameClock::kFrameMs);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->listenerPort(), port);
  clock.tick(clock.now() + 200);
  ASSERT_TRUE(waitForEvent(1));
  EXPECT_EQ(events[0].type, Type::LoginFailed);
  EXPECT_NE(events[0].errorMessage.find("did not come back"), std::string::npos);
  EXPECT_EQ(client->listenerPort(), 0);
  EXPECT_FALSE(portOpen(port));
  EXPECT_FALSE(client->busy());

  // A second try opens a new listener with a new state, and works.
  client->authenticate("user_likes,user_photos,email");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[1], opened[0]);
  server.follow(opened[1]);
  ASSERT_TRUE(waitForEvent(2));
  EXPECT_EQ(events[1].type, Type::LoggedIn) << events[1].errorMessage;
  // The first start address died with the first listener.
  const auto old = server.fetchOnce(opened[0]);
  ASSERT_TRUE(pumpUntil(clock, [&] { return old->done; }));
  EXPECT_NE(old->status, 302);
}

TEST_F(DesktopFacebookTest, LoginWithoutAppIdOrBrowserFailsWithoutAListener) {
  FacebookClient::Config config;
  config.loginBase = server.loginBase();
  config.graphBase = server.graphBase();
  {
    // The opener would succeed here, so the missing app id is the only cause of the failure.
    FacebookClient client(
        clock, config, BrowserOpener([](const std::string&) { return true; }, [] { return true; }),
        [this](const FacebookEvent& e) { events.push_back(e); });
    client.authenticate("email");  // no app id set
    // Checked straight after the call: without an id the login must not leave a listener behind.
    EXPECT_EQ(client.listenerPort(), 0);
    ASSERT_TRUE(waitForEvent(1));
    EXPECT_EQ(events[0].type, Type::LoginFailed);
  }
  // This opener says that a browser is available but fails to start it, so the failure comes only
  // when the address is handed over.
  FacebookClient client(
      clock, config, BrowserOpener([](const std::string&) { return false; }, [] { return true; }),
      [this](const FacebookEvent& e) { events.push_back(e); });
  client.setAppId(FakeFacebookServer::kAppId);
  client.authenticate("email");  // the browser cannot be started
  // Both clients report into the same list, so the second client's first event is number two.
  ASSERT_TRUE(waitForEvent(2));
  EXPECT_EQ(events[1].type, Type::LoginFailed);
  EXPECT_EQ(client.listenerPort(), 0);
  EXPECT_FALSE(client.busy());
}

TEST_F(DesktopFacebookTest, GraphPathsThatWouldLeaveThePathAreRefused) {
  auto client = makeClient();
  logIn(*client);
  // Counted after the login, whose own requests would otherwise blur the comparison at the end.
  const size_t before = server.requests().size();
  // In order: a step to the parent, a leading slash, a query, a fragment, a percent escape and an
  // empty path.
  const std::vector<std::string> paths = {
      "../oauth/access_token", "/me", "me?fields=id", "me#x", "me%2F..", ""};
  for (const std::string& p : paths) client->request(p, {});
  // One login event and six refusals make seven.
  ASSERT_TRUE(waitForEvent(1 + paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) {
    // The refusals have to come in the order of the calls, as each is matched to its path by
    // index.
    EXPECT_EQ(events[1 + i].type, Type::RequestFailed) << paths[i];
    EXPECT_EQ(events[1 + i].graphPath, paths[i]);
  }
  // An unchanged count shows that the paths were refused before anything was sent.
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(DesktopFacebookTest, PictureFetchDecodesOffTheUiThreadOrReportsNull) {
  auto client = makeClient();
  // The fake answers unknown paths with a refusal: the fetch gives null after one log line.
  bool called = false;
  // Starts as a real buffer, so finding null later proves that the callback delivered it.
  PixelBufferPtr got = PixelBuffer::create(1, 1);
  client->fetchPicture(server.base() + "/10203040/picture?type=large", [&](PixelBufferPtr p) {
    called = true;
    got = p;
  });
  // The result must never arrive inside the call itself, so callers can finish their own work
  // first.
  EXPECT_FALSE(called);
  ASSERT_TRUE(pumpUntil(clock, [&] { return called; }));
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(log::contains("The picture could not be fetched"));
  // No token goes with a picture fetch.
  EXPECT_TRUE(server.requests().back().authorization.empty());

  // A JPEG at the address: decoded into its pixels.
  std::vector<uint8_t> jpeg;
  // Makes the JPEG with the platform's own encoder, which finishes over later frames and therefore
  // needs pumping as well.
  SlicedJpegJobs jobs(clock);
  jobs.start(PixelBuffer::create(50, 40, false, 0xFF00AA00),
             [&](std::vector<uint8_t> bytes) { jpeg = std::move(bytes); });
  ASSERT_TRUE(pumpUntil(clock, [&] { return !jpeg.empty(); }));
  server.picture.assign(jpeg.begin(), jpeg.end());
  // The flag is still set from the first fetch, and without the reset the next wait would end at
  // once.
  called = false;
  client->fetchPicture(server.base() + "/10203040/picture?type=large", [&](PixelBufferPtr p) {
    called = true;
    got = p;
  });
  ASSERT_TRUE(pumpUntil(clock, [&] { return called; }));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->width(), 50);
  EXPECT_EQ(got->height(), 40);
  EXPECT_EQ(server.lastQuery("/10203040/picture").at("type"), "large");

  called = false;
  // An address that is not http ends in the same callback with null. The buffer from the fetch
  // before is still in `got`, so the null is a new result.
  client->fetchPicture("file:///etc/passwd", [&](PixelBufferPtr p) {
    called = true;
    got = p;
  });
  ASSERT_TRUE(pumpUntil(clock, [&] { return called; }));
  EXPECT_EQ(got, nullptr);
}

}  // namespace
