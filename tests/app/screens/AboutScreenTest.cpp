#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/screens/AboutScreen.h"
#include "platform/text/Fonts.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;

namespace {

// A user who has opened the about text from the settings screen, on a 720 x 1280 phone
// (screen factor 1.125).
struct AboutText : ::testing::Test {
  testing_support::AppHarness app{720, 1280};
  testing_support::Journey journey{app};

  void SetUp() override {
    app.startUp();
    journey.registerAccount("ann", "pw");
    journey.tap("settings");
    journey.settle();
    journey.tap("aboutButton");
    journey.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::About);
  }
  AboutScreen& about() { return *app.main->aboutScreen; }
  double holderY() { return about().aboutText_sp->y(); }
  double top() { return about().bounds.top; }
  double lowest() {
    return top() - std::max(0.0, about().aboutText_sp->height() - about().bounds.height);
  }
  // A press on the text, a move to `toY` and a release there; then the throw runs out.
  void pull(double fromY, double toY) {
    app.host.touchDown(360, fromY);
    app.advance(16);
    app.host.touchMove(360, (fromY + toY) / 2);
    app.advance(16);
    app.host.touchMove(360, toY);
    app.advance(16);
    app.host.touchUp(360, toY);
  }
  void runOut() { app.advance(11000); }
};

size_t at(const std::string& text, const std::string& part) {
  return text.find(part);
}

}  // namespace

TEST_F(AboutText, ThreeSectionsWithBoldHeadingsSmallerBodiesAndTheMakersAddresses) {
  const std::string m = AboutScreen::aboutMarkup(29);
  const std::string bold = std::string("<font face=\"") + platform::kFontBold + "\">";
  size_t last = 0;
  for (const char* heading : {"What?", "Why?", "Who?"}) {
    SCOPED_TRACE(heading);
    const size_t h = at(m, bold + heading + "</font>\n<font size=\"29\">");
    ASSERT_NE(h, std::string::npos);
    EXPECT_GE(h, last);
    last = h + 1;
  }
  // An empty line between sections.
  EXPECT_NE(at(m, "</font>\n\n" + bold + "Why?"), std::string::npos);
  EXPECT_NE(at(m, "</font>\n\n" + bold + "Who?"), std::string::npos);
  // Everything stays on the device; the libraries the app is built on, with their licences.
  EXPECT_NE(at(m, "stays on this device"), std::string::npos);
  for (const char* library : {"SDL2", "Cairo", "Pango", "SQLite", "libjpeg-turbo", "libpng", "zlib",
                              "libexif", "libsodium", "GTK", "GLib", "libsoup", "Open Sans",
                              "Noto Color Emoji", "Apache Licence 2.0"})
    EXPECT_NE(at(m, library), std::string::npos) << library;
  // The last section: the company, the contact address, then the page as a link whose text
  // is its address.
  const size_t who = at(m, "Who?");
  const size_t company = at(m, AboutScreen::COMPANY_NAME);
  const size_t contact = at(m, Main::CONTACT_ADDRESS);
  const std::string link =
      "<a href=\"" + AboutScreen::FACEBOOK_PAGE + "\">" + AboutScreen::FACEBOOK_PAGE + "</a>";
  const size_t page = at(m, link);
  ASSERT_NE(page, std::string::npos);
  EXPECT_LT(who, company);
  EXPECT_LT(company, contact);
  EXPECT_LT(contact, page);
}

TEST_F(AboutText, TheTextIsLaidOutBelowTheHeaderInItsFormat) {
  const double f = 1.125;
  const platform::TextField& tf = *about().aboutText_tf;
  EXPECT_DOUBLE_EQ(tf.x(), std::round(50 * f));
  EXPECT_DOUBLE_EQ(tf.y(), std::round(50 * f));
  EXPECT_DOUBLE_EQ(tf.boxWidth(), 720 - std::round(100 * f));
  EXPECT_EQ(tf.defaultTextFormat().font, platform::kFontRegular);
  EXPECT_DOUBLE_EQ(tf.defaultTextFormat().size, std::round(30 * f));
  EXPECT_EQ(tf.defaultTextFormat().color, 0x000000u);
  EXPECT_DOUBLE_EQ(tf.defaultTextFormat().leading, 2);
  EXPECT_FALSE(tf.takesTouches());
  // Headings in the bold face at the default size, bodies in the regular face at 26 x factor.
  const std::string& text = tf.text();
  for (const char* heading : {"What?", "Why?", "Who?"}) {
    SCOPED_TRACE(heading);
    const int h = static_cast<int>(text.find(heading));
    ASSERT_GE(h, 0);
    EXPECT_EQ(tf.formatAt(h).font, platform::kFontBold);
    EXPECT_DOUBLE_EQ(tf.formatAt(h).size, std::round(30 * f));
    EXPECT_EQ(tf.formatAt(h + 7).font, platform::kFontRegular);
    EXPECT_DOUBLE_EQ(tf.formatAt(h + 7).size, std::round(26 * f));
  }
  // The text is longer than the view here: it can be thrown to either end.
  EXPECT_GT(about().aboutText_sp->height(), about().bounds.height);
  EXPECT_GT(top(), 0);
  EXPECT_DOUBLE_EQ(holderY(), top());
  EXPECT_DOUBLE_EQ(about().bounds.height, 1280 - (top() + std::round(100 * f)));
}

TEST_F(AboutText, TheFingerMovesTheTextOneToOneVerticallyWithoutLimit) {
  const double x = about().aboutText_sp->x();
  app.host.touchDown(360, 900);
  app.advance(16);
  app.host.touchMove(500, 700);
  app.advance(16);
  EXPECT_DOUBLE_EQ(holderY(), top() - 200);
  EXPECT_DOUBLE_EQ(about().aboutText_sp->x(), x);
  // Far past both ends while the finger is down.
  app.host.touchMove(360, 900 + 3000);
  app.advance(16);
  EXPECT_DOUBLE_EQ(holderY(), top() + 3000);
  app.host.touchMove(360, 900 - 9000);
  app.advance(16);
  EXPECT_DOUBLE_EQ(holderY(), top() - 9000);
  EXPECT_FALSE(about().throwing());
  EXPECT_TRUE(about().scroller().dragging());
  app.host.touchUp(360, 900 - 9000);
  EXPECT_FALSE(about().scroller().dragging());
  EXPECT_TRUE(about().throwing());
}

TEST_F(AboutText, AReleasedTextSettlesInsideItsRangeAndReachesBothEnds) {
  // Released beyond an end, the text returns to that end; released inside its range, it
  // drifts a little downwards (the throw's fixed velocity) and stays inside.
  struct Case {
    const char* name;
    double startY;  // from the top, in pixels
    double fromY, toY;
    enum { Lowest, Top, Inside } rest;
  };
  for (const Case c :
       {Case{"far above its range", 0, 1000, -4000, Case::Lowest},
        Case{"just past the lowest position", 0, 1200, -100, Case::Lowest},
        Case{"below the top", 0, 300, 1200, Case::Top},
        Case{"below the top, from the lowest position", -10000, 130, 1270, Case::Top},
        Case{"inside its range", 0, 900, 500, Case::Inside}}) {
    SCOPED_TRACE(c.name);
    about().aboutText_sp->setY(c.startY < -9999 ? lowest() : top() + c.startY);
    const double released = holderY() + (c.toY - c.fromY);
    pull(c.fromY, c.toY);
    EXPECT_DOUBLE_EQ(holderY(), released);
    runOut();
    EXPECT_FALSE(about().throwing());
    switch (c.rest) {
      case Case::Lowest:
        EXPECT_DOUBLE_EQ(holderY(), lowest());
        break;
      case Case::Top:
        EXPECT_DOUBLE_EQ(holderY(), top());
        break;
      case Case::Inside:
        EXPECT_GE(holderY(), released);
        EXPECT_LE(holderY(), top());
        EXPECT_GE(holderY(), lowest());
        break;
    }
  }
}

TEST_F(AboutText, ATouchDuringTheThrowStopsIt) {
  pull(1000, -300);  // past the lowest position, with the text still under the finger
  app.advance(100);
  ASSERT_TRUE(about().throwing());
  app.host.touchDown(360, 600);
  app.advance(16);
  EXPECT_FALSE(about().throwing());
  const double held = holderY();
  app.advance(500);
  EXPECT_DOUBLE_EQ(holderY(), held);
  app.host.touchUp(360, 600);
  runOut();
  EXPECT_DOUBLE_EQ(holderY(), lowest());
}

TEST_F(AboutText, ATextShorterThanItsBoundsAlwaysReturnsToTheTop) {
  about().aboutText_tf->setHtmlText("<font size=\"29\">Short.</font>");
  ASSERT_LT(about().aboutText_sp->height(), about().bounds.height);
  for (const double toY : {-3000.0, 1250.0}) {
    SCOPED_TRACE(toY);
    pull(150, toY);
    runOut();
    EXPECT_DOUBLE_EQ(holderY(), top());
  }
}

TEST_F(AboutText, EscapeGoesBackAsTheHeadersButtonDoes) {
  app.host.key(platform::Key::Escape);
  journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
}
