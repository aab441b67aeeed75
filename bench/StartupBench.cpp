// Start-up of the whole app on a headless stage: time from creating the root to the first
// drawn frame (the splash), and the peak memory once the start screen has arrived. Run one
// size per process for a meaningful peak:
//   kelmora_bench --benchmark_filter='StartUp/640'   and   ... 'StartUp/1080'
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/Main.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

void StartUp(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  const auto docs = std::filesystem::temp_directory_path() /
                    ("kelmora-bench-" + std::to_string(std::random_device{}()));
  double firstFrameMs = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(docs);
    const auto t0 = std::chrono::steady_clock::now();
    platform::HeadlessHost host(w, h);
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    auto main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(platform::FrameClock::kFrameMs);  // the first frame: the splash
    firstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    host.advance(3000);  // screens built, start screen slid in
    state.counters["peak_MB"] = static_cast<double>(peakResidentKb()) / 1024.0;
    state.ResumeTiming();
  }
  state.counters["first_frame_ms"] = firstFrameMs;
  std::filesystem::remove_all(docs);
}

BENCHMARK(StartUp)
    ->Args({640, 960})
    ->Args({1080, 1920})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
