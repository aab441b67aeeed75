// The program in German: the same journey as in English (a refused and an accepted
// registration, a piece added, dressed and saved as an outfit, the profile filled in, the
// settings and the about text), its texts in German where they are translated, and the same
// rows stored as in English.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/Locales.h"
#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::runCommand;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

#ifdef KELMORA_PROGRAM

namespace {

constexpr const char* kJourney = R"(wait 2600
tap @register_button
wait 600
tap @userReg_tf
type mia
tap @passReg_tf
type pw
tap @passRepeatReg_tf
type px
tap @registerDone
wait 300
dump refused.txt
tap @passRepeatReg_tf
key End
key Backspace
key Backspace
type pw
tap @registerDone
wait 1500
tap @Tops
wait 1500
tap @addButton
wait 1500
tap @name_tf
type Linen shirt
key Enter
tap @selectType
tap @Blouse
tap @filterAddDone
tap @selectOccasion
tap @Casual
tap @filterAddDone
tap @selectSeason
tap @Summer
tap @filterAddDone
tap @photoButton
tap @newItemChoose
pick PHOTO
wait 1500
tap @editorDone
wait 4000
tap @item_1
wait 400
tap @tryonButton
wait 1500
tap @saveButton
wait 600
tap @favName_tf
type Monday
tap @saveFavDone
wait 3000
tap @itemTryonButton
wait 1500
tap @itemButton
wait 1500
tap @header
wait 1500
tap @gender_tf
type f
tap @location_tf
type Berlin
tap @saveProfile
wait 1500
dump profile.txt
tap @profileBackButton
wait 1500
tap @settings
wait 1500
dump settings.txt
tap @aboutButton
wait 1500
dump about.txt
)";

struct Played {
  std::string dumps;  // every dump, one after the other
  std::string rows;   // the stored rows that a language must not change
};

// Plays the journey with the language `language` (empty: the C locale) in a folder of its own.
Played play(const std::string& language) {
  TempDir dir;
  std::string steps = kJourney;
  steps.replace(steps.find("PHOTO"), 5,
                std::string(KELMORA_FIXTURES_DIR) + "/photos/clothes-shirt.jpg");
  writeFile(dir / "steps.txt", steps);
  const std::string locale =
      language.empty() ? "LC_ALL=C LANGUAGE=" : "LC_ALL=C.UTF-8 LANGUAGE=" + language;
  const auto ran =
      runCommand("cd " + shellQuoted(dir.path().string()) +
                 " && env -u DISPLAY -u WAYLAND_DISPLAY -u LANG -u LC_MESSAGES " + locale + " " +
                 shellQuoted(KELMORA_PROGRAM) + " --headless --documents docs --script steps.txt");
  EXPECT_EQ(ran.status, 0) << language << ": " << ran.output;
  Played run;
  for (const char* dump : {"refused.txt", "profile.txt", "settings.txt", "about.txt"})
    run.dumps += readFile(dir / dump);
  const std::string db = (dir / "docs" / ".kelmora" / "kelmora.db").string();
  const auto rows =
      runCommand("sqlite3 -bail " + shellQuoted(db) +
                 " 'SELECT UserName, UserGender, UserLocation, UserEmail FROM Profile;"
                 " SELECT ItemName, CatId, TypeId, OccId, SeasonId, UserId FROM Items;"
                 " SELECT FavName, FavItem, UserId FROM Favorites;"
                 " SELECT * FROM Categories; SELECT * FROM Type; SELECT * FROM Occasion;"
                 " SELECT * FROM Season;'");
  EXPECT_EQ(rows.status, 0) << rows.output;
  run.rows = rows.output;
  return run;
}

// Whether a text field of the dumps shows `text`, the whole of it (or, for a text ending in
// "...", text beginning so).
bool shows(const std::string& dumps, std::string text) {
  const bool start = text.ends_with("...");
  if (start) text.resize(text.size() - 3);
  return dumps.find("text=\"" + text + (start ? "" : "\"")) != std::string::npos;
}

TEST(TranslatedJourney, GermanShowsGermanTextsAndStoresWhatEnglishStores) {
  const Played english = play("");
  const Played german = play("de");
  // English, German: a text of each marked screen the journey passes.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"Enter registration information:", "Registrierungsdaten eingeben:"},
      {"Repeat Password:", "Passwort wiederholen:"},
      {"Password not matching!", "Passwörter ungleich!"},
      {"Profile", "Profil"},
      {"Gender: ", "Geschlecht: "},
      {"Location: ", "Wohnort: "},
      {"Add your e-mail address", "Deine E-Mail-Adresse"},
      {"Settings", "Einstellungen"},
      {"Contact Us", "Kontakt"},
      {"About", "Über Kelmora"},
      {"What?\\nKelmora is your wardrobe in your pocket....",
       "Was?\\nKelmora ist dein Kleiderschrank für die Hosentasche...."},
  };
  for (const auto& [en, de] : texts) {
    EXPECT_TRUE(shows(english.dumps, en)) << en;
    EXPECT_FALSE(shows(english.dumps, de)) << de;
    EXPECT_TRUE(shows(german.dumps, de)) << de;
    EXPECT_FALSE(shows(german.dumps, en)) << en;
  }
  // What the user typed stays as typed in both.
  for (const char* typed : {"mia", "Berlin"}) {
    EXPECT_TRUE(shows(english.dumps, typed)) << typed;
    EXPECT_TRUE(shows(german.dumps, typed)) << typed;
  }
  // The rows: the account, the piece with its category, type, occasion and season, the
  // outfit, and the app's own lists, all as in English.
  EXPECT_NE(english.rows.find("mia|f|Berlin|"), std::string::npos) << english.rows;
  EXPECT_NE(english.rows.find("Linen shirt|"), std::string::npos) << english.rows;
  EXPECT_NE(english.rows.find("Monday|"), std::string::npos) << english.rows;
  EXPECT_EQ(german.rows, english.rows);
}

// Which language the settings screen speaks under each environment: LANGUAGE first (in a
// locale other than C), then LC_ALL, LC_MESSAGES, LANG; English where no catalogue matches.
TEST(TranslatedJourney, TheLanguageFollowsTheEnvironment) {
  const std::filesystem::path locales = testing_support::testLocales();
  ASSERT_TRUE(std::filesystem::exists(locales / "de_DE.UTF-8"));
  TempDir dir;
  writeFile(dir / "steps.txt",
            "wait 2600\ntap @register_button\nwait 600\ntap @userReg_tf\ntype mia\n"
            "tap @passReg_tf\ntype pw\ntap @passRepeatReg_tf\ntype pw\ntap @registerDone\n"
            "wait 1500\ntap @settings\nwait 1500\ndump settings.txt\n");
  const std::pair<const char*, const char*> cases[] = {
      {"LC_MESSAGES=de_DE.UTF-8", "Einstellungen"},
      {"LANG=fr_FR.UTF-8", "Réglages"},
      {"LANG=fr_FR.UTF-8 LC_MESSAGES=de_DE.UTF-8", "Einstellungen"},
      {"LC_ALL=de_DE.UTF-8 LANG=fr_FR.UTF-8", "Einstellungen"},
      {"LANG=de_DE.UTF-8 LANGUAGE=es", "Ajustes"},
      {"LANG=de_DE.UTF-8 LANGUAGE=pt:fr", "Réglages"},
      {"LANG=en_US.UTF-8", "Settings"},
      {"LC_ALL=C LANGUAGE=de", "Settings"},
      {"LANG=xx_YY.UTF-8", "Settings"},
  };
  for (const auto& [env, title] : cases) {
    std::filesystem::remove_all(dir / "docs");
    const auto ran =
        runCommand("cd " + shellQuoted(dir.path().string()) +
                   " && env -u DISPLAY -u WAYLAND_DISPLAY -u LANG -u LANGUAGE"
                   " -u LC_ALL -u LC_MESSAGES LOCPATH=" +
                   shellQuoted(locales.string()) + " " + env + " " + shellQuoted(KELMORA_PROGRAM) +
                   " --headless --documents docs --script steps.txt");
    ASSERT_EQ(ran.status, 0) << env << ": " << ran.output;
    EXPECT_TRUE(shows(readFile(dir / "settings.txt"), title)) << env << ": " << title;
  }
}

}  // namespace

#endif
