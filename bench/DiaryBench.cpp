// The wear diary at 1080 x 1920, from the tap to the first frame drawn after it (the frame
// that shows what the tap opened; pictures that load on the workers come in later frames).
//
// The calendar: a month with a piece worn on each of its 31 days (goal < 50 ms), opened from
// the home screen's button, and one month change by the arrow. The statistics over 5,000
// pieces and three years of daily records, four pieces a day (goal < 100 ms).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/screens/CalendarScreen.h"
#include "app/screens/StatsScreen.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/Database.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1080, kH = 1920;
constexpr double kFrame = platform::FrameClock::kFrameMs;
// 2027-01-31 12:00 UTC: the calendar opens on January 2027.
constexpr std::time_t kNow = 1801656000;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The app logged in at 1080 x 1920 on a documents folder of its own, the wall clock at kNow.
struct App {
  App() {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = std::filesystem::temp_directory_path() /
           ("kelmora-diary-bench-" + std::to_string(std::random_device{}()));
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    env.camera = host.media().camera();
    env.photoLibrary = host.media().library();
    env.wallClock = [] { return kNow; };
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    main->model->registerUser("bench", "bench pass");
    host.advance(1500);
  }
  ~App() {
    main.reset();
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }
  bool sql(const std::string& statement) {
    return platform::db::Database(main->model->databasePath()).run(statement).ok();
  }
  // Taps the object and runs the next frame, which draws what the tap changed; the wall time.
  double tapToFrame(const std::string& name) {
    const Clock::time_point t = Clock::now();
    host.tap(name);
    host.advance(kFrame);
    return msSince(t);
  }
  std::filesystem::path docs;
  platform::HeadlessHost host{kW, kH};
  std::shared_ptr<kelmora::Main> main;
};

// 31 pieces with thumbnails, one worn each day of January 2027.
bool wearJanuary(App& app) {
  const std::filesystem::path thumbs = app.docs / ".kelmora" / "thumbs" / app.main->userID;
  std::filesystem::create_directories(thumbs);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 150, 180);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.7);
  cairo_paint(cr);
  cairo_destroy(cr);
  for (int i = 1; i <= 31; ++i)
    cairo_surface_write_to_png(s, (thumbs / ("p" + std::to_string(i) + ".png")).c_str());
  cairo_surface_destroy(s);
  const bool pieces = app.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 31) "
      "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
      "SELECT 'Piece ' || i, 1, 1, 1, 1, 'p' || i || '.png', " +
      app.main->userID + " FROM n");
  const bool worn = app.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 31) "
      "INSERT INTO Wear (UserId, WornOn, ItemId, WrittenAt) SELECT " +
      app.main->userID + ", printf('2027-01-%02d', i), i, '2027-01-31T12:00:00Z' FROM n");
  return pieces && worn;
}

// Argument 0: the calendar opened from the home screen; 1: the month before by its arrow.
void BM_CalendarMonth(benchmark::State& state) {
  App app;
  if (!wearJanuary(app)) return state.SkipWithError("the month's rows could not be written");
  kelmora::CalendarScreen& calendar = *app.main->calendarScreen;
  const bool change = state.range(0) == 1;
  if (change) {
    calendar.open();
    app.host.advance(500);
  }
  for (auto _ : state) {
    state.SetIterationTime(app.tapToFrame(change ? "calPrev" : "calendarButton") / 1000);
    state.PauseTiming();
    if (!calendar.isOpen()) return state.SkipWithError("the calendar did not open");
    if (change) {
      app.host.tap("calNext");
    } else {
      calendar.close();
    }
    app.host.advance(500);  // the thumbnails arrive
    state.ResumeTiming();
  }
  state.SetLabel(change ? "month change" : "open, 31 worn days");
}
BENCHMARK(BM_CalendarMonth)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// 5,000 pieces over the six categories and five seasons, half of them priced, and four of them
// worn a day for three years up to today.
void BM_Statistics(benchmark::State& state) {
  App app;
  const std::string user = app.main->userID;
  const bool pieces = app.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId, Price, "
      "Currency) SELECT 'Piece ' || i, 1 + i % 6, 1, 1, 1 + i % 5, 'p' || i || '.png', " +
      user + ", CASE WHEN i % 2 = 0 THEN 1000 + i ELSE NULL END, 'EUR' FROM n");
  const bool worn = app.sql(
      "WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < 1094), "
      "p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 3) "
      "INSERT INTO Wear (UserId, WornOn, ItemId, WrittenAt) SELECT " +
      user +
      ", date('2027-01-31', '-' || k || ' days'), 1 + (k * 7 + j * 1237) % 5000, 'x' "
      "FROM d, p");
  if (!pieces || !worn) return state.SkipWithError("the rows could not be written");
  app.main->calendarScreen->open();
  app.host.advance(500);
  for (auto _ : state) {
    state.SetIterationTime(app.tapToFrame("statsButton") / 1000);
    state.PauseTiming();
    if (!app.main->statsScreen->isOpen()) return state.SkipWithError("the statistics did not open");
    app.main->statsScreen->close();
    app.host.advance(100);
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(app.main->statsScreen->stats().pieceWears);
}
BENCHMARK(BM_Statistics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
