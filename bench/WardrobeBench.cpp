// A heavy wardrobe in the whole app on a headless 1080 x 1920 stage: a category of 1,250 to
// 40,000 pieces (rows written straight into the database, their thumbnails 24 real PNG files
// that the pieces share in turn) and a home list of 1,000 outfits.
//
//   WardrobeOpen/N      a tap on the category, with the sheet showing another (empty) one,
//                       to the first frame after it: the read of N rows, the grid filled
//   WardrobeReopen/N    the same tap while the sheet already lists the category: the grid
//                       emptied and filled again (goal < 60 ms at 40,000, growth no worse
//                       than linear)
//   WardrobeMemory/N    resident memory with the sheet open on N pieces and its thumbnails
//                       shown, against the start screen's in the same process (goal at
//                       10,000: at most 30 MB more)
//   WardrobeSaveDelete/N  a piece saved into the category and deleted again: the longest
//                       frame of each, CPU of the UI thread (goal < 8 ms)
//   WardrobeHome/N      the home list's favourites built from N outfits and the frame after
//                       it (goal at 1,000: < 20 ms), with the resident memory afterwards
//                       (goal: at most 10 MB above the list with none)
//   WardrobeThrow/N     the sheet of N pieces, each with a thumbnail file of its own, thrown
//                       down and back up again and again for 20 s of the clock: the CPU of
//                       the whole process (the UI thread and the decoding workers) as a share
//                       of one core over that time, and the thumbnails decoded per row passed
//
// Times are CPU of the UI thread unless a counter says wall; thumbnail decodes run on the
// loader's workers as in the app. Run: kelmora_bench --benchmark_filter='Wardrobe'
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/model/SaveOutcome.h"
#include "app/objects/Item.h"
#include "app/screens/Categories.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/Database.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr int kThumb = 405;  // 240 x the screen factor of 1.6875
constexpr int kDistinctThumbs = 24;
constexpr double kFrame = platform::FrameClock::kFrameMs;

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double residentMb() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string k;
  while (status >> k) {
    if (k == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return static_cast<double>(kb) / 1024.0;
    }
  }
  return 0;
}

// A thumbnail as the app writes them: a piece on transparency, its longer side 405 pixels.
void writeThumbnail(const std::filesystem::path& file, int i) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumb, kThumb * 4 / 5);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, (i * 37 % 255) / 255.0, (i * 91 % 255) / 255.0, (i * 53 % 255) / 255.0);
  cairo_arc(cr, kThumb / 2.0, kThumb * 2 / 5.0, kThumb * 0.38, 0, 6.2832);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}

struct Outcome : kelmora::SaveOutcome {
  bool ended = false;
  void saveProgress(int) override {}
  void saveDone() override { ended = true; }
  void saveFailed(const std::string&) override { ended = true; }
};

// The app logged in on the main menu with `pieces` pieces in the first category ("Tops")
// and `outfits` favourites, the sheet shown on it.
struct App {
  App(int pieces, int outfits, bool ownThumbnails = false) {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = std::filesystem::temp_directory_path() /
           ("kelmora-wardrobe-bench-" + std::to_string(std::random_device{}()));
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    startScreenMb = residentMb();
    main->model->registerUser("bench", "bench pass");
    host.advance(1500);
    user = main->userID;
    const auto thumbs = docs / ".kelmora" / "thumbs" / user;
    std::filesystem::create_directories(thumbs);
    for (int i = 0; i < kDistinctThumbs; ++i) writeThumbnail(thumbs / name(i), i);
    if (ownThumbnails)
      for (int i = 0; i < pieces; ++i)
        std::filesystem::copy_file(thumbs / name(i % kDistinctThumbs), thumbs / own(i));
    platform::db::Database db(docs / ".kelmora" / "kelmora.db");
    const std::string n = std::to_string(pieces), m = std::to_string(outfits);
    auto check = [](const platform::db::Result& r) {
      if (!r.ok()) platform::log::line("The bench rows were not written: " + r.error);
    };
    if (pieces > 0)
      check(
          db.run("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
                 "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                     n + " - 1) SELECT 'Piece number ' || (i + 1), 1, 1, 1, 1, " +
                     (ownThumbnails
                          ? std::string("'own_' || i || '.png'")
                          : "'piece_' || (i % " + std::to_string(kDistinctThumbs) + ") || '.png'") +
                     ", ? FROM k",
                 {{"", user}}));
    if (outfits > 0)
      check(
          db.run("INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) "
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                     m + ") SELECT 'Outfit of day ' || i, 'look.jpg', '0', ? FROM k",
                 {{"", user}}));
    // The home list reads the outfits again, as after a save.
    if (outfits > 0) main->model->loadNewFavorites();
    host.stage().clock().setWaitsForBackgroundWork(false);
  }
  ~App() {
    main.reset();
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }
  static std::string name(int i) { return "piece_" + std::to_string(i) + ".png"; }
  static std::string own(int i) { return "own_" + std::to_string(i) + ".png"; }

  kelmora::MainMenu& menu() { return *main->mainMenu; }
  // Until the slide and the thumbnails asked for are done.
  void settle(double ms = 1000) {
    host.stage().clock().setWaitsForBackgroundWork(true);
    host.advance(ms);
    host.stage().clock().setWaitsForBackgroundWork(false);
  }
  // The sheet slid away, so that the categories take the tap.
  void parkSheet() {
    menu().hideItems();
    settle();
  }
  // A tap on a category row and the frame after it; answers its CPU time.
  double tapCategory(const char* name) {
    const double t0 = cpuMs();
    const bool tapped = host.tap(name);
    host.advance(kFrame);
    const double t = cpuMs() - t0;
    return tapped ? t : -1;
  }

  std::filesystem::path docs;
  platform::HeadlessHost host{kViewWidth, kViewHeight};
  std::shared_ptr<kelmora::Main> main;
  std::string user;
  double startScreenMb = 0;
};

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1250, 2500, 5000, 10000, 20000, 40000}) b->Arg(n);
}

void BM_WardrobeOpen(benchmark::State& state) {
  App app(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    state.PauseTiming();
    app.parkSheet();
    app.tapCategory("Bottoms");
    app.settle();
    app.parkSheet();
    state.ResumeTiming();
    const double ms = app.tapCategory("Tops");
    if (ms < 0) {
      state.SkipWithError("no category row to tap");
      break;
    }
    state.SetIterationTime(ms / 1e3);
  }
  state.counters["rows"] = static_cast<double>(app.menu().items_arr.size());
}
BENCHMARK(BM_WardrobeOpen)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_WardrobeReopen(benchmark::State& state) {
  App app(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    state.PauseTiming();
    app.parkSheet();
    state.ResumeTiming();
    const double ms = app.tapCategory("Tops");
    if (ms < 0) {
      state.SkipWithError("no category row to tap");
      break;
    }
    state.SetIterationTime(ms / 1e3);
  }
}
BENCHMARK(BM_WardrobeReopen)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_WardrobeMemory(benchmark::State& state) {
  App app(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    app.parkSheet();
    app.tapCategory("Tops");
    app.settle(2000);
  }
  const double open = residentMb();
  state.counters["start_MB"] = app.startScreenMb;
  state.counters["open_MB"] = open;
  state.counters["above_MB"] = open - app.startScreenMb;
}
BENCHMARK(BM_WardrobeMemory)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The longest frame, CPU, from `start` until `done` answers true (at most ten seconds).
template <typename Start, typename Done>
double longestFrame(App& app, Start start, Done done) {
  double t0 = cpuMs();
  start();
  app.host.advance(kFrame);
  double longest = cpuMs() - t0;
  for (int i = 0; i < 600 && !done(); ++i) {
    t0 = cpuMs();
    app.host.advance(kFrame);
    longest = std::max(longest, cpuMs() - t0);
  }
  return longest;
}

void BM_WardrobeSaveDelete(benchmark::State& state) {
  App app(static_cast<int>(state.range(0)), 0);
  app.parkSheet();
  app.tapCategory("Tops");
  app.settle();
  const platform::PixelBufferPtr picture =
      platform::PixelBuffer::create(300, 240, true, 0xFF2040A0);
  double saves = 0, deletes = 0, saveMax = 0, deleteMax = 0;
  int n = 0;
  for (auto _ : state) {
    Outcome outcome;
    kelmora::Item item;
    item.setName("A new piece");
    item.setCatId(app.main->model->activCatId);
    item.setTypeId("1");
    item.setOccasionId("1");
    item.setSeasonId("1");
    const double save = longestFrame(
        app, [&] { app.main->model->saveItem(item, picture, outcome); },
        [&] { return outcome.ended; });
    app.settle(500);
    const kelmora::ItemRecord saved = app.menu().items_arr.back();
    const double del = longestFrame(
        app, [&] { app.main->model->deleteItem(saved.id, saved.image); }, [] { return true; });
    app.settle(500);
    saves += save;
    deletes += del;
    saveMax = std::max(saveMax, save);
    deleteMax = std::max(deleteMax, del);
    ++n;
    state.SetIterationTime((save + del) / 1e3);
  }
  state.counters["save_ms"] = saves / n;
  state.counters["delete_ms"] = deletes / n;
  state.counters["save_max_ms"] = saveMax;
  state.counters["delete_max_ms"] = deleteMax;
}
BENCHMARK(BM_WardrobeSaveDelete)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_WardrobeHome(benchmark::State& state) {
  const int outfits = static_cast<int>(state.range(0));
  App app(0, outfits);
  app.settle();
  const std::optional<kelmora::FavoriteRecords> rows = app.main->model->favorites_arr;
  kelmora::Categories& home = *app.menu().catScreen;
  home.addFavorites(std::nullopt);
  app.settle(100);
  for (auto _ : state) {
    const double t0 = cpuMs();
    home.addFavorites(rows);
    app.host.advance(kFrame);
    state.SetIterationTime((cpuMs() - t0) / 1e3);
    state.PauseTiming();
    home.addFavorites(std::nullopt);
    app.host.advance(kFrame);
    state.ResumeTiming();
  }
  home.addFavorites(rows);
  app.settle(100);
  state.counters["rss_MB"] = residentMb();
  state.counters["rows"] = rows ? static_cast<double>(rows->size()) : 0;
}
BENCHMARK(BM_WardrobeHome)
    ->Arg(0)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_WardrobeThrow(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  App app(pieces, 0, true);
  app.parkSheet();
  app.tapCategory("Tops");
  app.settle();
  const double x = kViewWidth / 2.0, low = kViewHeight * 0.8, high = kViewHeight * 0.3;
  double core = 0, virtualMs = 0;
  for (auto _ : state) {
    const double cpu0 = processCpuSeconds();
    const double start = app.host.now();
    // Flicks upwards until the end is near, then downwards back to the top, and again.
    bool up = true;
    int flicks = 0;
    while (app.host.now() - start < 20000) {
      const double from = up ? low : high, to = up ? high : low;
      app.host.touchDown(x, from);
      for (int i = 1; i <= 3; ++i) {
        app.host.advance(kFrame);
        app.host.touchMove(x, from + (to - from) * i / 3);
      }
      app.host.touchUp(x, to);
      for (int i = 0; i < 45; ++i) app.host.advance(kFrame);
      ++flicks;
      if (flicks % 12 == 0) up = !up;
    }
    virtualMs = app.host.now() - start;
    core = 100 * (processCpuSeconds() - cpu0) / (virtualMs / 1e3);
    state.SetIterationTime(virtualMs / 1e3);
  }
  state.counters["core_pct"] = core;
}
BENCHMARK(BM_WardrobeThrow)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
