#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"

using namespace platform;
using kelmora::UIList;
using kelmora::UIListItem;

namespace {

// Clearing and refilling long lists: the work must grow in proportion to the rows. The
// lists are those of the items sheet of a 1080 x 1920 phone, two columns of rows that each
// hold a hidden highlight and a thumbnail; the pictures share a few small buffers, since
// neither a clear nor a refill touches pixels.
constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr double kHeaderHeight = 180;
constexpr int kThumb = 64;

struct LongList {
  explicit LongList(int rowCount) {
    list = std::make_shared<UIList>(kViewWidth, kViewHeight - kHeaderHeight, kHeaderHeight);
    list->setCollumn(2);
    list->gap = 40;
    list->gapX = 40;
    stage->addChild(list);
    rows.reserve(static_cast<size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) {
      auto row = std::make_shared<UIListItem>();
      auto highlight = Picture::create(highlightPixels, true);
      highlight->setAlpha(0);
      row->addChild(highlight);
      row->addChild(Picture::create(thumbPixels, true));
      row->index = i;
      rows.push_back(row);
    }
  }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(kViewWidth, kViewHeight);
  PixelBufferPtr highlightPixels = PixelBuffer::create(kThumb, kThumb, true, 0x40008ED4);
  PixelBufferPtr thumbPixels = PixelBuffer::create(kThumb, kThumb, true, 0xFF806040);
  std::shared_ptr<UIList> list;
  std::vector<std::shared_ptr<UIListItem>> rows;
};

// The list on the stage holding `rows` rows is cleared (the rows stay with their owner, as
// the items sheet keeps its pieces' rows), or (refill) filled again after a clear; the
// building around it is not timed.
void clearOrRefill(benchmark::State& state, bool refill) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto l = std::make_unique<LongList>(n);
    l->list->populate(l->rows);
    if (refill) l->list->clearList();
    state.ResumeTiming();
    if (refill)
      l->list->populate(l->rows);
    else
      l->list->clearList();
    benchmark::DoNotOptimize(l->list->numChildren());
    state.PauseTiming();
    l.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = n;
}

// The row counts of the clear benchmarks, doubling from 1,250 to 40,000.
void rowCounts(benchmark::internal::Benchmark* b) {
  for (int n = 1250; n <= 40000; n *= 2) b->Arg(n);
}

// The clear.
void BM_ListClear(benchmark::State& state) {
  clearOrRefill(state, false);
}
BENCHMARK(BM_ListClear)->Unit(benchmark::kMillisecond)->Apply(rowCounts);

// The same list filled again after a clear.
void BM_ListRefill(benchmark::State& state) {
  clearOrRefill(state, true);
}
BENCHMARK(BM_ListRefill)->Unit(benchmark::kMillisecond)->Apply(rowCounts);

// A bare container on the stage holding `rows` rows of two pictures each: removeChildren()
// (the batch clear) / removeChild() of every row, the top one first, as a list lets go of
// its rows one by one.
void BM_ContainerClear(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool oneByOne = state.range(1) != 0;
  auto stage = std::make_shared<Stage>(kViewWidth, kViewHeight);
  PixelBufferPtr pixels = PixelBuffer::create(kThumb, kThumb, true, 0xFF806040);
  std::vector<std::shared_ptr<Container>> rows;
  for (int i = 0; i < n; ++i) {
    auto row = std::make_shared<Container>();
    row->addChild(Picture::create(pixels, true));
    row->addChild(Picture::create(pixels, true));
    row->setY(i * kThumb);
    rows.push_back(row);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto holder = std::make_shared<Container>();
    stage->addChild(holder);
    for (const auto& r : rows) holder->addChild(r);
    state.ResumeTiming();
    if (oneByOne) {
      for (size_t i = rows.size(); i-- > 0;) holder->removeChild(rows[i].get());
    } else {
      holder->removeChildren();
    }
    benchmark::DoNotOptimize(holder->numChildren());
    state.PauseTiming();
    stage->removeChild(holder.get());
    state.ResumeTiming();
  }
  state.counters["rows"] = n;
}
BENCHMARK(BM_ContainerClear)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{1250, 2500, 5000, 10000, 20000, 40000}, {0, 1}});

}  // namespace
