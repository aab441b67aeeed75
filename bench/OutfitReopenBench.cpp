// An outfit opened again on a 1080 x 1920 phone in the whole app on a headless stage: the
// 13-megapixel camera photo with five pieces (turned, scaled, one half-transparent), saved
// with its recipe, then Edit on the favourite viewer to the first frame of the restored
// canvas, every picture in (goal < 150 ms). Argument: how many of the five layers were
// edited on the canvas and so keep their own picture (0 or 2). The recipe's size on disk is
// the counter recipe_kB (goal < 1 MB without edited layers, < 3 MB with).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/Layer.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/Database.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr int kLayers = 5;
constexpr double kFrame = platform::FrameClock::kFrameMs;
const char* const kPhoto = KELMORA_FIXTURES_DIR "/photos/person-13mp.jpg";

// A piece as the add-item screen stores it: the view's width, the garment on transparency.
void writePiece(const fs::path& file, int i) {
  const int w = kViewWidth, h = 1300;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  const int k = i + 1;
  cairo_set_source_rgb(cr, (k * 47 % 255) / 255.0, (k * 101 % 255) / 255.0, (k * 29 % 255) / 255.0);
  cairo_move_to(cr, w * 0.3, h * 0.1);
  cairo_line_to(cr, w * 0.7, h * 0.1);
  cairo_line_to(cr, w * 0.85, h * 0.9);
  cairo_line_to(cr, w * 0.15, h * 0.9);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}

// The app logged in, its five pieces rows of the wardrobe, the outfit saved with its recipe
// and the favourite viewer showing it.
struct App {
  explicit App(int edited) {
    platform::log::setEcho(false);
    platform::registerAppFonts(fs::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = fs::temp_directory_path() /
           ("kelmora-reopen-bench-" + std::to_string(std::random_device{}()));
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = fs::path(KELMORA_ASSETS_DIR).parent_path();
    env.camera = host.media().camera();
    env.photoLibrary = host.media().library();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    main->model->registerUser("bench", "bench pass");
    host.advance(1500);
    const fs::path items = docs / ".kelmora" / "items" / main->userID;
    fs::create_directories(items);
    const platform::db::Database db(main->model->databasePath());
    for (int i = 0; i < kLayers; ++i) {
      const std::string image = "piece_" + std::to_string(i) + ".png";
      writePiece(items / image, i);
      const platform::db::Result r = db.run(
          "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
          "VALUES (?, 1, 1, 1, 1, ?, ?)",
          {{"", image}, {"", image}, {"", main->userID}});
      ids.push_back(std::to_string(r.lastInsertId));
    }
    main->navigator->goForvardScreen(kelmora::ScreenIndex::Tryon);
    host.advance(1500);
    kelmora::Tryon& tryon = *main->tryon;
    tryon.choosePhoto();
    host.advance(kFrame);
    const auto at = host.findTouchable("imageChooseChoose");
    host.tap(at->x, at->y);
    host.media().pick(kPhoto);
    while (!tryon.userImage()) host.advance(kFrame);
    for (int i = 0; i < kLayers; ++i) {
      tryon.addNewLayer("piece_" + std::to_string(i) + ".png", ids[static_cast<size_t>(i)]);
      while (tryon.loading()) host.advance(kFrame);
      tryon.resizeActivItem(0.1 + 0.08 * i, 0.15 + 0.05 * i);
      tryon.rotateActivItem(-0.1 + 0.05 * i);
      tryon.getActivLayer()->setPosition(-200 + 100 * i, -300 + 150 * i);
      if (i == 2) tryon.getActivImage()->setAlpha(0.5);
      // An edit changes pixels: a band rubbed out across the piece.
      if (i < edited) {
        platform::PixelBuffer& pixels = *tryon.getActivLayer()->bitmap()->buffer();
        pixels.fillRect({0, pixels.height() / 3, pixels.width(), 40}, 0);
        pixels.markModified();
      }
    }
    host.advance(kFrame);
    tryon.saveComposition("Look");
    while (tryon.preloadShown()) host.advance(kFrame);
    const kelmora::FavoriteRecord& look = main->model->favorites_arr->front();
    for (const auto& entry :
         fs::directory_iterator(docs / ".kelmora" / "recipes" / main->userID / look.recipe))
      recipeBytes += static_cast<double>(entry.file_size());
    kelmora::MainMenu& menu = *main->mainMenu;
    menu.activFavorite = menu.catScreen->firstFavoritePosition();
    menu.goToFavDisplay();
    host.advance(1500);
  }
  ~App() {
    main.reset();
    std::error_code ec;
    fs::remove_all(docs, ec);
  }

  fs::path docs;
  platform::HeadlessHost host{kViewWidth, kViewHeight};
  std::shared_ptr<kelmora::Main> main;
  std::vector<std::string> ids;
  double recipeBytes = 0;
};

void BM_OutfitReopen(benchmark::State& state) {
  if (!fs::exists(kPhoto)) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  App app(static_cast<int>(state.range(0)));
  kelmora::Tryon& tryon = *app.main->tryon;
  for (auto _ : state) {
    const auto edit = app.host.findTouchable("editFav");
    if (!edit) return state.SkipWithError("Edit is not on the viewer");
    const Clock::time_point t = Clock::now();
    app.host.tap(edit->x, edit->y);
    // Ticks until the photo and every layer are in, and one frame drawn with them.
    app.host.advance(kFrame);
    while (tryon.loading()) app.host.advance(kFrame);
    app.host.advance(kFrame);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t).count());
    state.PauseTiming();
    if (tryon.layers().size() != kLayers || !tryon.userImage())
      return state.SkipWithError("the outfit did not open whole");
    // The slide ends; back to the viewer for the next tap.
    app.host.advance(1500);
    app.main->navigator->goBackScreen();
    app.host.advance(1500);
    state.ResumeTiming();
  }
  state.counters["recipe_kB"] = app.recipeBytes / 1024;
}
BENCHMARK(BM_OutfitReopen)
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
