// The items sheet of a 1080 x 1920 phone with a category of a thousand pieces, in the whole
// app on a headless stage: the time from setItems to the first drawn frame (goal < 200 ms),
// the frame time while a throw carries the grid (goal < 8 ms) and the resident memory after
// scrolling from the top to the bottom (it must not grow with the rows scrolled past).
//
// Thumbnail loads run on the loader's worker threads as they do in the app: the clock does
// not wait for them, so a frame pays only for what arrived by its tick.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/mobile/ui/UIList.h"
#include "app/objects/ListItem.h"
#include "app/screens/Categories.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/StartScreen.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

namespace {

constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr int kPieces = 1000;
constexpr int kThumb = 405;  // 240 x the screen factor of 1.6875
constexpr int kDistinctThumbs = 24;
constexpr double kFrame = platform::FrameClock::kFrameMs;

long residentKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string k;
  while (status >> k) {
    if (k == key) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

// What is resident once the allocator has handed back what it only keeps cached.
double residentMb() {
  malloc_trim(0);
  return static_cast<double>(residentKb("VmRSS:")) / 1024.0;
}

// A thumbnail as the app writes it: the piece on transparency, its longer side 405 pixels.
void writeThumbnail(const std::filesystem::path& file, int i) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumb, kThumb * 4 / 5);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, (i * 37 % 255) / 255.0, (i * 91 % 255) / 255.0, (i * 53 % 255) / 255.0);
  cairo_arc(cr, kThumb / 2.0, kThumb * 2 / 5.0, kThumb * 0.38, 0, 6.2832);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, kThumb * 0.3, kThumb * 0.25, kThumb * 0.4, kThumb * 0.3);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}

// The app logged in on the main menu with the items sheet shown, and a thousand
// pieces with their thumbnails in the documents folder.
struct App {
  App() {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = std::filesystem::temp_directory_path() /
           ("kelmora-items-bench-" + std::to_string(std::random_device{}()));
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    // A real login: the start screen's slideshow ends and the main menu comes in.
    main->model->registerUser("bench", "bench pass");
    host.advance(1500);

    const std::string& user = main->userID;
    const auto thumbs = docs / ".kelmora" / "thumbs" / user;
    std::filesystem::create_directories(thumbs);
    for (int i = 0; i < kDistinctThumbs; ++i) writeThumbnail(thumbs / name(i), i);
    for (int i = kDistinctThumbs; i < kPieces; ++i)
      std::filesystem::copy_file(thumbs / name(i % kDistinctThumbs), thumbs / name(i));
    for (int i = 0; i < kPieces; ++i) {
      rows.push_back({.id = std::to_string(i + 1),
                      .name = "Piece number " + std::to_string(i + 1),
                      .catId = "1",
                      .typeId = "1",
                      .occId = "1",
                      .seasonId = "1",
                      .image = name(i),
                      .userId = user});
    }
    main->mainMenu->showItems();
    host.advance(1000);
    host.stage().clock().setWaitsForBackgroundWork(false);
  }
  ~App() {
    main.reset();
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }
  static std::string name(int i) { return "piece_" + std::to_string(i) + ".png"; }

  kelmora::Items& sheet() { return *main->mainMenu->itemsScreen; }
  kelmora::UIList& grid() { return *sheet().itemsList; }
  // Frames until every thumbnail asked for has arrived (the decodes run meanwhile).
  void loadsArrive() {
    host.stage().clock().setWaitsForBackgroundWork(true);
    host.advance(2 * kFrame);
    host.stage().clock().setWaitsForBackgroundWork(false);
  }
  int rowsHoldingPictures() {
    int n = 0;
    for (const auto& r : sheet().rowsMade()) n += r->cachedBitmap() != nullptr;
    return n;
  }

  std::filesystem::path docs;
  platform::HeadlessHost host{kViewWidth, kViewHeight};
  std::shared_ptr<kelmora::Main> main;
  kelmora::ItemRecords rows;
};

// setItems with a thousand rows and the frame drawn after it.
void BM_ItemsSetItemsFirstFrame(benchmark::State& state) {
  App app;
  for (auto _ : state) {
    app.main->mainMenu->setItems(app.rows);
    app.host.advance(kFrame);
    state.PauseTiming();
    app.loadsArrive();
    app.main->mainMenu->deleteItems();
    app.host.advance(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ItemsSetItemsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// setItems with a thousand rows, then frames at the clock's pace until every row in the
// window shows its thumbnail: what the user waits for before the sheet is complete. The
// decodes run on the loader's workers meanwhile, in real time.
void BM_ItemsSetItemsThumbnailsShown(benchmark::State& state) {
  App app;
  const platform::Rect window = app.grid().windowRect();
  int frames = 0;
  for (auto _ : state) {
    app.main->mainMenu->setItems(app.rows);
    for (;;) {
      app.host.advance(kFrame);
      ++frames;
      bool complete = true;
      for (const auto& r : app.sheet().rowsMade()) {
        if (r->y() + app.grid().contentY() >= window.y + window.height) break;
        complete = complete && r->cachedBitmap() != nullptr;
      }
      if (complete) break;
    }
    state.PauseTiming();
    app.main->mainMenu->deleteItems();
    app.host.advance(kFrame);
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ItemsSetItemsThumbnailsShown)->Unit(benchmark::kMillisecond)->Iterations(10);

// One frame (tick, thumbnails arriving, draw) while a throw carries the thousand rows along.
// Flicks upwards, and back down from the bottom, keep a throw running in every frame.
// Argument 0: the app as it stands; 1: without the views that lie wholly under the shown
// sheet (the splash, the start screen, the categories), which are drawn and then covered.
void BM_ItemsThrowFrame(benchmark::State& state) {
  App app;
  app.main->mainMenu->setItems(app.rows);
  app.loadsArrive();
  const double x = kViewWidth / 2.0, y0 = kViewHeight * 0.75, y1 = kViewHeight * 0.25;
  bool upwards = true;
  auto flick = [&] {
    const double from = upwards ? y0 : y1, to = upwards ? y1 : y0;
    app.host.touchDown(x, from);
    for (int i = 1; i <= 3; ++i) {
      app.host.advance(kFrame);
      app.host.touchMove(x, from + (to - from) * i / 3);
    }
    app.host.touchUp(x, to);
  };
  const kelmora::UIList& grid = app.grid();
  if (state.range(0) == 1) {
    // What the sheet itself costs: the views it covers whole are left out of the drawing.
    app.main->splash()->setVisible(false);
    app.main->startScreen->setVisible(false);
    app.main->mainMenu->catScreen->setVisible(false);
  }
  const double top = grid.windowRect().y;
  int frames = 0, flicks = 0;
  for (auto _ : state) {
    if (!grid.listMoving()) {
      state.PauseTiming();
      if (grid.lastNearRow() == kPieces - 1) upwards = false;
      if (grid.contentY() >= top - 1) upwards = true;
      flick();
      ++flicks;
      state.ResumeTiming();
    }
    app.host.advance(kFrame);
    ++frames;
  }
  state.counters["frames"] = frames;
  state.counters["flicks"] = flicks;
  state.counters["rows_with_pictures"] = app.rowsHoldingPictures();
}
BENCHMARK(BM_ItemsThrowFrame)->Unit(benchmark::kMillisecond)->MinTime(3)->Arg(0)->Arg(1);

// Resident memory with the grid at the top, after scrolling down to the last row a window at
// a time (every thumbnail on the way loaded and shown), and back at the top again.
void BM_ItemsScrollMemory(benchmark::State& state) {
  App app;
  for (auto _ : state) {
    app.main->mainMenu->setItems(app.rows);
    app.loadsArrive();
    state.counters["rss_top_MB"] = residentMb();
    state.counters["pictures_top"] = app.rowsHoldingPictures();
    const platform::Rect window = app.grid().windowRect();
    const double cx = kViewWidth / 2.0, cy = window.y + window.height / 2;
    // Eight wheel notches make one window.
    while (app.grid().lastNearRow() < kPieces - 1) {
      for (int i = 0; i < 8; ++i) app.host.stage().wheel(cx, cy, 0, -1);
      app.loadsArrive();
      const int first = app.grid().firstNearRow();
      if (first >= kPieces / 4 && !state.counters.count("rss_quarter_MB"))
        state.counters["rss_quarter_MB"] = residentMb();
      if (first >= kPieces / 2 && !state.counters.count("rss_half_MB"))
        state.counters["rss_half_MB"] = residentMb();
    }
    state.counters["rss_bottom_MB"] = residentMb();
    state.counters["pictures_bottom"] = app.rowsHoldingPictures();
    while (app.grid().contentY() < window.y) {
      for (int i = 0; i < 8; ++i) app.host.stage().wheel(cx, cy, 0, 1);
      app.loadsArrive();
    }
    state.counters["rss_back_top_MB"] = residentMb();
    state.counters["peak_MB"] = static_cast<double>(residentKb("VmHWM:")) / 1024.0;
    app.main->mainMenu->deleteItems();
    app.host.advance(kFrame);
  }
}
BENCHMARK(BM_ItemsScrollMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
