// Frames of the whole app at 1080 x 1920 on a headless stage, drawn as the window draws them
// (damaged rectangles only): a press on the start screen's login button, which should redraw
// the button's rectangle and nothing else.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"
#include "tests/support/Lookup.h"

namespace {

constexpr double kFrame = platform::FrameClock::kFrameMs;

// The app started afresh and at rest on its start screen (the slideshow waits five seconds
// before its first slide).
struct StartScreen {
  StartScreen() {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
  }
  ~StartScreen() {
    main.reset();
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }
  platform::Rect button() {
    platform::DisplayObject* b = testing_support::findIn(host.stage(), "login_button");
    return b ? b->getBounds(nullptr) : platform::Rect{};
  }
  // A press, its release (the login popup opens) and Escape (it closes again).
  void tapAndClose() {
    const platform::Rect r = button();
    host.tap(r.x + r.width / 2, r.y + r.height / 2);
    host.advance(600);
    host.key(platform::Key::Escape);
    host.advance(600);
  }

  std::filesystem::path docs = std::filesystem::temp_directory_path() /
                               ("kelmora-frame-bench-" + std::to_string(std::random_device{}()));
  platform::HeadlessHost host{1080, 1920};
  std::shared_ptr<kelmora::Main> main;
};

// The press and the frame drawn after it. Arg 0: the first press of a fresh app (the
// button's pressed face is drawn and scaled for the first time); 1: a press after one tap.
void BM_ButtonPressFrame(benchmark::State& state) {
  int64_t drawn = 0, button = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<StartScreen>();
    if (state.range(0) == 1) app->tapAndClose();
    const platform::Rect r = app->button();
    state.ResumeTiming();
    app->host.touchDown(r.x + r.width / 2, r.y + r.height / 2);
    app->host.advance(kFrame);
    state.PauseTiming();
    drawn = app->host.renderer().pixelsDrawn();
    button = static_cast<int64_t>((std::ceil(r.right()) - std::floor(r.x)) *
                                  (std::ceil(r.bottom()) - std::floor(r.y)));
    app.reset();
    state.ResumeTiming();
  }
  state.counters["pixels_drawn"] = static_cast<double>(drawn);
  state.counters["button_pixels"] = static_cast<double>(button);
}
BENCHMARK(BM_ButtonPressFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
