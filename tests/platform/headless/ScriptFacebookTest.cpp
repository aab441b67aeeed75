/*
 * Checks the script commands that stand in for a user's answer to a Facebook login. Parsing is
 * tested first, for good lines and for the exact reason given on bad ones. The last test runs
 * scripts against a headless host and follows the events its social service sends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"

using namespace platform;
using Kind = ScriptStep::Kind;

TEST(ScriptFacebook, ParsesTheThreeAnswers) {
  // The id is the first word and the name is the rest of the line, with inner spaces kept and
  // trailing ones dropped. Command words match in either case, and a bare fail gets a default
  // message.
  const Script s = Script::parse(
      "facebook login 1234 Ada  Lovelace \n"
      "FACEBOOK Cancel\n"
      "facebook fail\n"
      "facebook fail the network is down\n");
  ASSERT_TRUE(s.ok()) << s.error()->message();
  const std::vector<ScriptStep>& st = s.steps();
  ASSERT_EQ(st.size(), 4u);
  EXPECT_EQ(st[0].kind, Kind::FacebookLogin);
  EXPECT_EQ(st[0].text, "1234");
  EXPECT_EQ(st[0].name, "Ada  Lovelace");
  EXPECT_EQ(st[1].kind, Kind::FacebookCancel);
  EXPECT_EQ(st[2].kind, Kind::FacebookFail);
  EXPECT_EQ(st[2].text, "login failed");
  EXPECT_EQ(st[3].text, "the network is down");
}

TEST(ScriptFacebook, RefusesBadLines) {
  const std::pair<const char*, const char*> bad[] = {
      {"facebook", "facebook takes login ID NAME, cancel or fail [MESSAGE]"},
      {"facebook logon 1 A", "facebook takes login ID NAME, cancel or fail [MESSAGE]"},
      {"facebook login", "facebook login takes ID NAME"},
      {"facebook login 1234", "facebook login takes ID NAME"},
      {"facebook cancel now", "facebook cancel takes nothing more"},
      {"facebook login 1 \xff", "facebook: not valid UTF-8"},
  };
  for (const auto& [line, reason] : bad) {
    // A valid line goes in front so that the reported number must be 2, which an error that always
    // named the first line would not pass.
    const Script s = Script::parse(std::string("wait 1\n") + line + "\n");
    ASSERT_FALSE(s.ok()) << line;
    EXPECT_EQ(s.error()->line, 2) << line;
    EXPECT_EQ(s.error()->reason, reason) << line;
  }
}

TEST(ScriptFacebook, AnswersTheHostsSocialServices) {
  HeadlessHost host(320, 480);
  std::vector<FacebookEvent> events;
  host.social().setFacebookListener([&events](const FacebookEvent& e) { events.push_back(e); });
  // One answer given ahead, one for an open login.
  const Script ahead = Script::parse("facebook login 99 Grace Hopper\n");
  // A run returns an error or nothing, so false means success. No login is open yet, so the answer
  // is queued for the next one.
  ASSERT_FALSE(ahead.run(host));
  EXPECT_EQ(host.social().queuedAnswers(), 1u);
  host.social().authenticateFacebook("email");
  // Enough virtual time for one tick, at about 16.67 ms, which delivers the event.
  host.advance(20);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, FacebookEvent::Type::LoggedIn);
  host.social().requestFacebook("me", {});
  host.advance(20);
  ASSERT_EQ(events.size(), 2u);
  ASSERT_EQ(events[1].profiles.size(), 1u);
  // The profile comes from the script's login line, so the service remembers who logged in.
  EXPECT_EQ(events[1].profiles[0].id, "99");
  EXPECT_EQ(events[1].profiles[0].name, "Grace Hopper");

  host.social().logoutFacebook();
  host.social().authenticateFacebook("email");
  const Script answers = Script::parse("facebook fail refused\n");
  // This time the login is already open, so the answer goes straight to it, and the events are
  // checked without a further advance by the test.
  ASSERT_FALSE(answers.run(host));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].type, FacebookEvent::Type::LoggedOut);
  EXPECT_EQ(events[3].type, FacebookEvent::Type::LoginFailed);
  EXPECT_EQ(events[3].errorMessage, "refused");
}
