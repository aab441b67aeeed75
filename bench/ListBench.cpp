#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/render/Renderer.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

using namespace platform;
using kelmora::UIList;
using kelmora::UIListItem;

namespace {

// The items sheet of a 1080 x 1920 phone (screen factor 1.6875): a window below a header,
// two columns of thumbnail rows from an origin of 50 x factor with gaps of 40 pixels.
constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr double kScreenFactor = 1.6875;
constexpr double kHeaderHeight = 180;
constexpr int kRows = 1000;
constexpr int kThumb = 405;  // 240 x factor
constexpr int kDistinctThumbs = 24;

// A thumbnail: an opaque tinted square with a lighter frame, as a photographed piece looks
// on its white card.
PixelBufferPtr thumbnail(int i) {
  auto b = PixelBuffer::create(kThumb, kThumb, true, 0xFFFFFFFF);
  const uint32_t tint = 0xFF000000u | static_cast<uint32_t>((i * 0x2F1B37) & 0xFFFFFF);
  b->fillRect({40, 40, kThumb - 80, kThumb - 80}, tint);
  return b;
}

struct Sheet {
  Sheet() {
    for (int i = 0; i < kDistinctThumbs; ++i) thumbs.push_back(thumbnail(i));
    list = std::make_shared<UIList>(kViewWidth, kViewHeight - kHeaderHeight, kHeaderHeight);
    list->multiSelect = true;
    list->setCollumn(2);
    list->setXDistance(50 * kScreenFactor);
    list->setYDistance(50 * kScreenFactor);
    list->gap = 40;
    list->gapX = 40;
    stage->addChild(list);
    for (int i = 0; i < kRows; ++i) {
      // A row without button pictures: a highlight (hidden) and the thumbnail above it.
      auto row = std::make_shared<UIListItem>();
      auto highlight = Picture::create(highlightPixels, true);
      highlight->setAlpha(0);
      row->addChild(highlight);
      row->addChild(Picture::create(thumbs[static_cast<size_t>(i % kDistinctThumbs)], true));
      row->index = i;
      rows.push_back(row);
    }
  }

  void frame() {
    now += FrameClock::kFrameMs;
    stage->advanceFrame(now);
    renderer.render(*stage);
  }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(kViewWidth, kViewHeight);
  PixelBufferPtr highlightPixels = PixelBuffer::create(kThumb, kThumb, true, 0x40008ED4);
  std::vector<PixelBufferPtr> thumbs;
  std::shared_ptr<UIList> list;
  std::vector<std::shared_ptr<UIListItem>> rows;
  Renderer renderer;
  double now = 0;
};

// Filling the list with its thousand rows and drawing the first frame (goal: < 200 ms).
void BM_ListPopulateFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<Sheet>();
    state.ResumeTiming();
    sheet->list->populate(sheet->rows);
    sheet->renderer.render(*sheet->stage);
    benchmark::DoNotOptimize(sheet->renderer.frame().get());
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListPopulateFirstFrame)->Unit(benchmark::kMillisecond);

// One frame (tick and draw) while a throw carries the thousand rows along (goal: < 8 ms).
// Flicks upwards, and back down from the bottom, keep a throw running in every frame.
void BM_ListThrowFrame(benchmark::State& state) {
  Sheet sheet;
  sheet.list->populate(sheet.rows);
  sheet.renderer.render(*sheet.stage);
  const double x = kViewWidth / 2.0, y0 = kViewHeight * 0.75, y1 = kViewHeight * 0.25;
  bool upwards = true;
  auto flick = [&] {
    const double from = upwards ? y0 : y1, to = upwards ? y1 : y0;
    sheet.stage->pointerDown(x, from);
    for (int i = 1; i <= 3; ++i) {
      sheet.frame();
      sheet.stage->pointerMove(x, from + (to - from) * i / 3);
      sheet.renderer.render(*sheet.stage);  // moves ask for an immediate redraw
    }
    sheet.stage->pointerUp(x, to);
  };
  const double bottom = sheet.list->windowRect().y - (sheet.list->getItem(kRows - 1)->y() + kThumb +
                                                      10 - sheet.list->windowRect().height);
  int frames = 0;
  for (auto _ : state) {
    if (!sheet.stage->tweens().busy()) {
      if (sheet.list->contentY() <= bottom + 1) upwards = false;
      if (sheet.list->contentY() >= sheet.list->windowRect().y - 1) upwards = true;
      flick();
    }
    sheet.frame();
    ++frames;
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_ListThrowFrame)->Unit(benchmark::kMillisecond);

}  // namespace
