// The smart cut on a 1080x1440 view: the jacket fixture cut exactly from its white
// background, scaled to 1080 pixels wide and laid on the fixture photo of a dog on a grey
// blanket, centred on the 1440 rows (tests/support/CutSet.h makes the set).
//
//   BM_SmartCutAutomatic     the automatic cut (GrabCut on the reduced copy), one thread
//   BM_SmartCutStroke        the refinement after one remove stroke, one thread
//   BM_SmartCutSoftEdge/N    the soft edge and edge colours at full size on N threads
//   BM_SmartCutUiShare       what the UI thread does: the photo's and the seed's copies when
//                            the mode starts, and the answer's picture made from its pixels
//   BM_SmartCutQuality       the overlap with the true mask over the composited set at 1080
//                            pixels wide (counters: median on busy backgrounds, the least
//                            margin over the flood fill on plain ones); the table goes to
//                            standard error
//
// Run: taskset -c N build/kelmora_bench --benchmark_filter=SmartCut

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/cut/SmartCut.h"
#include "platform/display/PixelBuffer.h"
#include "tests/support/CutSet.h"

namespace cut = platform::cut;
using testing_support::CutCase;

namespace {

constexpr int kW = 1080, kH = 1440;

// The jacket on the blanket at 1080x1440, or an empty case when a fixture is missing.
const CutCase& view() {
  static const CutCase c = [] {
    CutCase out;
    testing_support::Garment g = testing_support::garmentAt("clothes-jacket.jpg", kW);
    const platform::DecodedImage bg =
        platform::decodeImageFile(testing_support::cutFixture("dog-on-grey.jpg"));
    if (!g.picture || !bg.ok() || g.picture->height() > kH) return out;
    // The garment centred on 1440 rows of white, its mask moved with it.
    testing_support::Garment tall;
    tall.picture = platform::PixelBuffer::create(kW, kH, false, 0xFFFFFFFF);
    const int top = (kH - g.picture->height()) / 2;
    tall.picture->copyPixels(*g.picture, g.picture->rect(), {0, top});
    tall.mask.assign(size_t(kW) * kH, 0);
    std::copy(g.mask.begin(), g.mask.end(), tall.mask.begin() + size_t(top) * kW);
    return testing_support::composite("jacket on dog-on-grey.jpg", tall, *bg.pixels, false);
  }();
  return c;
}

bool ready(benchmark::State& state) {
  if (view().image.empty()) {
    state.SkipWithError("missing fixtures: run scripts/fixtures.sh");
    return false;
  }
  return true;
}

void BM_SmartCutAutomatic(benchmark::State& state) {
  if (!ready(state)) return;
  double iou = 0;
  for (auto _ : state) {
    const cut::CutState s = cut::proposeCut(view().image, view().seed);
    benchmark::DoNotOptimize(s.data());
    state.PauseTiming();
    iou = cut::overlap(cut::hardMask(s), view().truth);
    state.ResumeTiming();
  }
  state.counters["overlap"] = iou;
  state.counters["flood"] = cut::overlap(view().seed, view().truth);
}

void BM_SmartCutStroke(benchmark::State& state) {
  if (!ready(state)) return;
  const cut::CutState first = cut::proposeCut(view().image, view().seed);
  // A stroke of 60 pixels across the blanket below the jacket.
  const cut::Stroke stroke{cut::Mark::Remove, 60, {{200, 1380}, {540, 1390}, {880, 1380}}};
  for (auto _ : state) {
    const cut::CutState s = cut::refineCut(first, stroke);
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_SmartCutSoftEdge(benchmark::State& state) {
  if (!ready(state)) return;
  const cut::CutState s = cut::proposeCut(view().image, view().seed);
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const cut::Image out = cut::finishCut(view().image, s, threads);
    benchmark::DoNotOptimize(out.argb.data());
  }
}

void BM_SmartCutUiShare(benchmark::State& state) {
  if (!ready(state)) return;
  const platform::PixelBufferPtr flood =
      kelmora::BMPFunctions::removeBackground(*view().photo, kW, 30);
  const cut::Image out = cut::finishCut(view().image, cut::proposeCut(view().image, view().seed));
  const std::vector<uint32_t> stored = cut::storedPixels(out);
  for (auto _ : state) {
    // As SmartCutEditor::start and answered() do on the UI thread.
    const cut::Image photo = cut::imageOf(*view().photo);
    std::vector<uint8_t> seed;
    seed.reserve(photo.argb.size());
    for (uint32_t p : flood->getPixels(flood->rect())) seed.push_back(uint8_t(p >> 24));
    auto shown = platform::PixelBuffer::create(kW, kH, true, 0);
    cut::copyInto(*shown, stored);
    benchmark::DoNotOptimize(shown->data());
  }
}

void BM_SmartCutQuality(benchmark::State& state) {
  std::vector<CutCase> set = testing_support::cutSet(kW);
  if (set.empty()) {
    state.SkipWithError("missing fixtures: run scripts/fixtures.sh");
    return;
  }
  std::vector<double> busy;
  double plainMargin = 1;
  for (auto _ : state) {
    busy.clear();
    plainMargin = 1;
    for (const CutCase& c : set) {
      const double smart = cut::overlap(cut::hardMask(cut::proposeCut(c.image, c.seed)), c.truth);
      const double flood = cut::overlap(c.seed, c.truth);
      std::fprintf(stderr, "| %s | %.3f | %.3f |\n", c.name.c_str(), flood, smart);
      if (c.plainBackground)
        plainMargin = std::min(plainMargin, smart - flood);
      else
        busy.push_back(smart);
    }
  }
  std::sort(busy.begin(), busy.end());
  state.counters["busyMedian"] = busy.empty() ? 0 : busy[busy.size() / 2];
  state.counters["busyLeast"] = busy.empty() ? 0 : busy.front();
  state.counters["plainMargin"] = plainMargin;
}

BENCHMARK(BM_SmartCutAutomatic)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SmartCutStroke)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SmartCutSoftEdge)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SmartCutUiShare)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SmartCutQuality)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
