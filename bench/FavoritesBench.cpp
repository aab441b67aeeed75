// Saving an outfit and viewing saved ones at 1080 x 1920.
//
// The save of a 1080 x 1920 composite (the middle of the 13-megapixel camera photo): the
// longest frame of the favourite encoder's time slices (goal < 8 ms, so that the overlay
// keeps counting), once with the app's slice length and once with the encoder's shortest
// (1 ms, which leaves the longest unit of work and the start); the whole encoding; and the
// whole save through Model.saveFavorite in the headless app (encoding, the file's atomic
// write, the row, the favourites reloaded into the home list), beside TurboJPEG compressing
// the same pixels in one call with the same settings (goal within 1.1x).
//
// The viewer with 50 saved outfits: opening it on a favourite (its picture loaded, decoded
// and drawn in the first frame of its slide) and one page change, each goal < 100 ms wall.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1080, kH = 1920;
constexpr double kFrame = platform::FrameClock::kFrameMs;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// This thread's CPU time in ms: a frame's own work, without the time other processes took
// the core meanwhile.
double threadMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

const platform::PixelBufferPtr& composite() {
  static const platform::PixelBufferPtr p = [] {
    std::ifstream in(std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos/person-13mp.jpg",
                     std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const platform::DecodedImage d = platform::decodeImage(bytes);
    if (!d.ok()) return platform::PixelBufferPtr();
    auto crop = platform::PixelBuffer::create(kW, kH, false);
    crop->copyPixels(*d.pixels,
                     {(d.pixels->width() - kW) / 2, (d.pixels->height() - kH) / 2, kW, kH}, {0, 0});
    return crop;
  }();
  return p;
}

// Argument: the slice length in ms (0: the app's, kJpegSliceMs).
void BM_FavoriteEncodeFrames(benchmark::State& state) {
  if (!composite()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const double slice =
      state.range(0) == 0 ? platform::AsyncImageEncoder::kJpegSliceMs : double(state.range(0));
  double longestSum = 0, frames = 0, runs = 0;
  for (auto _ : state) {
    platform::FrameClock clock;
    platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Jpeg, slice);
    // The frame that starts the save: start() is counted as a frame of its own.
    double t = threadMs();
    encoder.start(composite());
    double longest = threadMs() - t;
    double now = 0;
    int n = 0;
    while (encoder.running()) {
      t = threadMs();
      clock.tick(now += kFrame);
      longest = std::max(longest, threadMs() - t);
      ++n;
    }
    frames = n;
    longestSum += longest;
    ++runs;
    benchmark::DoNotOptimize(encoder.takeBytes());
  }
  const double longest = runs > 0 ? longestSum / runs : 0;
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames"] = frames;
  state.SetLabel(state.range(0) == 0 ? "app slices" : "1 ms slices");
}
BENCHMARK(BM_FavoriteEncodeFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FavoriteTurboOneCall(benchmark::State& state) {
  if (!composite()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const platform::PixelBufferPtr& p = composite();
  tjhandle tj = tjInitCompress();
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, reinterpret_cast<const unsigned char*>(p->data()), kW, p->rowPixels() * 4, kH,
                TJPF_BGRX, &jpeg, &size, TJSAMP_420, 80, TJFLAG_ACCURATEDCT);
    benchmark::DoNotOptimize(jpeg);
    tjFree(jpeg);
  }
  tjDestroy(tj);
}
BENCHMARK(BM_FavoriteTurboOneCall)->Unit(benchmark::kMillisecond)->MinTime(2);

// The app logged in at 1080 x 1920 on a documents folder of its own.
struct App {
  App() {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = std::filesystem::temp_directory_path() /
           ("kelmora-fav-bench-" + std::to_string(std::random_device{}()));
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    env.camera = host.media().camera();
    env.photoLibrary = host.media().library();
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
  // Model.saveFavorite to its end; the wall time.
  double save(const std::string& name, const platform::PixelBufferPtr& pixels) {
    kelmora::FavoriteRecord f;
    f.name = name;
    const Clock::time_point t = Clock::now();
    main->model->saveFavorite(f, pixels, *main->tryon);
    while (main->model->pictureWrites() > 0) host.advance(kFrame);
    return msSince(t);
  }
  std::filesystem::path docs;
  platform::HeadlessHost host{kW, kH};
  std::shared_ptr<kelmora::Main> main;
};

void BM_FavoriteWholeSave(benchmark::State& state) {
  if (!composite()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  App app;
  int i = 0;
  for (auto _ : state)
    state.SetIterationTime(app.save("look " + std::to_string(i++), composite()) / 1000);
}
BENCHMARK(BM_FavoriteWholeSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Argument 0: opening the viewer on the newest favourite; 1: one page change (next).
void BM_FavoriteViewer(benchmark::State& state) {
  if (!composite()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  App app;
  // The outfits as the try-on screen stores them: the strip between header and footer.
  const int stripH = kH - app.main->tryon->headerHeight() - app.main->tryon->footerHeight();
  auto strip = platform::PixelBuffer::create(kW, stripH, false);
  strip->copyPixels(*composite(), {0, 0, kW, stripH}, {0, 0});
  for (int i = 0; i < 50; ++i) app.save("look " + std::to_string(i), strip);
  kelmora::MainMenu& menu = *app.main->mainMenu;
  kelmora::FavoriteDisplay& viewer = *app.main->favoriteDisplay;
  menu.activFavorite = menu.catScreen->firstFavoritePosition();
  menu.goToFavDisplay();
  app.host.advance(1500);
  const bool paging = state.range(0) == 1;
  for (auto _ : state) {
    const auto shown = viewer.shownPicture();
    const Clock::time_point t = Clock::now();
    if (paging) {
      viewer.showNext();
    } else {
      viewer.hideImage();
      viewer.activIndex = 0;
      viewer.loadFavorite();
    }
    // Ticks until the new picture is in and one frame drawn with it.
    while (viewer.shownPicture() == shown || !viewer.shownPicture()) app.host.advance(kFrame);
    app.host.advance(kFrame);
    state.SetIterationTime(msSince(t) / 1000);
    state.PauseTiming();
    app.host.advance(500);  // the slide ends
    state.ResumeTiming();
  }
  state.SetLabel(paging ? "page change" : "open");
}
BENCHMARK(BM_FavoriteViewer)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
