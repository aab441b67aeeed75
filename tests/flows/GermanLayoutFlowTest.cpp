// The translated screens in German, the longest of the languages, at both sizes: every text
// field that shows one of the app's texts holds it in its box, whole (no ellipsis), and every
// translated text is German.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/ListItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"
#include "platform/text/Translate.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;

namespace {

struct Size {
  int width;
  int height;
};

class GermanLayout : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    // Only this test's process speaks German: the messages' locale goes back to C after it.
    setenv("LANGUAGE", "de", 1);
    // GNU gettext ignores LANGUAGE under the plain C locale, so LC_ALL has to name another one.
    // Both are set before the translations start.
    setenv("LC_ALL", "C.UTF-8", 1);
    platform::startTranslations({AppHarness::buildInstallDir() / "locale"});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing catalogue is
    // reported once and not again for each text.
    ASSERT_STREQ(platform::tr("Settings"), "Einstellungen") << "no German catalogue";
  }
  // Runs even when SetUp stopped at its assertion. Unsetting the variables does not change a
  // locale already in force, hence the explicit return to C.
  void TearDown() override {
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    std::setlocale(LC_MESSAGES, "C");
  }
  using AppHarness = testing_support::AppHarness;

  // Every visible text field showing one of `texts` (the app's own, not the user's): whole in
  // its box. Answers how many were found.
  int expectTextsFit(const std::string& where, const std::vector<std::string>& texts) {
    // Counts fields, not distinct texts: two fields with the same text add 2.
    int found = 0;
    std::vector<std::string> seen;
    walk(app->host.stage(), [&](const platform::TextField& tf) {
      const std::string shown = tf.text();
      seen.push_back(shown);
      bool ours = false;
      // The match is exact: a typed name such as "mia" is passed over, and a label like "Wohnort:
      // " must be listed with its trailing space.
      for (const std::string& t : texts) ours = ours || shown == t;
      if (!ours) return;
      ++found;
      EXPECT_FALSE(tf.ellipsized()) << where << ": \"" << shown << "\" is cut";
      EXPECT_LE(tf.textWidth(), tf.boxWidth() + 0.5) << where << ": \"" << shown << "\"";
      EXPECT_LE(tf.textHeight(), tf.boxHeight() + 0.5) << where << ": \"" << shown << "\"";
    });
    // The walk passes over a text that is not in `texts`, so a label left in English would go
    // unnoticed there; this second pass reports its German text as not shown.
    for (const std::string& t : texts) {
      bool shown = false;
      for (const std::string& s : seen) shown = shown || s == t;
      EXPECT_TRUE(shown) << where << ": \"" << t << "\" is not shown";
    }
    return found;
  }

  // Goes depth first. A hidden or fully transparent object ends its branch, so children of a
  // hidden popup are not measured even if they are visible themselves.
  template <typename F>
  static void walk(const platform::DisplayObject& obj, const F& visit) {
    if (!obj.visible() || obj.alpha() <= 0) return;
    if (const auto* tf = dynamic_cast<const platform::TextField*>(&obj)) {
      visit(*tf);
      return;
    }
    if (const auto* c = dynamic_cast<const platform::Container*>(&obj))
      for (const auto& child : c->children()) walk(*child, visit);
  }

  // Made in the test body, because the size comes from the test parameter and SetUp must have
  // switched the language first.
  std::unique_ptr<AppHarness> app;
};

// The steps build on each other: settings and profile need the registered account, and the share
// panel is reached with a saved piece put on the try-on screen.
TEST_P(GermanLayout, TheTranslatedScreensHoldTheirGermanTexts) {
  const Size size = GetParam();
  app = std::make_unique<AppHarness>(size.width, size.height);
  app->startUp();
  testing_support::Journey go(*app);

  go.tap("login_button");
  expectTextsFit("login",
                 {"Anmeldedaten eingeben:", "Benutzername:", "Passwort:", "Abbrechen", "Fertig"});
  go.tap("loginCancel");
  go.tap("register_button");
  go.tap("userReg_tf");
  app->host.type("mia");
  go.tap("passReg_tf");
  app->host.type("pw");
  go.tap("passRepeatReg_tf");
  // Differs from the "pw" above on purpose, so that registerDone brings up the unequal-passwords
  // message.
  app->host.type("px");
  go.tap("registerDone");
  expectTextsFit("registration", {"Registrierungsdaten eingeben:", "Passwort wiederholen:",
                                  "Passwörter ungleich!", "Abbrechen", "Fertig"});
  go.tap("registerCancel");
  go.settle();
  go.registerAccount("ada", "pw");

  go.tap("settings");
  go.settle();
  expectTextsFit("settings", {"Einstellungen", "Hilfe", "Kontakt", "Über Kelmora"});
  go.tap("aboutButton");
  go.settle();
  // The settings list showed this same text, so a count of 2 would mean it is still visible behind
  // the about screen.
  EXPECT_EQ(expectTextsFit("about", {"Über Kelmora"}), 1);
  go.tap("aboutBack");
  go.settle();
  go.tap("itemButton");
  go.settle();

  go.tap("header");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Profile);
  expectTextsFit("profile", {"Profil", "Geschlecht: ", "Wohnort: ", "E-Mail: ", "Dein Geschlecht",
                             "Dein Wohnort", "Deine E-Mail-Adresse"});
  go.tap("profileBackButton");
  go.settle();

  go.tap("Tops");
  go.settle();
  go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  Items& sheet = *app->main->mainMenu->itemsScreen;
  ASSERT_EQ(sheet.items_arr.size(), 1u);
  go.tap("item_" + sheet.items_arr[0].id);
  app->advance(400);
  go.tap("tryonButton");
  go.settle();
  go.tap("shareButton");
  go.settle();
  expectTextsFit("share, Facebook", {"Nachricht:", "Teilen", "Abbrechen"});
  go.tap("twittTab");
  expectTextsFit("share, Twitter", {"Nachricht:", "Teilen", "Abbrechen"});
  go.tap("emailTab");
  expectTextsFit("share, e-mail", {"E-Mail:", "Betreff:", "Nachricht:", "Teilen", "Abbrechen"});
}

// Runs the whole journey once for each size; the generator names the runs 640x960 and 1080x1920.
INSTANTIATE_TEST_SUITE_P(BothSizes, GermanLayout,
                         ::testing::Values(Size{640, 960}, Size{1080, 1920}), [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
