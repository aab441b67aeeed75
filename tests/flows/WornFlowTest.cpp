#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/popup/Notice.h"
#include "app/popup/WornPopup.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

// 2027-01-03 10:30 UTC.
constexpr std::time_t kNow = 1798972200;

// Two pieces of the first category and an outfit, the user on the home screen, the wall clock
// at kNow.
struct WornFlow : ::testing::Test {
  AppHarness app{640, 960};
  testing_support::Journey journey{app};
  CalendarDate today;

  void SetUp() override {
    platform::log::setEcho(false);
    app.wallTime = kNow;
    today = CalendarDate::localDateOf(kNow);
    app.startUp();
    journey.registerAccount("mia", "pw");
    const std::string user = app.main->userID;
    const fs::path kelmora = app.docs.path() / ".kelmora";
    fs::create_directories(kelmora / "thumbs" / user);
    fs::create_directories(kelmora / "items" / user);
    fs::create_directories(kelmora / "favorites" / user);
    for (const char* image : {"shirt.png", "tee.png"}) {
      writePng(kelmora / "thumbs" / user / image);
      writePng(kelmora / "items" / user / image);
    }
    writePng(kelmora / "favorites" / user / "Monday_0.jpg");
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
        "('Linen shirt', 1, 2, 1, 1, 'shirt.png', ?), ('Striped tee', 1, 1, 2, 2, 'tee.png', ?)",
        {{"", user}, {"", user}});
    sql("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES ('Monday', "
        "'Monday_0.jpg', '0', ?)",
        {{"", user}});
    app.main->model->loadNewFavorites();
    app.advance(200);
  }
  void TearDown() override { platform::log::setEcho(true); }

  static void writePng(const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 80);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.7);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& params = {}) {
    const platform::db::Result r =
        platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db").run(statement, params);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  // The records, one line each: "date piece N" or "date outfit N".
  std::vector<std::string> records() {
    std::vector<std::string> out;
    for (const platform::db::Row& r :
         sql("SELECT WornOn, FavId, ItemId FROM Wear ORDER BY WornOn, WearId"))
      out.push_back(r.at("WornOn") + (r.at("FavId").empty() ? " piece " + r.at("ItemId")
                                                            : " outfit " + r.at("FavId")));
    return out;
  }
  std::string day(int offset) const { return today.plusDays(offset).iso(); }
  WornPopup& popup() { return *app.main->wornPopup; }
};

}  // namespace

// The date popup: today at first, the day before and the one before it in one and two taps,
// never a day after today; Done records the date shown, Cancel nothing.
TEST_F(WornFlow, APieceOfTheSheetIsRecordedOnTheDayChosenAndOnceADay) {
  journey.tap("Tops");
  journey.settle();
  app.advance(200);
  journey.tap("item_1");
  journey.tap("wornButton");
  ASSERT_TRUE(popup().isOpen());
  EXPECT_EQ(popup().dateText(), WornPopup::kToday);
  EXPECT_FALSE(app.host.tap("wornNext")) << "no day after today";
  journey.tap("wornPrev");
  EXPECT_EQ(popup().dateText(), WornPopup::kYesterday);
  journey.tap("wornPrev");
  EXPECT_EQ(popup().date(), today.plusDays(-2));
  EXPECT_EQ(popup().dateText(), WornPopup::words(today.plusDays(-2), today));
  journey.tap("wornNext");
  EXPECT_EQ(popup().dateText(), WornPopup::kYesterday);
  journey.tap("wornDone");
  EXPECT_FALSE(popup().isOpen());
  EXPECT_EQ(records(), (std::vector<std::string>{day(-1) + " piece 1"}));

  // Today, twice: one record. Cancel records nothing.
  for (int i = 0; i < 2; ++i) {
    journey.tap("wornButton");
    journey.tap("wornDone");
  }
  journey.tap("wornButton");
  journey.tap("wornPrev");
  journey.tap("wornCancel");
  EXPECT_FALSE(popup().isOpen());
  EXPECT_EQ(records(), (std::vector<std::string>{day(-1) + " piece 1", day(0) + " piece 1"}));
}

// The outfit on view in the favourite viewer is recorded as the outfit (it keeps no recipe
// of pieces yet); the try-on screen records the pieces on its canvas, and says so when there
// are none.
TEST_F(WornFlow, TheViewerRecordsTheOutfitAndTheTryOnScreenThePiecesOnItsCanvas) {
  // An empty canvas has nothing to record.
  app.main->navigator->goForvardScreen(ScreenIndex::Tryon);
  journey.settle();
  journey.tap("wornButton");
  EXPECT_FALSE(popup().isOpen());
  EXPECT_EQ(app.main->notice->text(), Tryon::kNothingWorn);
  journey.tap("itemTryonButton");
  journey.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);

  journey.tap("Tops");
  journey.settle();
  app.advance(200);
  journey.tap("item_2");
  journey.tap("tryonButton");
  journey.settle();
  app.advance(500);
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  ASSERT_EQ(app.main->tryon->layers().size(), 1u);
  journey.tap("wornButton");
  journey.tap("wornPrev");
  journey.tap("wornDone");
  EXPECT_EQ(records(), (std::vector<std::string>{day(-1) + " piece 2"}));
  journey.tap("itemTryonButton");
  journey.settle();
  journey.tap("itemButton");
  journey.settle();

  for (int drags = 0; drags < 3 && !app.host.findTouchable("Monday"); ++drags) {
    app.host.drag(250, 800, 250, 300, 300);
    app.advance(3000);
  }
  journey.tap("Monday");
  journey.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  journey.tap("wornButton");
  journey.tap("wornDone");
  EXPECT_EQ(records(), (std::vector<std::string>{day(-1) + " piece 2", day(0) + " outfit 1"}));
}

// How a date reads in the popup beside today.
TEST(WornPopupWords, TodayYesterdayThenTheWeekdayAndTheYearWhenItIsAnother) {
  const CalendarDate today{2027, 1, 3};
  EXPECT_EQ(WornPopup::words(today, today), "Today");
  EXPECT_EQ(WornPopup::words({2027, 1, 2}, today), "Yesterday");
  EXPECT_EQ(WornPopup::words({2027, 1, 1}, today), "Friday 1 January");
  EXPECT_EQ(WornPopup::words({2026, 12, 31}, today), "Thursday 31 December 2026");
}
