/*
 * Drives the settings screen of a fully started app on a headless host, by taps, a drag and keys.
 * The fixture brings a new user as far as that screen. Each test then acts, lets the app settle
 * where a screen change is due, and compares the active screen, the recorded e-mails, the notice
 * or the log. The mail recorder is shared by fixture and app, so a test can read what the app sent
 * and change what the device offers while it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/mobile/ui/UIButton.h"
#include "app/screens/SettingsScreen.h"
#include "platform/Log.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"
#include "tests/support/Lookup.h"
#include "tests/support/NoticeDump.h"
#include "tests/support/RecordingSocial.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::RecordingSocial;

namespace {

// A user on the settings screen, reached from the home screen's footer, on a device whose
// e-mail composer is offered or not (or that has no social extension at all).
struct SettingsApp {
  enum class Mail { Composer, NoComposer, NoExtension };

  explicit SettingsApp(Mail mail, int width = 640, int height = 960)
      : social(mail == Mail::NoExtension
                   ? nullptr
                   : std::make_shared<RecordingSocial>(mail == Mail::Composer)),
        app(width, height, devices(social)),
        journey(app) {
    // The order matters: the footer with "settings" is reached only once the app runs and an
    // account is registered.
    app.startUp();
    journey.registerAccount("ann", "pw");
    journey.tap("settings");
    journey.settle();
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
  }
  static AppHarness::Devices devices(std::shared_ptr<RecordingSocial> s) {
    AppHarness::Devices d;
    // The lambda hands out the very object the fixture holds, so e-mails sent by the app show up
    // in `social`. With a null recorder no factory is set.
    if (s) d.makeSocial = [s](platform::HeadlessHost&) { return s; };
    return d;
  }
  SettingsScreen& screen() { return *app.main->settingsScreen; }

  // Members are initialised in declaration order: `app` is built from `social`, and `journey` from
  // `app`, so these three must keep their order.
  std::shared_ptr<RecordingSocial> social;
  AppHarness app;
  testing_support::Journey journey;
};

}  // namespace

TEST(SettingsScreen, ThreeButtonsStackedInTheMiddleOfTheViewUnderTheHeader) {
  struct Case {
    int width, height;
    double factor;
  };
  // The factor is the width's share of 640: 720 / 640 = 1.125, which makes the gap 45 and the font
  // size lround(39.375) = 39.
  for (const Case c : {Case{640, 960, 1}, Case{720, 1280, 1.125}}) {
    SCOPED_TRACE(c.width);
    SettingsApp s(SettingsApp::Mail::NoExtension, c.width, c.height);
    SettingsScreen& screen = s.screen();
    const double gap = 40 * c.factor;
    const double h = screen.helpButton->height();
    // Only the first position is rounded; the ones below add the unrounded button height and gap.
    double y = std::round((c.height - (3 * h + gap)) / 2);
    for (const auto& [button, label] :
         {std::pair{screen.helpButton, "Help"}, std::pair{screen.contactButton, "Contact Us"},
          std::pair{screen.aboutButton, "About"}}) {
      SCOPED_TRACE(label);
      EXPECT_EQ(button->label(), label);
      EXPECT_EQ(button->fontSize(), std::lround(35 * c.factor));
      EXPECT_EQ(button->fontColor(), 0x000000u);
      EXPECT_EQ(button->fontColorDown(), 0xFFFFFFu);
      EXPECT_DOUBLE_EQ(button->y(), y);
      EXPECT_NEAR(button->x() + button->width() / 2, c.width / 2.0, 0.5);
      y += h + gap;
    }
    // The back button lies in the header at its left edge.
    EXPECT_DOUBLE_EQ(screen.itemButton->localToGlobal({0, 0}).x, 0);
    EXPECT_TRUE(s.app.host.findTouchable("itemButton"));
  }
}

TEST(SettingsScreen, HelpAboutAndBackLeadWhereTheySay) {
  SettingsApp s(SettingsApp::Mail::NoExtension);
  s.journey.tap("helpButton");
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Help);
  s.app.host.drag(320, 700, 320, 200, 150);  // the help pages are left by a vertical swipe
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);

  s.journey.tap("aboutButton");
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::About);
  s.journey.tap("aboutBack");
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);

  // This comes last because it leaves the settings screen, where the other two buttons are.
  s.journey.tap("itemButton");
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
}

TEST(SettingsScreen, ContactUsOpensTheComposerAddressedToTheMakers) {
  SettingsApp s(SettingsApp::Mail::Composer);
  platform::log::clear();
  s.journey.tap("contactButton");
  // A fatal check, since front() on an empty vector is undefined.
  ASSERT_EQ(s.social->emails.size(), 1u);
  const platform::EmailMessage& m = s.social->emails.front();
  EXPECT_EQ(m.subject, "Kelmora Contact");
  EXPECT_EQ(m.recipient, Main::CONTACT_ADDRESS);
  // Without this, an empty address on both sides would satisfy the comparison above.
  EXPECT_FALSE(Main::CONTACT_ADDRESS.empty());
  EXPECT_EQ(m.body, "");
  EXPECT_FALSE(m.html);
  EXPECT_EQ(m.picture, nullptr);
  EXPECT_EQ(testing_support::logged("Mail composer opened."), 1u);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
}

TEST(SettingsScreen, WithoutAComposerContactUsIsDimmedAndSaysWhyWhenTouched) {
  for (const auto mail : {SettingsApp::Mail::NoComposer, SettingsApp::Mail::NoExtension}) {
    SCOPED_TRACE(static_cast<int>(mail));
    SettingsApp s(mail);
    SettingsScreen& screen = s.screen();
    EXPECT_DOUBLE_EQ(screen.contactButton->alpha(), 0.3);
    // No notice may stand before the tap, so the text found afterwards is the tap's doing.
    EXPECT_EQ(testing_support::noticeInDump(s.app), "");
    platform::log::clear();
    s.journey.tap("contactButton");
    // One line says why, and nothing is composed.
    EXPECT_EQ(testing_support::noticeInDump(s.app), Main::kNoMailProgram);
    // `social` is null in the NoExtension case.
    if (s.social) {
      EXPECT_TRUE(s.social->emails.empty());
    }
    EXPECT_FALSE(platform::log::contains("Mail composer opened."));
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
    // The other two still work.
    EXPECT_TRUE(s.app.host.findTouchable("helpButton"));
    EXPECT_TRUE(s.app.host.findTouchable("aboutButton"));
  }
}

TEST(SettingsScreen, TheComposerIsAskedForAgainOnEachArrival) {
  // NoComposer rather than NoExtension, because the test needs a recorder whose offer it can
  // switch.
  SettingsApp s(SettingsApp::Mail::NoComposer);
  ASSERT_DOUBLE_EQ(s.screen().contactButton->alpha(), 0.3);
  s.journey.tap("itemButton");
  s.journey.settle();
  // Switched while the home screen is showing, so only the next arrival can brighten the button
  // from 0.3 to 1.
  s.social->emailOffered = true;  // a mail program was installed meanwhile
  s.journey.tap("settings");
  s.journey.settle();
  EXPECT_DOUBLE_EQ(s.screen().contactButton->alpha(), 1);
  s.journey.tap("contactButton");
  EXPECT_EQ(s.social->emails.size(), 1u);

  // Gone again: the tapped bridge opens nothing and says so in the log.
  s.social->emailOffered = false;
  platform::log::clear();
  // Called directly, with no new arrival in between, so the refusal must come from a check at
  // sending time; the count stays at the one e-mail sent before.
  s.app.main->sendEmail();
  EXPECT_EQ(s.social->emails.size(), 1u);
  EXPECT_EQ(testing_support::logged("Email is not available on this device."), 1u);
}

TEST(SettingsScreen, EscapeGoesBackAsTheHeadersButtonDoes) {
  SettingsApp s(SettingsApp::Mail::NoExtension);
  s.app.host.key(platform::Key::Escape);
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  // Not heard on other screens.
  s.app.host.key(platform::Key::Escape);
  // Settling first gives a wrongly started screen change time to show.
  s.journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
}
