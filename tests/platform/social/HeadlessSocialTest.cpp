/*
 * Drives HeadlessSocial through its public calls and a hand-stepped FrameClock, then checks the
 * three things it leaves behind: events or callbacks, request records and log lines. Calls take
 * effect and are recorded at once, while their answers wait for the next clock tick, so the tests
 * look both before and after tick(). Answers are either queued ahead of a call or given while a
 * login is open.
 */
#include "platform/social/HeadlessSocial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"

using namespace platform;
using Kind = HeadlessSocial::Request::Kind;
using Type = FacebookEvent::Type;

namespace {

// The clock is declared before the service because the service is built from it. Members are
// destroyed in reverse order, so the clock also outlives the service.
struct HeadlessSocialTest : ::testing::Test {
  FrameClock clock;
  HeadlessSocial social{clock};
  std::vector<FacebookEvent> events;
  // Running time in milliseconds. The clock is given this absolute value, not the step, so it has
  // to keep growing across ticks.
  double now = 0;

  void SetUp() override {
    // The log is shared between tests, so it is emptied here; the tests that compare log::lines()
    // as a whole depend on starting from nothing.
    log::setEcho(false);
    log::clear();
    social.setFacebookListener([this](const FacebookEvent& e) { events.push_back(e); });
  }
  void TearDown() override { log::setEcho(true); }
  void tick() { clock.tick(now += FrameClock::kFrameMs); }
  std::vector<Type> types() const {
    std::vector<Type> out;
    for (const FacebookEvent& e : events) out.push_back(e.type);
    return out;
  }
};

}  // namespace

TEST_F(HeadlessSocialTest, AnswersArriveOnTheNextTickAndAnAnswerGivenAheadWaitsForTheLogin) {
  // Given before the login: kept until one is asked for.
  social.logIn({"42", "Ada", "", "", ""});
  EXPECT_EQ(social.queuedAnswers(), 1u);
  tick();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(social.facebookAuthenticated());

  social.authenticateFacebook("user_likes,user_photos,email");
  // The queued answer is taken inside the login call, so the count drops from 1 to 0 before the
  // event has been delivered.
  EXPECT_EQ(social.queuedAnswers(), 0u);
  EXPECT_TRUE(events.empty()) << "never inside the call that caused it";
  tick();
  EXPECT_EQ(types(), std::vector<Type>{Type::LoggedIn});
  EXPECT_TRUE(social.facebookAuthenticated());

  // The own profile is the login's; other paths get a body without profiles.
  social.requestFacebook("me", {{"fields", "id,name"}});
  social.requestFacebook("me/likes", {});
  tick();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].type, Type::RequestResponse);
  EXPECT_EQ(events[1].graphPath, "me");
  ASSERT_EQ(events[1].profiles.size(), 1u);
  EXPECT_EQ(events[1].profiles[0].id, "42");
  EXPECT_EQ(events[1].profiles[0].name, "Ada");
  EXPECT_NE(events[1].rawJson.find("\"id\":\"42\""), std::string::npos);
  EXPECT_EQ(events[2].graphPath, "me/likes");
  EXPECT_TRUE(events[2].profiles.empty());

  // A failure asked for, then a logout: the next request is refused as not logged in.
  social.failNextRequest("network down");
  social.requestFacebook("me", {});
  social.logoutFacebook();
  social.requestFacebook("me", {});
  // Three calls share this one tick, so events 3, 4 and 5 also show that answers come in call
  // order. The armed failure hits only the first request; the second fails because of the logout
  // between them.
  tick();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[3].type, Type::RequestFailed);
  EXPECT_EQ(events[3].errorMessage, "network down");
  EXPECT_EQ(events[4].type, Type::LoggedOut);
  EXPECT_EQ(events[5].type, Type::RequestFailed);
  EXPECT_FALSE(social.facebookAuthenticated());
}

// With no answer queued, a login stays open across ticks until it is cancelled or failed. Ending
// it adds no record of its own: two logins leave two Login requests.
TEST_F(HeadlessSocialTest, AnOpenLoginEndsInTheAnswerGivenWhileItWaits) {
  social.authenticateFacebook("email");
  EXPECT_TRUE(social.loginOpen());
  tick();
  EXPECT_TRUE(events.empty());
  social.cancelLogin();
  EXPECT_FALSE(social.loginOpen());
  tick();
  social.authenticateFacebook("email");
  social.failLogin("refused");
  tick();
  EXPECT_EQ(types(), (std::vector<Type>{Type::LoginCancelled, Type::LoginFailed}));
  EXPECT_EQ(events[1].errorMessage, "refused");
  EXPECT_FALSE(social.facebookAuthenticated());
  EXPECT_EQ(social.requests(Kind::Login).size(), 2u);
}

TEST_F(HeadlessSocialTest, EveryRequestIsRecordedAndLoggedOnOneLine) {
  const PixelBufferPtr picture = PixelBuffer::create(64, 48, false);
  social.initFacebook("123456", "");
  // Leaves no request record and no log line, which is why the photo post is r[1], straight after
  // the init at r[0].
  social.keepLogin({"7", "Bo", "", "", ""});
  social.postFacebookPhoto("two\nlines \"quoted\"", picture);
  social.composeTweet("", picture);
  EmailMessage m;
  m.subject = "Hi";
  m.recipient = "a@b.c";
  m.body = "tab\there";
  m.picture = picture;
  social.composeEmail(m);
  EmailMessage contact;
  contact.subject = "Kelmora Contact";
  contact.recipient = "x@y.z";
  social.composeEmail(contact);

  const std::vector<HeadlessSocial::Request>& r = social.requests();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(social.appId(), "123456");
  EXPECT_EQ(r[1].kind, Kind::PhotoPost);
  // The record keeps the raw text; only the log line escapes line breaks, tabs and quotes, so one
  // request stays on one line.
  EXPECT_EQ(r[1].message, "two\nlines \"quoted\"");
  EXPECT_EQ(r[1].pictureWidth, 64);
  EXPECT_EQ(r[1].pictureHeight, 48);
  EXPECT_EQ(r[3].recipient, "a@b.c");
  EXPECT_EQ(r[3].subject, "Hi");
  EXPECT_EQ(r[3].message, "tab\there");
  EXPECT_FALSE(r[3].html);
  // An email without a picture is recorded with width 0 and logged as "picture=none".
  EXPECT_EQ(r[4].pictureWidth, 0);

  const std::vector<std::string> expected = {
      "social: facebook init app=\"123456\"",
      "social: facebook photo message=\"two\\nlines \\\"quoted\\\"\" picture=64x48",
      "social: twitter compose message=\"\" picture=64x48",
      "social: email to=\"a@b.c\" subject=\"Hi\" body=\"tab\\there\" plain picture=64x48",
      "social: email to=\"x@y.z\" subject=\"Kelmora Contact\" body=\"\" plain picture=none",
  };
  // No tick has run in this test, so the lines must have been written during the calls themselves.
  EXPECT_EQ(log::lines(), expected);

  social.clearRequests();
  EXPECT_TRUE(social.requests().empty());
}

TEST_F(HeadlessSocialTest, NothingArrivesAfterTheListenerOrTheServiceHasGone) {
  social.authenticateFacebook("email");
  social.cancelLogin();
  // The cancellation is still waiting for a tick here; removing the listener must drop it.
  social.setFacebookListener(nullptr);
  tick();
  EXPECT_TRUE(events.empty());

  auto gone = std::make_unique<HeadlessSocial>(clock);
  int heard = 0;
  gone->setFacebookListener([&heard](const FacebookEvent&) { ++heard; });
  gone->logoutFacebook();
  // The service goes while the clock it was built on lives on, so the following tick must not
  // reach the destroyed object or its listener.
  gone.reset();
  tick();
  EXPECT_EQ(heard, 0);
}

TEST_F(HeadlessSocialTest, APictureFetchIsRecordedAndAnsweredOnALaterTick) {
  std::vector<PixelBufferPtr> got;
  auto keep = [&got](PixelBufferPtr p) { got.push_back(std::move(p)); };
  // True means the fetch was accepted, not that a picture exists: this one is accepted and later
  // answered with null.
  ASSERT_TRUE(social.fetchPicture("https://graph.example/1/picture", keep));
  const PixelBufferPtr picture = PixelBuffer::create(4, 6, false);
  social.setPictureAnswer(picture);
  ASSERT_TRUE(social.fetchPicture("https://graph.example/2/picture", keep));
  EXPECT_TRUE(got.empty()) << "never inside the call";
  tick();
  ASSERT_EQ(got.size(), 2u);
  // The answer is fixed when the fetch is made. The picture was set before the tick but after this
  // call, so the first fetch still gets null and only the second gets the picture.
  EXPECT_EQ(got[0], nullptr);
  EXPECT_EQ(got[1], picture);
  ASSERT_EQ(social.requests(Kind::Picture).size(), 2u);
  EXPECT_EQ(social.requests(Kind::Picture)[1].address, "https://graph.example/2/picture");
  // The "no picture" line comes after both request lines because it is written on delivery, not
  // when the first fetch is made.
  EXPECT_EQ(log::lines(),
            (std::vector<std::string>{"social: picture \"https://graph.example/1/picture\"",
                                      "social: picture \"https://graph.example/2/picture\"",
                                      "social: no picture to answer with"}));
}

TEST_F(HeadlessSocialTest, AnEmailsOutcomeArrivesOnTheNextTickAndAFailureSetAheadIsUsedOnce) {
  std::vector<ShareOutcome> outcomes;
  auto record = [&](const ShareOutcome& o) { outcomes.push_back(o); };
  SocialService& service = social;
  service.composeEmail({"My outfit", "ann@example.org", "Look", false, nullptr}, record);
  EXPECT_TRUE(outcomes.empty()) << "never inside the call";
  tick();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].started);

  // Armed once for two emails sent before the same tick: the first one fails with this text as
  // outcomes[1], and the second starts normally as outcomes[2].
  social.failNextEmail("the cache folder is full");
  service.composeEmail({"My outfit", "ann@example.org", "Look", false, nullptr}, record);
  service.composeEmail({"My outfit", "ann@example.org", "Look", false, nullptr}, record);
  tick();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_FALSE(outcomes[1].started);
  EXPECT_EQ(outcomes[1].error, "the cache folder is full");
  EXPECT_TRUE(outcomes[2].started);
  // Every compose is recorded, the failed one too.
  EXPECT_EQ(social.requests(Kind::Email).size(), 3u);
}
