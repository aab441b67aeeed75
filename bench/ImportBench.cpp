// The import of many photos at once (PhotoImport): 50 picks of the 13-megapixel camera
// fixture, each decoded reduced to the view, turned upright, scaled to the view's width and
// cut out by the flood fill, on four worker threads, with the UI thread ticking its frames
// meanwhile and keeping every result, as the review grid does (a preview of the cut-out the
// size of its tile; the save makes the pictures again from the file). Reported: photos a second
// (wall), the longest frame on the UI thread during the import (the ticks that hand the
// results on), and the process's peak resident memory. Run one view size per process for
// a meaningful peak:
//
//   build/kelmora_bench --benchmark_filter='BM_Import/640'
//   build/kelmora_bench --benchmark_filter='BM_Import/1080'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/apputils/PhotoImport.h"
#include "platform/time/FrameClock.h"

namespace {

constexpr int kPhotos = 50;

long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string k;
  while (status >> k) {
    if (k == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

void BM_Import(benchmark::State& state) {
  const int viewW = static_cast<int>(state.range(0));
  const int viewH = viewW * 3 / 2;
  const std::filesystem::path photo =
      std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos" / "person-13mp.jpg";
  if (!std::filesystem::exists(photo)) {
    state.SkipWithError("fixture missing: run scripts/fixtures.sh");
    return;
  }
  const std::vector<std::filesystem::path> files(kPhotos, photo);
  double longestMs = 0, seconds = 0;
  for (auto _ : state) {
    platform::FrameClock clock;
    // The review's tiles: 176 reference pixels a side.
    kelmora::PhotoImport import(clock, {viewW, viewH, 30, 4, 176 * viewW / 640});
    std::vector<kelmora::PhotoImport::Result> kept;
    bool done = false;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    import.start(files, {},
                 {[&](kelmora::PhotoImport::Result r) { kept.push_back(std::move(r));
  }
  , [&] { done = true; }
});
double now = 0;
while (!done) {
  const auto t0 = Clock::now();
  clock.tick(now += platform::FrameClock::kFrameMs);
  longestMs =
      std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
}
seconds = std::chrono::duration<double>(Clock::now() - start).count();
benchmark::DoNotOptimize(kept.data());
}  // namespace
state.counters["photos_per_s"] = kPhotos / seconds;
state.counters["longest_frame_ms"] = longestMs;
state.counters["peak_MB"] = static_cast<double>(peakKb()) / 1024.0;
}
BENCHMARK(BM_Import)->Arg(640)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
