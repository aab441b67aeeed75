#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/WardrobeBackup.h"
#include "app/mobile/ui/UIButton.h"
#include "app/model/BackupReader.h"
#include "app/model/BackupWriter.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/Notice.h"
#include "app/screens/SettingsScreen.h"
#include "platform/Log.h"
#include "platform/headless/Script.h"
#include "platform/time/FrameClock.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

// 2027-01-03 10:30 UTC.
constexpr std::time_t kNow = 1798972200;

// A user with one piece, on the settings screen.
struct BackupFlow : ::testing::Test {
  AppHarness app{640, 960};
  testing_support::Journey go{app};
  fs::path out;

  void SetUp() override {
    platform::log::setEcho(false);
    app.wallTime = kNow;
    app.startUp();
    go.registerAccount("mia", "pw");
    go.tap("Tops");
    go.settle();
    go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
    go.tap("itemButton");
    go.settle();
    go.tap("settings");
    go.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
    out = app.docs.path() / "backups";
    fs::create_directories(out);
  }

  SettingsScreen& settings() { return *app.main->settingsScreen; }
  // Plays script lines on the app's host, as `kelmora --script` would.
  void play(const std::string& lines) {
    const platform::Script script = platform::Script::parse(lines);
    ASSERT_TRUE(script.ok()) << script.error()->message();
    const auto failed = script.run(app.host);
    EXPECT_FALSE(failed) << failed->message();
  }
  // Frames until the archive has been written, or a bound.
  void letTheBackupEnd() {
    for (int i = 0; i < 200 && settings().backup->writing(); ++i) app.advance(16);
    ASSERT_FALSE(settings().backup->writing());
  }
};

// The archive chosen in the save dialog holds the piece: the manifest lists its picture and
// thumbnail with their checksums, and the user is told the file's name. A dialog closed
// without a name writes nothing and says nothing.
TEST_F(BackupFlow, TheWardrobeIsBackedUpThroughTheSaveDialog) {
  ASSERT_TRUE(settings().backupButton->takesTouches());
  EXPECT_EQ(settings().backupButton->alpha(), 1);

  play("tap @backupButton\nsave cancel\n");
  const platform::SaveRequest& asked = app.host.saves().lastRequest();
  EXPECT_EQ(asked.suggestedName,
            "kelmora-backup-" + CalendarDate::localDateOf(kNow).iso() + ".zip");
  EXPECT_EQ(asked.filter.mimeTypes, (std::vector<std::string>{"application/zip"}));
  EXPECT_FALSE(settings().backup->writing());
  EXPECT_FALSE(settings().backupOverlay->showing());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(app.main->notice->text().empty()) << app.main->notice->text();

  const fs::path file = out / "wardrobe.zip";
  play("tap @backupButton\nsave " + file.string() + "\n");
  letTheBackupEnd();
  EXPECT_FALSE(settings().backupOverlay->showing());
  EXPECT_EQ(app.main->notice->text(), "Wardrobe backed up to wardrobe.zip.");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
      << "no temporary left beside it";

  backup::ReadOutcome outcome;
  const std::unique_ptr<backup::Archive> archive = backup::Archive::open(file, outcome);
  ASSERT_TRUE(archive) << outcome.message;
  const backup::Wardrobe& wardrobe = archive->wardrobe();
  EXPECT_EQ(wardrobe.account.userName, "mia");
  ASSERT_EQ(wardrobe.pieces.size(), 1u);
  const backup::Piece& piece = wardrobe.pieces[0];
  EXPECT_EQ(piece.item.name, "Linen shirt");
  for (const std::string& entry : {piece.picture, piece.thumbnail}) {
    SCOPED_TRACE(entry);
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(archive->sha256(entry).size(), 64u) << "the manifest lists it";
    EXPECT_GT(archive->size(entry), 0u);
  }
  EXPECT_EQ(piece.picture, backup::pieceEntry("items", piece.item.image));
  EXPECT_EQ(
      archive->read(piece.picture)->size(),
      fs::file_size(app.docs.path() / ".kelmora" / "items" / app.main->userID / piece.item.image));
}

// Cancel on the overlay ends the writing and leaves no file, not even a temporary one; the
// user is told, and the screen is usable again. The screen's own job (the model's reading and
// the real writer) runs behind a gate that holds it until the cancel is heard, so that the
// tap always comes before the archive's first byte.
TEST_F(BackupFlow, CancelLeavesNoFile) {
  Main& main = *app.main;
  settings().backup = std::make_unique<WardrobeBackup>(
      main.environment().saveDialog, main.appStage().clock(), settings().backupOverlay,
      [&main](const fs::path& file) -> WardrobeBackup::Job {
        WardrobeBackup::Job job = main.model->backupJob(file);
        if (!job) return {};
        return [job](const backup::Progress& progress) {
          // Bounded, so that a cancel that is never heard ends in a written file, not a hang.
          for (long spins = 0; spins < 20'000'000 && progress(0, 1); ++spins)
            std::this_thread::yield();
          return job(progress);
        };
      },
      [&main](const std::string& text) { main.model->tell(text); },
      [] { return std::string("2027-01-03"); });

  const fs::path file = out / "wardrobe.zip";
  play("tap @backupButton\n");
  ASSERT_TRUE(settings().backup->waiting());
  // The frame that delivers the answer starts the writing; it must not wait for the gate.
  platform::FrameClock& clock = main.appStage().clock();
  clock.setWaitsForBackgroundWork(false);
  app.host.saves().choose(file);
  app.advance(platform::FrameClock::kFrameMs);
  ASSERT_TRUE(settings().backup->writing());
  ASSERT_TRUE(settings().backupOverlay->showing());
  EXPECT_EQ(settings().backupOverlay->captionField()->text(), "Backing up wardrobe");
  EXPECT_EQ(settings().backupOverlay->percentText(), "0%");
  ASSERT_TRUE(app.host.tap("backupCancel"));
  clock.setWaitsForBackgroundWork(true);
  letTheBackupEnd();
  EXPECT_FALSE(settings().backupOverlay->showing());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(main.notice->text(), "Backup cancelled.");
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
}

// A place that cannot be written, and a dialog that fails, are told in one line each and
// leave nothing.
TEST_F(BackupFlow, AFailureIsToldAndLeavesNothing) {
  play("tap @backupButton\nsave " + (out / "missing" / "wardrobe.zip").string() + "\n");
  letTheBackupEnd();
  EXPECT_FALSE(settings().backupOverlay->showing());
  EXPECT_EQ(app.main->notice->text(), backup::kBackupNotWritten);
  EXPECT_FALSE(fs::exists(out / "missing"));

  go.tap("backupButton");
  ASSERT_TRUE(settings().backup->waiting());
  app.host.saves().fail("the desktop portal is not available");
  app.advance(2 * platform::FrameClock::kFrameMs);
  EXPECT_FALSE(settings().backup->waiting());
  EXPECT_FALSE(settings().backup->writing());
  EXPECT_EQ(app.main->notice->text(), "Not backed up: the desktop portal is not available.");
  EXPECT_TRUE(fs::is_empty(out));
}

// Without a save dialog on the device the backup's row is dimmed and takes no touches.
TEST(BackupButton, IsUnavailableWithoutASaveDialog) {
  platform::log::setEcho(false);
  AppHarness::Devices devices;
  devices.saveDialog = false;
  AppHarness app(640, 960, devices);
  testing_support::Journey go{app};
  app.startUp();
  go.registerAccount("mia", "pw");
  go.tap("settings");
  go.settle();
  const std::shared_ptr<UIButton>& button = app.main->settingsScreen->backupButton;
  EXPECT_FALSE(button->takesTouches());
  EXPECT_LT(button->alpha(), 0.5);
  EXPECT_FALSE(app.host.findTouchable("backupButton"));
  EXPECT_EQ(app.host.saves().requestCount(), 0);
  platform::log::setEcho(true);
}

}  // namespace
