// The try-on workspace of a 1080 x 1920 phone in the whole app on a headless stage, with the
// 13-megapixel camera photo and five pieces as layers (turned, scaled, one half-transparent):
// the composite (goal < 30 ms; also right after a piece was turned) beside the same scene drawn by
// one direct Cairo call sequence (goal within 1.2x of it), a frame while a layer is dragged (goal <
// 8 ms), a frame while two fingers move, pinch and turn one (goal < 4 ms), the photo from the pick
// to the first frame that shows it (goal < 250 ms), and the peak memory while trying on (goal < 150
// MB; run it alone for a meaningful peak:
//   kelmora_bench --benchmark_filter=TryonPeakMemory), and the resident memory over repeated
// picks of the photo (goal: flat).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/objects/Layer.h"
#include "app/popup/ImageChoose.h"
#include "app/screens/CanvasGestures.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/Picture.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr int kLayers = 5;
constexpr double kFrame = platform::FrameClock::kFrameMs;
const char* const kPhoto = KELMORA_FIXTURES_DIR "/photos/person-13mp.jpg";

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

// A piece as the add-item screen stores it: the view's width, the garment on transparency.
void writePiece(const std::filesystem::path& file, int i) {
  const int w = kViewWidth, h = 1300;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // Never pure black, which a layer crops away as empty.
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

// The app logged in on the try-on screen with the five pieces in the user's items folder.
struct App {
  App() {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = std::filesystem::temp_directory_path() /
           ("kelmora-tryon-bench-" + std::to_string(std::random_device{}()));
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    env.camera = host.media().camera();
    env.photoLibrary = host.media().library();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    main->model->registerUser("bench", "bench pass");
    host.advance(1500);
    const auto items = docs / ".kelmora" / "items" / main->userID;
    std::filesystem::create_directories(items);
    for (int i = 0; i < kLayers; ++i) writePiece(items / name(i), i);
    main->navigator->goForvardScreen(2);
    host.advance(1500);
  }
  ~App() {
    main.reset();
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }
  static std::string name(int i) { return "piece_" + std::to_string(i) + ".png"; }
  kelmora::Tryon& tryon() { return *main->tryon; }

  // The camera photo through the photo popup, as the user picks it.
  void pickPhoto() {
    main->tryon->choosePhoto();
    host.advance(kFrame);
    const auto at = host.findTouchable("imageChooseChoose");
    host.tap(at->x, at->y);
    host.media().pick(kPhoto);
    host.advance(2 * kFrame);
  }
  // Five pieces, each turned and scaled differently, the third half-transparent.
  void dress() {
    for (int i = 0; i < kLayers; ++i) {
      tryon().addNewLayer(name(i));
      host.advance(kFrame);
      tryon().resizeActivItem(0.1 + 0.08 * i, 0.15 + 0.05 * i);
      tryon().rotateActivItem(-0.1 + 0.05 * i);
      tryon().getActivLayer()->setPosition(-200 + 100 * i, -300 + 150 * i);
      if (i == 2) tryon().getActivImage()->setAlpha(0.5);
    }
    host.advance(kFrame);
  }

  std::filesystem::path docs;
  platform::HeadlessHost host{kViewWidth, kViewHeight};
  std::shared_ptr<kelmora::Main> main;
};

void BM_TryonComposite(benchmark::State& state) {
  App app;
  app.pickPhoto();
  app.dress();
  for (auto _ : state) {
    platform::PixelBufferPtr composite = app.tryon().getTryonBitmapdata();
    benchmark::DoNotOptimize(composite);
  }
}
BENCHMARK(BM_TryonComposite)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same right after the top piece was turned anew and drawn once: the screen has no copy
// of it at that angle yet, so the composite makes it (and the screen's next frames use it).
void BM_TryonCompositeAfterATurn(benchmark::State& state) {
  App app;
  app.pickPhoto();
  app.dress();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    app.tryon().rotateActivItem(0.1 + 0.001 * (++step % 200));
    app.host.advance(kFrame);
    state.ResumeTiming();
    platform::PixelBufferPtr composite = app.tryon().getTryonBitmapdata();
    benchmark::DoNotOptimize(composite);
  }
}
BENCHMARK(BM_TryonCompositeAfterATurn)->Unit(benchmark::kMillisecond)->MinTime(2);

// The anchor: the same pixels, transforms and opacities drawn by hand with Cairo, one source
// surface after the other onto a white surface of the composite's size, with the renderer's
// smooth filter (argument 0: CAIRO_FILTER_GOOD) or with plain bilinear sampling (1).
void BM_TryonCompositeCairoAnchor(benchmark::State& state) {
  App app;
  app.pickPhoto();
  app.dress();
  const int w = kViewWidth;
  const int h = kViewHeight - app.tryon().headerHeight() - app.tryon().footerHeight();
  const double top = app.tryon().headerHeight();
  struct Part {
    cairo_surface_t* surface;
    cairo_matrix_t matrix;
    double alpha;
  };
  std::vector<Part> parts;
  auto add = [&](const platform::Picture& p, double alpha) {
    platform::Matrix m = p.transformTo(app.tryon().canvas().get());
    m.translate(0, -top);
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    parts.push_back({p.buffer()->surface(), cm, alpha});
  };
  add(*app.tryon().userImage(), 1);
  for (const auto& layer : app.tryon().layers()) add(*layer->bitmap(), layer->image()->alpha());
  for (auto _ : state) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Part& part : parts) {
      cairo_save(cr);
      cairo_set_matrix(cr, &part.matrix);
      cairo_set_source_surface(cr, part.surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr),
                               state.range(0) == 0 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
      cairo_paint_with_alpha(cr, part.alpha);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
    cairo_surface_destroy(out);
  }
}
BENCHMARK(BM_TryonCompositeCairoAnchor)->Unit(benchmark::kMillisecond)->MinTime(2)->Arg(0)->Arg(1);

// One frame (a pointer move, the tick and the draw) while the top layer is dragged over the
// photo and the four other layers, to and fro.
void BM_TryonDragFrame(benchmark::State& state) {
  App app;
  app.pickPhoto();
  app.dress();
  const platform::Rect b = app.tryon().getActivLayer()->getBounds(&app.host.stage());
  const double x0 = b.x + b.width / 2, y0 = b.y + b.height / 2;
  app.host.touchDown(x0, y0);
  int step = 0;
  for (auto _ : state) {
    const double t = (step++ % 120) / 120.0;
    const double dx = 300 * std::sin(t * 2 * M_PI), dy = 200 * std::cos(t * 2 * M_PI) - 200;
    app.host.touchMove(x0 + dx, y0 + dy);
    app.host.advance(kFrame);
  }
  state.counters["dragging"] = app.tryon().layerDragging();
  state.counters["nearest_sampling"] = app.host.stage().quality() == platform::RenderQuality::Low;
  app.host.touchUp(x0, y0);
}
BENCHMARK(BM_TryonDragFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

// One frame (both fingers' moves, the tick and the draw) while two fingers move, pinch and
// turn the top layer over the photo and the four other layers, to and fro: its scale and its
// angle change at every frame.
void BM_TryonGestureFrame(benchmark::State& state) {
  App app;
  app.pickPhoto();
  app.dress();
  const platform::Rect b = app.tryon().getActivLayer()->getBounds(&app.host.stage());
  const double x0 = b.x + b.width / 2, y0 = b.y + b.height / 2;
  app.host.fingerDown(1, x0 - 150, y0);
  app.host.fingerDown(2, x0 + 150, y0);
  int step = 0;
  for (auto _ : state) {
    const double t = (step++ % 120) / 120.0 * 2 * M_PI;
    const double cx = x0 + 150 * std::sin(t), cy = y0 + 100 * std::cos(t) - 100;
    const double r = 150 + 60 * std::sin(2 * t), a = 0.5 * std::sin(t);
    app.host.fingerMove(1, cx - r * std::cos(a), cy - r * std::sin(a));
    app.host.fingerMove(2, cx + r * std::cos(a), cy + r * std::sin(a));
    app.host.advance(kFrame);
  }
  state.counters["gesture"] = app.tryon().gestures()->active();
  app.host.fingerUp(1);
  app.host.fingerUp(2);
}
BENCHMARK(BM_TryonGestureFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

// From the pick of the 13-megapixel JPEG to the first frame that shows it on the canvas:
// decode and upright turn on the loader's worker, the shrink to the view, the frame. With an
// empty canvas (argument 0) and over the five layers (5), whose turned pieces that frame
// draws too.
void BM_TryonPhotoPickToShown(benchmark::State& state) {
  App app;
  if (state.range(0) > 0) app.dress();
  for (auto _ : state) {
    state.PauseTiming();
    app.main->tryon->choosePhoto();
    app.host.advance(kFrame);
    const auto at = app.host.findTouchable("imageChooseChoose");
    app.host.tap(at->x, at->y);
    const auto before = app.tryon().userImage();
    state.ResumeTiming();
    app.host.media().pick(kPhoto);
    while (app.tryon().userImage() == before) app.host.advance(kFrame);
    app.host.advance(kFrame);
  }
}
BENCHMARK(BM_TryonPhotoPickToShown)->Unit(benchmark::kMillisecond)->Iterations(8)->Arg(0)->Arg(5);

// The peak resident memory of the process after the photo was picked and five pieces laid
// on it, with frames drawn and a layer dragged.
void BM_TryonPeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    App app;
    // The peak so far is the registration's password hash (Argon2id takes 64 MB); from here
    // on it is the try-on screen's.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    state.counters["at_start_MB"] = static_cast<double>(residentKb("VmHWM:")) / 1024.0;
    app.pickPhoto();
    state.counters["after_photo_MB"] = static_cast<double>(residentKb("VmHWM:")) / 1024.0;
    app.dress();
    state.counters["after_layers_MB"] = static_cast<double>(residentKb("VmHWM:")) / 1024.0;
    app.host.touchDown(kViewWidth / 2.0, kViewHeight / 2.0);
    for (int i = 0; i < 30; ++i) {
      app.host.touchMove(kViewWidth / 2.0 + 5 * i, kViewHeight / 2.0);
      app.host.advance(kFrame);
    }
    app.host.touchUp(kViewWidth / 2.0, kViewHeight / 2.0);
    const platform::PixelBufferPtr composite = app.tryon().getTryonBitmapdata();
    state.counters["peak_MB"] = static_cast<double>(residentKb("VmHWM:")) / 1024.0;
    state.counters["rss_MB"] = static_cast<double>(residentKb("VmRSS:")) / 1024.0;
  }
}
BENCHMARK(BM_TryonPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 13-megapixel photo picked again and again on the empty canvas, each time until the
// canvas shows it: the resident memory after the 1st, 5th, 10th and 16th pick. Each pick
// lets the previous photo go, so the figures should stay flat (the decode threads' freed
// buffers go back to the one malloc arena all threads share, where the next photo reuses
// them, whichever thread decodes it). Run it alone: `--benchmark_filter=TryonRepeatedPicks`.
void BM_TryonRepeatedPicks(benchmark::State& state) {
  for (auto _ : state) {
    App app;
    for (int pick = 1; pick <= 16; ++pick) {
      app.main->tryon->choosePhoto();
      app.host.advance(kFrame);
      const auto at = app.host.findTouchable("imageChooseChoose");
      app.host.tap(at->x, at->y);
      {
        // Held only to see the canvas change: the previous photo is let go before the count.
        const auto before = app.tryon().userImage();
        app.host.media().pick(kPhoto);
        while (app.tryon().userImage() == before) app.host.advance(kFrame);
      }
      app.host.advance(2 * kFrame);
      if (pick == 1 || pick == 5 || pick == 10 || pick == 16)
        state.counters["rss_" + std::to_string(pick) + "_MB"] =
            static_cast<double>(residentKb("VmRSS:")) / 1024.0;
    }
    state.counters["grown_MB"] = state.counters["rss_16_MB"] - state.counters["rss_1_MB"];
  }
}
BENCHMARK(BM_TryonRepeatedPicks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
