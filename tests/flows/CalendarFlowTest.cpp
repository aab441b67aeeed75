#include <cairo.h>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/DiaryExporter.h"
#include "app/apputils/Navigator.h"
#include "app/mobile/ui/UIButton.h"
#include "app/popup/Notice.h"
#include "app/screens/CalendarScreen.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/StatsScreen.h"
#include "platform/Log.h"
#include "platform/headless/Script.h"
#include "platform/io/Database.h"
#include "platform/time/FrameClock.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

// 2027-01-03 10:30 UTC, a Sunday.
constexpr std::time_t kNow = 1798972200;

// Two pieces and an outfit, worn on three days over two months, and the user on the home
// screen with the wall clock at kNow.
struct CalendarFlow : ::testing::Test {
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
    fs::create_directories(kelmora / "favorites" / user);
    for (const char* image : {"shirt.png", "tee.png"}) writePng(kelmora / "thumbs" / user / image);
    writePng(kelmora / "favorites" / user / "Monday_0.jpg");
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
        "('Linen shirt', 1, 2, 1, 1, 'shirt.png', ?), ('Striped tee', 1, 1, 2, 2, 'tee.png', ?)",
        {{"", user}, {"", user}});
    sql("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES ('Monday', "
        "'Monday_0.jpg', '0', ?)",
        {{"", user}});
    app.main->model->loadNewFavorites();
    Model& model = *app.main->model;
    ASSERT_TRUE(model.markWorn(today, std::nullopt, {"1"}));
    ASSERT_TRUE(model.markWorn(today.plusDays(-2), std::nullopt, {"1", "2"}));
    ASSERT_TRUE(model.markWorn(today.plusDays(-4), std::string("1"), {}));
  }
  void TearDown() override { platform::log::setEcho(true); }

  static void writePng(const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 80);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.7, 0.3, 0.2);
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
  CalendarScreen& calendar() { return *app.main->calendarScreen; }
  void day(const CalendarDate& d) { journey.tap("day_" + d.iso()); }
  void letPicturesArrive() {
    for (int i = 0; i < 50 && calendar().pendingLoads() > 0; ++i) app.advance(16);
  }
  // Plays script lines on the app's host, as `kelmora --script` would.
  void play(const std::string& lines) {
    const platform::Script script = platform::Script::parse(lines);
    ASSERT_TRUE(script.ok()) << script.error()->message();
    const auto failed = script.run(app.host);
    EXPECT_FALSE(failed) << failed->message();
  }
};

// An event of an iCalendar file as libical reads it.
struct ReadEvent {
  std::string start, summary, description;
  bool allDay = false;
};

std::vector<ReadEvent> readCalendar(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ReadEvent> out;
  icalcomponent* calendar = icalparser_parse_string(text.str().c_str());
  EXPECT_NE(calendar, nullptr) << file;
  if (!calendar) return out;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    const icaltimetype start = icalcomponent_get_dtstart(e);
    const char* description = icalcomponent_get_description(e);
    out.push_back({icaltime_as_ical_string(start), icalcomponent_get_summary(e),
                   description ? description : "", start.is_date != 0});
  }
  icalcomponent_free(calendar);
  return out;
}

// A day as an iCalendar DATE value.
std::string icalDate(const CalendarDate& d) {
  std::string iso = d.iso();
  std::erase(iso, '-');
  return iso;
}

}  // namespace

// The month of today with today's record listed; each worn day has its pictures (the outfit
// alone on its day, up to two pieces on another); the month before through its arrow; a
// record removed from its day; the outfit opens in the viewer.
TEST_F(CalendarFlow, MonthsShowTheirWornDaysAndARecordCanBeRemoved) {
  journey.tap("calendarButton");
  ASSERT_TRUE(calendar().isOpen());
  EXPECT_EQ(calendar().monthTitle(), "January 2027");
  EXPECT_EQ(calendar().dayLines(), (std::vector<std::string>{"Linen shirt"}));
  letPicturesArrive();
  EXPECT_EQ(calendar().thumbnailsOf(today), 1u);
  EXPECT_EQ(calendar().thumbnailsOf(today.plusDays(-2)), 2u);
  EXPECT_EQ(calendar().thumbnailsOf(today.plusDays(-1)), 0u);
  day(today.plusDays(-2));
  EXPECT_EQ(calendar().dayLines(), (std::vector<std::string>{"Linen shirt", "Striped tee"}));
  day(today.plusDays(-1));
  EXPECT_TRUE(calendar().dayLines().empty());

  journey.tap("calPrev");
  EXPECT_EQ(calendar().monthTitle(), "December 2026");
  EXPECT_EQ(calendar().grid().days, 31);
  letPicturesArrive();
  EXPECT_EQ(calendar().thumbnailsOf(today.plusDays(-4)), 1u);
  day(today.plusDays(-4));
  ASSERT_EQ(calendar().dayLines().size(), 1u);
  EXPECT_EQ(calendar().dayLines()[0].rfind("Monday", 0), 0u);

  // The record goes from the database, the list and the cell.
  journey.tap("removeWorn");
  EXPECT_TRUE(calendar().dayLines().empty());
  EXPECT_EQ(calendar().thumbnailsOf(today.plusDays(-4)), 0u);
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM Wear WHERE FavId IS NOT NULL")[0].at("n"), "0");
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM Wear")[0].at("n"), "3");

  journey.tap("calNext");
  EXPECT_EQ(calendar().monthTitle(), "January 2027");
  app.main->model->markWorn(today, std::string("1"), {});
  calendar().showMonth(today);
  day(today);
  ASSERT_EQ(calendar().dayLines().size(), 2u);
  journey.tap("wornName");
  EXPECT_FALSE(calendar().isOpen());
  journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  EXPECT_EQ(app.main->favoriteDisplay->nameText(), "Monday");
}

// Weeks start on the locale's first weekday: January 2027 begins on a Friday, so it has five
// blank cells from Sunday and four from Monday.
TEST_F(CalendarFlow, TheGridStartsOnTheLocalesFirstWeekday) {
  struct Case {
    int firstWeekday;
    int leading;
  };
  for (const Case c : {Case{0, 5}, Case{1, 4}, Case{6, 6}}) {
    app.main->model->setFirstWeekday(c.firstWeekday);
    journey.tap("calendarButton");
    EXPECT_EQ(calendar().grid().leading, c.leading) << c.firstWeekday;
    EXPECT_EQ(calendar().grid().at(0, c.leading), (CalendarDate{2027, 1, 1}));
    journey.tap("calBack");
    EXPECT_FALSE(calendar().isOpen());
  }
}

// From the calendar to the statistics: each figure as the records give it, counted here from
// the rows themselves (the wears by SQL, the costs per wear by hand: 40.00 over two wears,
// 15.00 over one, a coat never worn).
TEST_F(CalendarFlow, TheStatisticsFollowTheRecords) {
  app.main->model->setPriceFormat({".", ",", "EUR", 2});
  sql("UPDATE Items SET Price = 4000, Currency = 'EUR' WHERE ItemId = 1");
  sql("UPDATE Items SET Price = 1500, Currency = 'EUR' WHERE ItemId = 2");
  sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId, Price, "
      "Currency) VALUES ('Coat', 4, 23, 1, 4, 'coat.png', ?, 9000, 'EUR')",
      {{"", app.main->userID}});
  journey.tap("calendarButton");
  journey.tap("statsButton");
  StatsScreen& stats = *app.main->statsScreen;
  ASSERT_TRUE(stats.isOpen());

  const std::string pieceWears =
      sql("SELECT COUNT(*) AS n FROM Wear WHERE ItemId IS NOT NULL")[0].at("n");
  const std::string outfitWears =
      sql("SELECT COUNT(*) AS n FROM Wear WHERE FavId IS NOT NULL")[0].at("n");
  const std::string days = sql("SELECT COUNT(DISTINCT WornOn) AS n FROM Wear")[0].at("n");
  const art::StatsPage& page = stats.page();
  ASSERT_EQ(page.tiles.size(), 4u);
  EXPECT_EQ(page.tiles[0].figure, "145.00 EUR");
  EXPECT_EQ(page.tiles[1].figure, pieceWears);
  EXPECT_EQ(page.tiles[2].figure, outfitWears);
  EXPECT_EQ(page.tiles[3].figure, days);
  EXPECT_EQ(page.mostWorn, (art::StatsPage::Bars{{"Linen shirt", 2}, {"Striped tee", 1}}));
  EXPECT_EQ(page.byCategory.at(0), (std::pair<std::string, int>{"Tops", 3}));
  EXPECT_EQ(page.bestValue, "Best value: Striped tee, 15.00 EUR a wear");
  EXPECT_EQ(page.worstValue, "Worst value: Coat, 90.00 EUR a wear");
  EXPECT_EQ(page.neverWorn, "1 never worn: Coat");
  EXPECT_EQ(page.notLately, "0 not worn in 90 days");

  journey.tap("statsBack");
  EXPECT_FALSE(stats.isOpen());
  EXPECT_TRUE(calendar().isOpen());
}

// The calendar's export through the save dialog, as a script plays it: a cancel writes
// nothing; the name chosen gets the whole diary (one all-day event a day, read back by
// libical) and the user is told its name; a place that cannot be written, and a dialog that
// fails, are told and leave nothing.
TEST_F(CalendarFlow, TheDiaryIsExportedThroughTheSaveDialog) {
  journey.tap("calendarButton");
  const std::shared_ptr<UIButton>& button = app.main->diaryExporter->button();
  ASSERT_TRUE(button->takesTouches());
  EXPECT_EQ(button->alpha(), 1);
  const fs::path out = app.docs.path() / "exports";
  fs::create_directories(out);

  play("tap @exportCalendar\nsave cancel\n");
  const platform::SaveRequest& asked = app.host.saves().lastRequest();
  EXPECT_EQ(asked.suggestedName, DiaryExporter::kSuggestedName);
  EXPECT_EQ(asked.suggestedName, "kelmora-diary.ics");
  EXPECT_EQ(asked.filter.mimeTypes, (std::vector<std::string>{"text/calendar"}));
  EXPECT_FALSE(app.host.saves().requestOpen());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(app.main->notice->text().empty()) << app.main->notice->text();
  EXPECT_TRUE(calendar().isOpen());

  const fs::path file = out / "kelmora-diary.ics";
  play("tap @exportCalendar\nsave " + file.string() + "\n");
  EXPECT_EQ(app.host.saves().requestCount(), 2);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(app.main->notice->text(), "Calendar exported to kelmora-diary.ics.");
  const std::vector<ReadEvent> events = readCalendar(file);
  ASSERT_EQ(events.size(), 3u);
  const std::vector<std::pair<CalendarDate, std::string>> expected = {
      {today.plusDays(-4), "Monday"},
      {today.plusDays(-2), "Linen shirt, Striped tee"},
      {today, "Linen shirt"}};
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(events[i].allDay);
    EXPECT_EQ(events[i].start, icalDate(expected[i].first));
    EXPECT_EQ(events[i].summary, expected[i].second);
  }
  EXPECT_EQ(events[1].description, "Linen shirt\nStriped tee");

  // A record removed on the calendar is gone from the next export, written over the first.
  day(today.plusDays(-2));
  journey.tap("removeWorn");
  ASSERT_EQ(calendar().dayLines().size(), 1u);
  const std::string left = calendar().dayLines()[0];
  play("tap @exportCalendar\nsave " + file.string() + "\n");
  const std::vector<ReadEvent> again = readCalendar(file);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1].summary, left);
  EXPECT_EQ(again[1].description, left);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
      << "no temporary left beside it";

  // A folder that is not there: Model says why, and nothing is made.
  play("tap @exportCalendar\nsave " + (out / "missing" / "diary.ics").string() + "\n");
  EXPECT_EQ(app.main->notice->text(), "Not exported: the file cannot be written.");
  EXPECT_FALSE(fs::exists(out / "missing"));

  // The dialog itself fails.
  journey.tap("exportCalendar");
  ASSERT_TRUE(app.main->diaryExporter->waiting());
  app.host.saves().fail("the desktop portal is not available");
  app.advance(2 * platform::FrameClock::kFrameMs);
  EXPECT_FALSE(app.main->diaryExporter->waiting());
  EXPECT_EQ(app.main->notice->text(), "Not exported: the desktop portal is not available.");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// A tap while the dialog is up asks nothing more; the calendar closed and the app gone with a
// request open leave its answer unheard, and a later answer waits for a request of its own.
TEST_F(CalendarFlow, OneExportAtATimeAndNoneAfterTheAppGoes) {
  journey.tap("calendarButton");
  journey.tap("exportCalendar");
  journey.tap("exportCalendar");
  EXPECT_EQ(app.host.saves().requestCount(), 1);
  ASSERT_TRUE(app.host.saves().requestOpen());
  app.host.stage().removeChild(app.main.get());
  app.main.reset();
  EXPECT_FALSE(app.host.saves().requestOpen()) << "the request went with the app";
  app.host.saves().choose(app.docs.path() / "late.ics");
  app.advance(100);
  EXPECT_EQ(app.host.saves().queuedAnswers(), 1u);
  EXPECT_FALSE(fs::exists(app.docs.path() / "late.ics"));
}

// Without a save dialog on the device the export shows as unavailable and takes no tap.
TEST(CalendarExportButton, IsUnavailableWithoutASaveDialog) {
  platform::log::setEcho(false);
  AppHarness::Devices devices;
  devices.saveDialog = false;
  AppHarness app(640, 960, devices);
  testing_support::Journey journey{app};
  app.startUp();
  journey.registerAccount("mia", "pw");
  journey.tap("calendarButton");
  const std::shared_ptr<UIButton>& button = app.main->diaryExporter->button();
  EXPECT_FALSE(button->takesTouches());
  EXPECT_LT(button->alpha(), 0.5);
  EXPECT_FALSE(app.host.findTouchable("exportCalendar"));
  EXPECT_EQ(app.host.saves().requestCount(), 0);
  platform::log::setEcho(true);
}
