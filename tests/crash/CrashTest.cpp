// Nothing is lost when the process dies: the driver takes the headless app through adding a
// piece, deleting one, saving an outfit (also with its recipe, and opened again and
// replaced) and setting the profile photo, and is killed with
// SIGKILL at each named step of those saves (after a file's write, its fsync, its rename and
// the folder's sync, before and after the row's commit, after a replaced outfit's row, after
// a deletion's files) and on
// random frames. After each kill the app starts again over what was left, and:
// - SQLite finds the database whole (PRAGMA integrity_check);
// - every row committed before the kill is still there, and no other;
// - every file a row names is there and decodes (a piece's picture and its thumbnail, an
//   outfit's picture and its recipe's photo and layers, a profile photo);
// - no temporary file is left, no picture that no row names, and no record of an operation
//   in flight (the start finished or undid the one the kill interrupted);
// - the start screen is reached.
// Between two starts the picture folders are also moved away or made unreadable for one
// start (whole, or killed on a random frame of it) and then brought back: the next start
// finds every row and every file as they were. And a second run started over the documents
// while a piece is saved ends at once with 3, changing nothing.
//
// KELMORA_CRASH_KILLS sets the number of random kills per journey and per folder fault
// (scripts/crash.sh runs a long series) and KELMORA_CRASH_SEED their seed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/Database.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/TempDir.h"

#ifdef KELMORA_CRASH_DRIVER

namespace {

namespace fs = std::filesystem;
using platform::db::Database;
using testing_support::readFile;
using testing_support::TempDir;

struct DriverRun {
  bool killed = false;  // ended by SIGKILL
  int status = -1;      // the exit status otherwise
  std::string out;
  std::string err;
  int value(const std::string& key) const {
    std::istringstream in(out);
    for (std::string k; in >> k;) {
      int v = 0;
      in >> v;
      if (k == key) return v;
    }
    return -1;
  }
};

// Runs the driver over `docs`; `killAt` (when not empty) arms its kill points.
DriverRun runDriver(const fs::path& docs, const std::string& journey,
                    const std::string& killAt = "") {
  const fs::path out = docs.parent_path() / "driver.out";
  const fs::path err = docs.parent_path() / "driver.err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (killAt.empty())
      ::unsetenv("KELMORA_KILL_AT");
    else
      ::setenv("KELMORA_KILL_AT", killAt.c_str(), 1);
    ::execl(KELMORA_CRASH_DRIVER, KELMORA_CRASH_DRIVER, docs.c_str(), journey.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  DriverRun run;
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return run;
  run.killed = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

// What the database holds, one text per row.
struct Snapshot {
  std::set<std::string> items, favorites, photos;
  bool operator==(const Snapshot&) const = default;
};

std::set<std::string> column(const fs::path& db, const std::string& sql) {
  std::set<std::string> out;
  const platform::db::Result r = Database(db).run(sql);
  EXPECT_TRUE(r.ok()) << sql << ": " << r.error;
  for (const platform::db::Row& row : r.rows) out.insert(row.at("v"));
  return out;
}

Snapshot snapshot(const fs::path& kelmora) {
  const fs::path db = kelmora / "kelmora.db";
  Snapshot s;
  s.items = column(db,
                   "SELECT ItemId || '|' || UserId || '|' || Image || '|' || ItemName AS v "
                   "FROM Items");
  s.favorites = column(db,
                       "SELECT FavId || '|' || UserId || '|' || FavImage || '|' || FavName AS v "
                       "FROM Favorites");
  s.photos = column(db, "SELECT UserId || '|' || UserImage AS v FROM Profile");
  return s;
}

std::vector<std::string> split(const std::string& row) {
  std::vector<std::string> parts;
  std::istringstream in(row);
  for (std::string p; std::getline(in, p, '|');) parts.push_back(p);
  parts.resize(4);
  return parts;
}

void expectDecodes(const fs::path& file) {
  EXPECT_TRUE(platform::decodeImageFile(file).ok()) << file << " is missing or damaged";
}

// Every check that must hold after a start over what a kill left. `before`: the rows as the
// kill left them.
void expectNothingLost(const fs::path& kelmora, const Snapshot& before) {
  const platform::db::Result integrity =
      Database(kelmora / "kelmora.db").run("PRAGMA integrity_check");
  ASSERT_TRUE(integrity.ok()) << integrity.error;
  ASSERT_EQ(integrity.rows.size(), 1u);
  EXPECT_EQ(integrity.rows[0].begin()->second, "ok");

  const Snapshot after = snapshot(kelmora);
  EXPECT_EQ(after.items, before.items) << "a committed piece was lost, or one came from nowhere";
  EXPECT_EQ(after.favorites, before.favorites);
  EXPECT_EQ(after.photos, before.photos);

  std::map<std::string, std::set<std::string>> named;  // folder -> file names
  for (const std::string& row : after.items) {
    const auto p = split(row);
    for (const char* kind : {"items", "thumbs"}) {
      expectDecodes(kelmora / kind / p[1] / p[2]);
      named[(kelmora / kind / p[1]).string()].insert(p[2]);
    }
  }
  for (const std::string& row : after.favorites) {
    const auto p = split(row);
    expectDecodes(kelmora / "favorites" / p[1] / p[2]);
    named[(kelmora / "favorites" / p[1]).string()].insert(p[2]);
  }
  for (const std::string& row : after.photos) {
    const auto p = split(row);
    if (!p[1].empty()) expectDecodes(kelmora / "images" / "profile" / p[1]);
  }

  // The recipes' files: each one a row names decodes, and every file of the recipes' folders
  // is one a row names.
  std::set<std::string> recipeFiles;
  const fs::path db = kelmora / "kelmora.db";
  for (const std::string& row :
       column(db,
              "SELECT UserId || '/' || FavRecipe || '/' || FavPhoto AS v FROM Favorites "
              "WHERE FavRecipe IS NOT NULL AND FavPhoto IS NOT NULL "
              "UNION SELECT f.UserId || '/' || f.FavRecipe || '/' || l.LayerImage AS v "
              "FROM OutfitLayers l JOIN Favorites f ON f.FavId = l.FavId "
              "WHERE l.LayerImage IS NOT NULL")) {
    expectDecodes(kelmora / "recipes" / row);
    recipeFiles.insert((kelmora / "recipes" / row).string());
  }
  if (fs::exists(kelmora / "recipes"))
    for (const auto& entry : fs::recursive_directory_iterator(kelmora / "recipes")) {
      if (!entry.is_regular_file()) continue;
      EXPECT_TRUE(recipeFiles.count(entry.path().string()))
          << entry.path() << " is named by no row";
    }

  for (const auto& entry : fs::recursive_directory_iterator(kelmora)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(platform::isTemporaryWriteName(name)) << "stray " << entry.path();
    EXPECT_FALSE(name.ends_with(".part")) << "stray " << entry.path();
    const std::string folder = entry.path().parent_path().string();
    const std::string kind = entry.path().parent_path().parent_path().filename().string();
    if (kind == "items" || kind == "thumbs" || kind == "favorites") {
      EXPECT_TRUE(named[folder].count(name)) << entry.path() << " is named by no row";
    }
    // The start settled every operation the kill interrupted.
    EXPECT_NE(entry.path().parent_path().filename(), "journal") << "unsettled " << entry.path();
  }
}

// The files of the picture folders, by their paths inside `kelmora`.
std::set<std::string> pictureFiles(const fs::path& kelmora) {
  std::set<std::string> out;
  for (const char* name : {"items", "thumbs", "favorites", "images"}) {
    if (!fs::exists(kelmora / name)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(kelmora / name))
      if (entry.is_regular_file()) out.insert(fs::relative(entry.path(), kelmora).string());
  }
  return out;
}

// Journeys that start from the same wardrobe: an account "mia" with one piece, made once.
class Crash : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    _base = new TempDir;
    const DriverRun setup = runDriver(*_base / "docs", "setup");
    ASSERT_EQ(setup.status, 0) << setup.err;
  }
  static void TearDownTestSuite() {
    delete _base;
    _base = nullptr;
  }

  // A copy of the wardrobe in a folder of its own.
  fs::path freshDocs(TempDir& dir) {
    const fs::path docs = dir / "docs";
    fs::copy(*_base / "docs", docs, fs::copy_options::recursive);
    return docs;
  }

  // Kills `journey` at `killAt`, starts again and checks. `mustDie`: the kill point lies on
  // the journey's way (a named step), so the driver must not end by itself.
  // `wardrobe`, when given, is the documents folder the journey starts from instead of the
  // common one.
  void killAndRestart(const std::string& journey, const std::string& killAt, bool mustDie,
                      const fs::path& wardrobe = {}) {
    SCOPED_TRACE(journey + " killed at " + killAt);
    TempDir dir;
    fs::path docs = dir / "docs";
    if (wardrobe.empty())
      docs = freshDocs(dir);
    else
      fs::copy(wardrobe, docs, fs::copy_options::recursive);
    const DriverRun killed = runDriver(docs, journey, killAt);
    if (mustDie) {
      ASSERT_TRUE(killed.killed) << "never reached; status " << killed.status << " " << killed.err;
    } else {
      ASSERT_TRUE(killed.killed || killed.status == 0) << killed.err;
    }
    const fs::path kelmora = docs / ".kelmora";
    const Snapshot before = snapshot(kelmora);
    const DriverRun restart = runDriver(docs, "start");
    ASSERT_EQ(restart.status, 0) << restart.err;
    EXPECT_EQ(restart.value("screen"), 0) << "the start screen is reached";
    expectNothingLost(kelmora, before);
    if (journey != "delete") {
      bool shirt = false;
      for (const std::string& row : before.items) shirt |= split(row)[3] == "Linen shirt";
      EXPECT_TRUE(shirt) << "the piece saved before the journey is there";
    }
    ++kills;
  }

  // The frames a journey runs, uninterrupted (and that it runs whole).
  int framesOf(const std::string& journey) {
    TempDir dir;
    const DriverRun whole = runDriver(freshDocs(dir), journey);
    EXPECT_EQ(whole.status, 0) << whole.err;
    return whole.value("frames");
  }

  // `count` kills on random frames of the journey, from the login to its end.
  void randomKills(const std::string& journey, int count) {
    const int frames = framesOf(journey);
    ASSERT_GT(frames, 200);
    const char* seedText = std::getenv("KELMORA_CRASH_SEED");
    std::mt19937 random(seedText ? std::strtoul(seedText, nullptr, 10) : 17u);
    // The start takes its first 170 frames; the rest is the journey.
    std::uniform_int_distribution<int> frame(170, frames - 5);
    for (int i = 0; i < count && !HasFatalFailure(); ++i)
      killAndRestart(journey, "frame:" + std::to_string(frame(random)), /*mustDie=*/true);
  }

  // The wardrobe of `docs` (a copy of the common one with an outfit and a profile photo
  // added) through one start under `fault`, killed at `killAt` when it is not empty; then the
  // folders are brought back, the app starts again, and nothing is lost or changed. `frames`,
  // when given, hears the frames the faulty run ran.
  void faultAndRestart(const fs::path& wardrobe, const std::string& fault,
                       const std::string& killAt, int* frames = nullptr) {
    SCOPED_TRACE(fault + (killAt.empty() ? " whole" : " killed at " + killAt));
    TempDir dir;
    const fs::path docs = dir / "docs";
    fs::copy(wardrobe, docs, fs::copy_options::recursive);
    const fs::path kelmora = docs / ".kelmora";
    const Snapshot before = snapshot(kelmora);
    const std::set<std::string> files = pictureFiles(kelmora);
    const DriverRun faulty = runDriver(docs, fault, killAt);
    if (killAt.empty())
      ASSERT_EQ(faulty.status, 0) << faulty.err;
    else
      ASSERT_TRUE(faulty.killed || faulty.status == 0) << faulty.err;
    if (frames) *frames = faulty.value("frames");
    const DriverRun restore = runDriver(docs, "restore");
    ASSERT_EQ(restore.status, 0) << restore.err;
    const DriverRun restart = runDriver(docs, "start");
    ASSERT_EQ(restart.status, 0) << restart.err;
    EXPECT_EQ(restart.value("screen"), 0) << "the start screen is reached";
    expectNothingLost(kelmora, before);
    EXPECT_EQ(pictureFiles(kelmora), files) << "a picture was removed or moved";
    if (!killAt.empty()) ++kills;
  }

  static int randomCount() {
    const char* text = std::getenv("KELMORA_CRASH_KILLS");
    return text ? std::atoi(text) : 3;
  }

  int kills = 0;
  static TempDir* _base;
};

TempDir* Crash::_base = nullptr;

// The two files of a piece (picture, thumbnail), each at every step of its write, and the row.
TEST_F(Crash, AddingAPieceAtEveryStep) {
  for (const char* file : {"1", "2"})
    for (const char* step : {"after-write", "after-fsync", "after-rename", "after-folder-sync"})
      killAndRestart("add", std::string(step) + ":" + file, true);
  for (const char* step : {"before-commit", "after-commit"}) killAndRestart("add", step, true);
}

// Pieces imported together: each is saved whole or not at all, wherever the kill falls in
// the series (the first piece's commit, and random frames of the import and its saves).
TEST_F(Crash, ImportingSeveralPiecesLeavesOnlyWholeOnes) {
  for (const char* step : {"before-commit", "after-commit"}) killAndRestart("import", step, true);
  randomKills("import", 4);
}

TEST_F(Crash, DeletingAPieceAtEveryStep) {
  for (const char* step : {"after-commit", "after-remove"}) killAndRestart("delete", step, true);
}

TEST_F(Crash, SavingAnOutfitAtEveryStep) {
  for (const char* step : {"after-write", "after-fsync", "after-rename", "after-folder-sync",
                           "before-commit", "after-commit"})
    killAndRestart("favourite", step, true);
}

// An outfit with its recipe: the outfit's picture, the recipe's photo and the edited layer,
// each at every step of its write, and the row with its layer rows.
TEST_F(Crash, SavingAnOutfitWithItsRecipeAtEveryStep) {
  for (const char* file : {"1", "2", "3"})
    for (const char* step : {"after-write", "after-fsync", "after-rename", "after-folder-sync"})
      killAndRestart("recipe", std::string(step) + ":" + file, true);
  for (const char* step : {"before-commit", "after-commit"}) killAndRestart("recipe", step, true);
}

// The outfit opened again and replaced: its new files, the row that then names them, and the
// old files' removal after it.
TEST_F(Crash, ReplacingAnOpenedOutfitAtEveryStep) {
  TempDir base;
  const fs::path wardrobe = freshDocs(base);
  const DriverRun saved = runDriver(wardrobe, "recipe");
  ASSERT_EQ(saved.status, 0) << saved.err;
  for (const char* step : {"after-write:1", "after-rename:2", "after-folder-sync:3",
                           "before-commit", "after-replace", "after-commit"})
    killAndRestart("replace", step, true, wardrobe);
  const DriverRun whole = runDriver(wardrobe, "replace");
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(snapshot(wardrobe / ".kelmora").favorites.size(), 1u);
}

TEST_F(Crash, SettingTheProfilePhotoAtEveryStep) {
  for (const char* step : {"after-write", "after-fsync", "after-rename", "after-folder-sync",
                           "before-commit", "after-commit"})
    killAndRestart("photo", step, true);
}

TEST_F(Crash, PictureFoldersMovedAwayOrUnreadableBetweenStarts) {
  TempDir base;
  const fs::path wardrobe = freshDocs(base);
  for (const char* journey : {"favourite", "photo"}) {
    const DriverRun run = runDriver(wardrobe, journey);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  ASSERT_EQ(snapshot(wardrobe / ".kelmora").favorites.size(), 1u);
  const char* seedText = std::getenv("KELMORA_CRASH_SEED");
  std::mt19937 random(seedText ? std::strtoul(seedText, nullptr, 10) : 17u);
  for (const char* fault : {"moved", "unreadable"}) {
    int frames = 0;
    faultAndRestart(wardrobe, fault, "", &frames);
    if (HasFatalFailure()) return;
    ASSERT_GT(frames, 100);
    // From the first frames of the start, recovery included, to the grid's pictures.
    std::uniform_int_distribution<int> frame(5, frames - 5);
    for (int i = 0; i < randomCount() && !HasFatalFailure(); ++i)
      faultAndRestart(wardrobe, fault, "frame:" + std::to_string(frame(random)));
  }
  std::printf("[ crash    ] %d kills under folder faults, nothing lost\n", kills);
}

// The second run is started by the driver after Done on the form, while the piece is saved.
TEST_F(Crash, ASecondRunWhileAPieceIsSavedEndsWithThreeAndChangesNothing) {
  TempDir dir;
  const fs::path docs = freshDocs(dir);
  const DriverRun run = runDriver(docs, "second");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("another run holds them"), std::string::npos) << run.err;
  const fs::path kelmora = docs / ".kelmora";
  const Snapshot saved = snapshot(kelmora);
  EXPECT_EQ(saved.items.size(), 2u) << "the first run's piece is saved whole";
  const DriverRun restart = runDriver(docs, "start");
  ASSERT_EQ(restart.status, 0) << restart.err;
  expectNothingLost(kelmora, saved);
}

TEST_F(Crash, RandomMomentsOfEveryJourney) {
  for (const char* journey : {"add", "delete", "favourite", "recipe", "photo"}) {
    randomKills(journey, randomCount());
    if (HasFatalFailure()) return;
  }
  std::printf("[ crash    ] %d kills, nothing lost\n", kills);
}

}  // namespace

#endif
