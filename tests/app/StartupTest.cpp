/*
 * Checks the app from construction to its first screen, then how it answers hardware keys and exit
 * requests. Each test builds its own AppHarness and moves time on with advance or startUp. The
 * navigator and the working database do not exist before the second tick, so a test can prepare
 * folders and files between the constructor and startUp. Results are read from app.main and its
 * model, from static functions of Navigator and Model, from the log and from files below the
 * harness's docs folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/model/Migrations.h"
#include "app/popup/Notice.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/HelpScreen.h"
#include "app/screens/MainMenu.h"
#include "app/screens/StartScreen.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

std::filesystem::path workingDb(const AppHarness& app) {
  return app.docs.path() / ".kelmora" / "kelmora.db";
}

}  // namespace

TEST(Startup, NothingIsBuiltBeforeTheSecondTick) {
  AppHarness app(640, 960);
  ASSERT_NE(app.main->splash(), nullptr);
  EXPECT_EQ(app.main->getChildAt(0), app.main->splash());
  app.advance(1000);  // the first tick has no effect
  EXPECT_EQ(app.main->navigator, nullptr);
  EXPECT_FALSE(std::filesystem::exists(workingDb(app)));
  // 1000 + 990 = 1990 ms is still short of the second tick at 2000; the next 20 ms cross it, which
  // pins the moment closely.
  app.advance(990);
  EXPECT_EQ(app.main->navigator, nullptr);
  app.advance(20);
  ASSERT_NE(app.main->navigator, nullptr);
  EXPECT_TRUE(app.main->model->started());
  EXPECT_EQ(Model::viewWidth(), 640);
  EXPECT_EQ(Model::viewHeight(), 960);
  EXPECT_EQ(app.main->model->device(), "IPHONE_4");
  EXPECT_DOUBLE_EQ(Model::getscreenFactor(), 1);
}

TEST(Startup, SplashSizeFollowsTheStageWidth) {
  // The sides fit w - 128000 / w: 640 - 200 = 440, 480 - 266.67 = 213.33 and 1080 - 118.52 =
  // 961.48. The margin shrinks as the stage widens, so plain scaling by the width would fail.
  const std::pair<int, double> cases[] = {{640, 440}, {480, 213.33333333}, {1080, 961.48148148}};
  for (auto [w, side] : cases) {
    AppHarness app(w, 1200);
    const auto& splash = app.main->splash();
    EXPECT_NEAR(splash->width(), side, 1e-6) << w;
    EXPECT_NEAR(splash->height(), side, 1e-6) << w;
    EXPECT_NEAR(splash->x() + side / 2, w / 2.0, 1e-6) << w;
    EXPECT_NEAR(splash->y() + side / 2, 600, 1e-6) << w;
  }
}

TEST(Startup, ProfileUsesTheStageOnTheDesktopAndTheScreenOnAPhone) {
  {
    AppHarness desktop(500, 700);
    desktop.startUp();
    EXPECT_EQ(desktop.main->model->device(), "ANDROID_5");
    // 500 / 640 = 0.78125: the factor is the width relative to 640, so a stage 640 wide gives 1.
    EXPECT_DOUBLE_EQ(Model::getscreenFactor(), 0.78125);
    EXPECT_TRUE(Model::getDefault());
  }
  {
    // A phone in landscape reporting its screen; the stage is what the app draws on.
    AppHarness phone(720, 1200, AppHarness::buildInstallDir(), "AND 4.4", 1280, 720);
    phone.startUp();
    EXPECT_TRUE(Model::isAndroid());
    EXPECT_EQ(phone.main->model->device(), "ANDROID_3");
    // 720 / 640 = 1.125; using the landscape screen's width of 1280 would give 2 instead.
    EXPECT_DOUBLE_EQ(Model::getscreenFactor(), 1.125);
    EXPECT_FALSE(Model::getDefault());
    EXPECT_EQ(Model::viewHeight(), 1200);
  }
}

TEST(Startup, TemplateIsCopiedOnlyWhenTheWorkingCopyIsMissing) {
  AppHarness app(640, 960);
  app.startUp();
  const auto templ = AppHarness::buildInstallDir() / "assets" / "assets.db";
  ASSERT_TRUE(std::filesystem::exists(workingDb(app)));
  // The copy holds the template's rows, brought to the newest schema version.
  EXPECT_EQ(Migrations::version(templ), 0);
  EXPECT_EQ(Migrations::version(workingDb(app)), Migrations::kVersion);
  // Rows are compared, not bytes, because bringing the copy to the newest version changes the file
  // while these tables must keep their content.
  for (const char* table : {"Categories", "Type", "Occasion", "Season"}) {
    const std::string sql = std::string("SELECT * FROM ") + table;
    EXPECT_EQ(platform::db::Database(workingDb(app)).run(sql).rows,
              platform::db::Database(templ).run(sql).rows)
        << table;
  }

  // An existing working copy is never replaced, whatever it holds.
  TempDir docs;
  std::filesystem::create_directories(docs.path() / ".kelmora");
  writeFile(docs.path() / ".kelmora" / "kelmora.db", "the user's wardrobe");
  AppHarness again(640, 960);
  // The prepared folder must be in place before startUp, since the app looks for its database
  // during startup and not in the constructor.
  std::filesystem::remove_all(again.docs.path());
  std::filesystem::copy(docs.path(), again.docs.path(), std::filesystem::copy_options::recursive);
  again.startUp();
  // The content is plain text, not a database, so an equal read also shows that the schema update
  // left it alone.
  EXPECT_EQ(readFile(workingDb(again)), "the user's wardrobe");
}

// The working copy is private and writable whatever the template's mode and the umask: a
// read-only template (an installed file) and umask 022 still give a 0600 database in a 0700
// folder, which takes a registration. A link planted where the copy used to be made is not
// followed.
TEST(Startup, TheWorkingDatabaseIsPrivateAndWritableWhateverTheTemplatesModeAndTheUmask) {
  namespace fs = std::filesystem;
  // A separate install folder, because the template's mode is changed below and buildInstallDir()
  // also serves other tests.
  TempDir install;
  TempDir elsewhere;
  fs::create_directories(install.path() / "assets");
  const fs::path templ = install.path() / "assets" / "assets.db";
  fs::copy_file(AppHarness::buildInstallDir() / "assets" / "assets.db", templ);
  fs::permissions(templ, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The umask belongs to the whole process, so the old value is kept and put back right after
  // startUp, before a failing ASSERT could leave the test early. Under 022 a file created as 0666
  // comes out as 0644, readable by others.
  const mode_t previous = ::umask(022);
  AppHarness app(640, 960, install.path());
  fs::create_directories(app.docs.path() / ".kelmora");
  fs::permissions(app.docs.path() / ".kelmora", fs::perms::owner_all);
  const fs::path planted = elsewhere.path() / "target";
  writeFile(planted, "not to be touched");
  // The suffix is added to the string because joining it with / would name a child of kelmora.db.
  // If startup wrote through this link, its bytes would land in the planted file.
  fs::create_symlink(planted, workingDb(app).string() + ".part");
  app.startUp();
  ::umask(previous);

  // symlink_status looks at the entry itself, so a link left in the database's place fails the
  // next check instead of passing as its target.
  const fs::file_status status = fs::symlink_status(workingDb(app));
  ASSERT_TRUE(fs::is_regular_file(status));
  EXPECT_EQ(status.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(workingDb(app).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_EQ(readFile(planted), "not to be touched");
  app.main->model->registerUser("ann", "pw");
  EXPECT_EQ(app.main->userID, "1");
  EXPECT_EQ(app.main->notice->text(), "");
}

TEST(Startup, MissingTemplateIsLoggedAndStartupGoesOn) {
  TempDir emptyInstall;
  // Lines left by earlier tests in the same process could otherwise satisfy the contains checks.
  platform::log::clear();
  AppHarness app(640, 960, emptyInstall.path());
  app.startUp();
  EXPECT_TRUE(platform::log::contains("DB Not Found"));
  EXPECT_TRUE(platform::log::contains("File Error"));
  EXPECT_FALSE(std::filesystem::exists(workingDb(app)));
  EXPECT_TRUE(app.main->model->started());
  EXPECT_EQ(Navigator::activScreen(), 0);
}

TEST(Startup, ScreensAndPopupsAreStackedAndRegisteredInOrder) {
  AppHarness app(640, 960);
  app.startUp();
  std::vector<std::string> names;
  for (const auto& c : app.main->children()) names.push_back(c->name());
  // For the screens that tests open by number, the Navigator's number is the index here less one:
  // MainMenu 1, Tryon 2, AboutScreen 7.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "splash",       "StartScreen",     "MainMenu",       "Tryon",
                       "NewItem",      "FavoriteDisplay", "Profile",        "SettingsScreen",
                       "AboutScreen",  "HelpScreen",      "CalendarScreen", "StatsScreen",
                       "EditPiece",    "WornPopup",       "ImageChoose",    "FilterAdd",
                       "FilterChange", "NewItemPopup",    "DeletePopup",    "DeleteLayerPopup",
                       "SaveFavPopup", "SocialScreen",    "LoginPopup",     "notice"}));
  EXPECT_EQ(app.main->tools->parent(), app.main->tryon.get());
  EXPECT_EQ(app.main->tools->name(), "Tools");
  // Index 10 is CalendarScreen, so the loop covers it and what is stacked above it, up to the
  // notice at 23.
  for (int i = 10; i < app.main->numChildren(); ++i)
    EXPECT_FALSE(app.main->getChildAt(i)->visible()) << app.main->getChildAt(i)->name();
}

TEST(Startup, StartScreenSlidesInAndTheOthersStayParked) {
  AppHarness app(720, 1280);
  app.startUp();
  EXPECT_EQ(Navigator::activScreen(), 0);
  EXPECT_EQ(Navigator::screenHistory(), std::vector<int>{0});
  EXPECT_TRUE(app.main->startScreen->visible());
  EXPECT_DOUBLE_EQ(app.main->startScreen->x(), 0);
  EXPECT_DOUBLE_EQ(app.main->startScreen->y(), 0);
  const std::vector<platform::DisplayObjectPtr> others{
      platform::DisplayObjectPtr(app.main->mainMenu), platform::DisplayObjectPtr(app.main->tryon),
      platform::DisplayObjectPtr(app.main->addNewItem),
      platform::DisplayObjectPtr(app.main->helpScreen)};
  for (const platform::DisplayObjectPtr& s : others) {
    EXPECT_FALSE(s->visible()) << s->name();
    EXPECT_DOUBLE_EQ(s->y(), 1280 + 1000) << s->name();
  }
}

TEST(Startup, StartAppRunsOnce) {
  AppHarness app(640, 960);
  app.startUp();
  const auto history = Navigator::screenHistory();
  // A second run would show up as a further history entry; the extra second gives a delayed one
  // time to appear.
  app.main->model->startApp();
  app.advance(1000);
  EXPECT_EQ(Navigator::screenHistory(), history);
}

TEST(Startup, HardwareKeys) {
  AppHarness app(640, 960);
  app.startUp();
  // Cleared after startup so that the log can be compared as a whole below; two lines in total
  // also show that Back logged nothing.
  platform::log::clear();
  platform::Stage& stage = app.host.stage();
  const double x = app.main->startScreen->x();
  EXPECT_FALSE(stage.keyDown(platform::Key::Back));  // cancelled: it never leaves the app
  app.advance(1000);
  EXPECT_EQ(Navigator::activScreen(), 0);
  EXPECT_DOUBLE_EQ(app.main->startScreen->x(), x);
  EXPECT_TRUE(stage.keyDown(platform::Key::Menu));
  EXPECT_TRUE(stage.keyDown(platform::Key::Search));
  EXPECT_EQ(platform::log::lines(),
            (std::vector<std::string>{"Menu key is pressed.", "Search key is pressed."}));
}

TEST(Startup, ExitRequestQuitsOnTheDesktopAndIsRefusedOnAPhone) {
  {
    AppHarness desktop(640, 960);
    desktop.startUp();
    EXPECT_TRUE(desktop.host.stage().requestExit());
  }
  {
    // The stage is the same as in the desktop case and the system string differs, so the refusal
    // comes from the platform.
    AppHarness phone(640, 960, AppHarness::buildInstallDir(), "IOS 7");
    phone.startUp();
    EXPECT_FALSE(phone.host.stage().requestExit());
  }
}

TEST(Startup, DesktopExitWaitsForAPictureBeingWritten) {
  AppHarness app(640, 960);
  app.startUp();
  Model& model = *app.main->model;
  // Writes are counted, so two begins need two ends before the refused exit is carried out.
  model.beginPictureWrite();
  model.beginPictureWrite();
  EXPECT_FALSE(app.host.stage().requestExit());  // a file is being written: not now
  model.endPictureWrite();
  EXPECT_EQ(app.quitRequests, 0);  // one file still going
  model.endPictureWrite();
  EXPECT_EQ(app.quitRequests, 1);  // the last one done: the app quits as asked
  model.endPictureWrite();         // an unmatched end changes nothing
  EXPECT_EQ(app.quitRequests, 1);
  EXPECT_TRUE(app.host.stage().requestExit());

  // Without an exit request, finishing a write does not quit.
  model.beginPictureWrite();
  model.endPictureWrite();
  // Still 1: the refused request was used up by its one quit, and the granted one left nothing
  // pending for this write to trigger.
  EXPECT_EQ(app.quitRequests, 1);
}
