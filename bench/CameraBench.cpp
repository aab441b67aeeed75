#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Main.h"
#include "platform/display/Stage.h"
#include "platform/media/CameraProvider.h"
#include "platform/media/DesktopCamera.h"
#include "platform/render/Renderer.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// A 1280x720 webcam at 30 frames a second.
const std::string kCamera =
    "videotestsrc is-live=true pattern=ball ! "
    "capsfilter caps=video/x-raw,width=1280,height=720,framerate=30/1";

int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

// The camera's preview open on a stage of the given size, driven as the desktop loop drives
// it: a tick of the frame clock (which takes the newest frame), then a render. With `withApp`
// the whole app lies below the preview, on its start screen (and is drawn too).
struct Preview {
  std::shared_ptr<Stage> stage;
  std::shared_ptr<DesktopCamera> camera;
  std::filesystem::path docs;
  Renderer renderer;
  double ms = 0;

  Preview(int w, int h, bool withApp = false) : stage(std::make_shared<Stage>(w, h)) {
    registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    if (withApp) {
      docs = std::filesystem::temp_directory_path() /
             ("kelmora-camera-bench-" + std::to_string(std::random_device{}()));
      kelmora::AppEnvironment env;
      env.documentsDir = docs;
      env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
      kelmora::Main::create(stage, std::move(env));
      for (int i = 0; i < 200; ++i) frame();  // screens built, start screen slid in
    }
    camera = std::make_shared<DesktopCamera>(
        stage, makePipelineCameraProvider({kCamera}),
        std::filesystem::temp_directory_path() / "kelmora-camera-bench");
    camera->open({nullptr, nullptr, nullptr});
  }
  ~Preview() {
    camera.reset();
    stage.reset();
    if (!docs.empty()) std::filesystem::remove_all(docs);
  }
  // One frame of the UI thread.
  void frame() {
    stage->advanceFrame(ms += FrameClock::kFrameMs);
    renderer.render(*stage);
  }
};

// The UI thread's work for one camera frame: the tick that takes it from the mailbox and
// the render that shows it. Only frames that bring a new picture are timed.
void BM_CameraPreviewFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Preview p(w, h, state.range(2) != 0);
  if (!p.camera->previewOpen()) {
    state.SkipWithError("the test camera does not play");
    return;
  }
  double tickS = 0, renderS = 0;
  for (auto _ : state) {
    // Not timed: waiting for the camera's next frame.
    if (!const_cast<CameraStream*>(p.camera->stream())->waitForNews(1000)) {
      state.SkipWithError("no frame from the test camera");
      return;
    }
    const auto t0 = Clock::now();
    p.stage->advanceFrame(p.ms += FrameClock::kFrameMs);
    const auto t1 = Clock::now();
    p.renderer.render(*p.stage);
    const auto t2 = Clock::now();
    tickS += std::chrono::duration<double>(t1 - t0).count();
    renderS += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["frames_shown"] = p.camera->framesShown();
  // Of which: the tick (taking the frame) and the render, in milliseconds a frame.
  state.counters["tick_ms"] = tickS * 1000 / static_cast<double>(state.iterations());
  state.counters["render_ms"] = renderS * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CameraPreviewFrame)
    ->Args({640, 960, 0})
    ->Args({1080, 1920, 0})
    ->Args({640, 960, 1})
    ->Args({1080, 1920, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

// From a frame's arrival on the streaming thread (before its conversion) to the end of the
// render that shows it, with the UI thread ticking at 60 frames a second as the desktop
// loop does. Median and worst over the frames shown, in milliseconds.
void BM_CameraPreviewLatency(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<double> latencies;
  for (auto _ : state) {
    Preview p(w, h);
    if (!p.camera->previewOpen()) {
      state.SkipWithError("the test camera does not play");
      return;
    }
    auto next = Clock::now();
    int shown = 0;
    for (int tick = 0; tick < 180; ++tick) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      p.frame();
      if (p.camera->framesShown() != shown) {
        shown = p.camera->framesShown();
        if (tick > 10) latencies.push_back((nowUs() - p.camera->stream()->arrivedAtUs()) / 1000.0);
      }
    }
  }
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = latencies[latencies.size() / 2];
  state.counters["worst_ms"] = latencies.back();
  state.counters["frames"] = static_cast<double>(latencies.size());
}
BENCHMARK(BM_CameraPreviewLatency)
    ->Args({640, 960})
    ->Args({1080, 1920})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
