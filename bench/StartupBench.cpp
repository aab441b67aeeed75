// Start-up of the whole app on a headless stage: time from creating the root to the first
// drawn frame (the splash), and the peak memory once the start screen has arrived. Run one
// size per process for a meaningful peak:
//   kelmora_bench --benchmark_filter='StartUp/640'   and   ... 'StartUp/1080'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/model/BackgroundCheck.h"
#include "platform/display/PixelBuffer.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/Database.h"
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

// Start-up over a wardrobe of N pieces (each with its picture and thumbnail files, one user):
// from creating the root to the first frame after the start-up pass (the database brought to
// its version, the recovery, the screens built), wall time; and the longest frame of the five
// seconds after it (the start screen's slide, and whatever the recovery left for later).
// The wardrobe is made once a process, then the app starts over it once unmeasured (the
// start after a change to the database), and the measured start is the one after that.
//   kelmora_bench --benchmark_filter='StartUpWardrobe/10000'   and   ... '/100000'
namespace wardrobe {

std::vector<uint8_t> smallPng() {
  auto pixels = platform::PixelBuffer::create(8, 8);
  pixels->fillRect({0, 0, 4, 8}, 0xFF2040A0);
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Png);
  encoder.start(pixels);
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  return encoder.takeBytes();
}

std::shared_ptr<kelmora::Main> startApp(platform::HeadlessHost& host,
                                        const std::filesystem::path& docs) {
  kelmora::AppEnvironment env;
  env.documentsDir = docs;
  env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
  return kelmora::Main::create(host.stagePtr(), std::move(env));
}

void make(const std::filesystem::path& docs, int pieces) {
  {
    platform::HeadlessHost host(640, 960);
    auto main = startApp(host, docs);
    host.advance(3000);
  }
  const auto kelmora = docs / ".kelmora";
  const std::string n = std::to_string(pieces);
  const platform::db::Result user =
      platform::db::Database(kelmora / "kelmora.db")
          .run("INSERT INTO Profile (UserName, UserPass) VALUES ('bench', 'x')");
  const platform::db::Result rows =
      platform::db::Database(kelmora / "kelmora.db")
          .run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
               ") INSERT INTO Items (ItemName, Image, CatId, TypeId, OccId, SeasonId, UserId) "
               "SELECT 'piece ' || i, 'piece_' || i || '.png', 1, 1, 1, 1, 1 FROM n");
  if (!user.ok() || !rows.ok())
    std::fprintf(stderr, "wardrobe: %s%s\n", user.error.c_str(), rows.error.c_str());
  const std::vector<uint8_t> png = smallPng();
  for (const char* kind : {"items", "thumbs"}) {
    const auto folder = kelmora / kind / "1";
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= pieces; ++i) {
      std::ofstream out(folder / ("piece_" + std::to_string(i) + ".png"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(png.data()),
                static_cast<std::streamsize>(png.size()));
    }
  }
}

}  // namespace wardrobe

void StartUpWardrobe(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  const auto docs = std::filesystem::temp_directory_path() /
                    ("kelmora-bench-" + std::to_string(std::random_device{}()));
  wardrobe::make(docs, pieces);
  {
    platform::HeadlessHost host(640, 960);
    auto main = wardrobe::startApp(host, docs);
    host.advance(8000);
  }
  double firstFrameMs = 0, longestAfterMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    platform::HeadlessHost host(640, 960);
    // The work clock of a device (the headless one moves a fixed step a reading), so that
    // work spread over frames by its time takes the slices it would take there.
    host.stage().clock().setWorkClock([] {
      return std::chrono::duration<double, std::milli>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    });
    auto main = wardrobe::startApp(host, docs);
    // The start timer's second tick, at two seconds, runs the start-up pass.
    host.advance(2000 + platform::FrameClock::kFrameMs);
    firstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    for (double t = 0; t < 5000; t += platform::FrameClock::kFrameMs) {
      const auto f0 = std::chrono::steady_clock::now();
      host.advance(platform::FrameClock::kFrameMs);
      longestAfterMs = std::max(
          longestAfterMs,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count());
    }
    if (const kelmora::BackgroundCheck* check = main->model->backgroundCheck()) {
      state.counters["check_frames"] = check->slices();
      state.counters["check_files"] = check->filesLooked();
      state.counters["check_ended"] = check->running() ? 0 : 1;
    }
    state.ResumeTiming();
  }
  state.counters["first_frame_ms"] = firstFrameMs;
  state.counters["longest_frame_after_ms"] = longestAfterMs;
  std::filesystem::remove_all(docs);
}

BENCHMARK(StartUpWardrobe)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
