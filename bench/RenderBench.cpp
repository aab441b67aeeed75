#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

// A phone-sized view: 1080 x 1920 device pixels showing a 640-wide reference layout.
constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr double kScreenFactor = 1.6875;
constexpr int kRefWidth = 640, kRefHeight = 1138;
constexpr int kButtonWidth = 120, kButtonHeight = 60, kButtons = 40;

// Full-view artwork: a vertical gradient with a few stripes, opaque or at half alpha.
PixelBufferPtr viewPicture(bool translucent, uint32_t tint) {
  auto b = PixelBuffer::create(kRefWidth, kRefHeight, translucent, 0);
  b->lock();
  const uint32_t alpha = translucent ? 0x80u : 0xFFu;
  for (int y = 0; y < kRefHeight; ++y) {
    const uint32_t v = static_cast<uint32_t>(y * 255 / kRefHeight);
    const uint32_t argb = alpha << 24 | ((v ^ tint) & 0xFF) << 16 | (v / 2) << 8 | (tint & 0xFF);
    b->fillRect({0, y, kRefWidth, 1}, argb);
    if (y % 97 < 6) b->fillRect({0, y, kRefWidth, 1}, alpha << 24 | 0xB4C2CB);
  }
  b->unlock();
  return b;
}

// A button face: a rounded, outlined panel on a transparent background.
PixelBufferPtr buttonFace(int i) {
  auto face = Shape::create();
  face->graphics().lineStyle(2, 0x79858B);
  face->graphics().beginFill(i % 2 ? 0x008ED4 : 0xB4C2CB);
  face->graphics().drawRoundRect(1, 1, kButtonWidth - 2, kButtonHeight - 2, 16);
  auto b = PixelBuffer::create(kButtonWidth, kButtonHeight, true, 0);
  b->draw(*face);
  return b;
}

// One opaque full-view picture, two translucent full-view ones and 40 buttons, all at
// reference size scaled by the screen factor.
struct Scene {
  explicit Scene(bool smoothing) {
    stage->setQuality(RenderQuality::High);
    for (auto [translucent, tint] :
         {std::pair{false, 0x204060u}, {true, 0x808080u}, {true, 0x10A0F0u}}) {
      auto p = Picture::create(viewPicture(translucent, tint), smoothing);
      p->setScale(kScreenFactor);
      stage->addChild(p);
    }
    for (int i = 0; i < kButtons; ++i) {
      auto p = Picture::create(buttonFace(i), smoothing);
      p->setScale(kScreenFactor);
      p->setPosition((20 + (i % 4) * 155) * kScreenFactor, (40 + (i / 4) * 108) * kScreenFactor);
      stage->addChild(p);
      buttons.push_back(p);
    }
  }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(kViewWidth, kViewHeight);
  std::vector<PicturePtr> buttons;
  Renderer renderer;
};

// Each frame moves one button by a pixel, so that every frame is really drawn, as it is
// while a screen reacts to a touch. Args: smooth pictures (1) or nearest (0); the frame
// drawn whole (1), every object in it, or only the damaged rectangles (0: the moved
// button's old and new place).
void BM_RenderScene(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  if (state.range(1) == 1) scene.renderer.setFrameMode(FrameMode::Whole);
  scene.renderer.render(*scene.stage);
  scene.renderer.render(*scene.stage, true);  // builds the copies at drawn size
  int frame = 0;
  for (auto _ : state) {
    auto& b = scene.buttons[static_cast<size_t>(frame % kButtons)];
    b->setX(b->x() + ((frame / kButtons) % 2 ? -1 : 1));
    ++frame;
    if (!scene.renderer.render(*scene.stage)) state.SkipWithError("nothing was drawn");
  }
  state.counters["pixels_drawn"] = static_cast<double>(scene.renderer.pixelsDrawn());
}
BENCHMARK(BM_RenderScene)
    ->ArgNames({"smooth", "whole"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same scene while its scale changes every frame (a zoom): no copy at drawn size can be
// reused, every picture is scaled at draw time.
void BM_RenderSceneZooming(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  int frame = 0;
  for (auto _ : state) {
    scene.stage->setScale(1 - 0.0001 * (++frame % 100));
    if (!scene.renderer.render(*scene.stage)) state.SkipWithError("nothing was drawn");
  }
}
BENCHMARK(BM_RenderSceneZooming)->ArgName("smooth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Nothing changed: render() must return at once.
void BM_RenderUnchanged(benchmark::State& state) {
  Scene scene(true);
  scene.renderer.render(*scene.stage);
  for (auto _ : state) {
    if (scene.renderer.render(*scene.stage)) state.SkipWithError("drew an unchanged frame");
  }
}
BENCHMARK(BM_RenderUnchanged);

// The smoothing filter's cost on a full-view picture scaled at draw time. Arg: 0 bilinear,
// 1 good (which equals bilinear when enlarging; it differs when shrinking).
void BM_ScaledDrawFilter(benchmark::State& state) {
  const cairo_filter_t filter = state.range(0) ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
  const double scale = state.range(1) / 10000.0;
  auto src = viewPicture(false, 0x204060);
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth, kViewHeight);
  cairo_t* cr = cairo_create(dst);
  cairo_scale(cr, scale, scale);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(src->surface());
  cairo_pattern_set_filter(p, filter);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, p);
  for (auto _ : state) {
    cairo_rectangle(cr, 0, 0, kRefWidth, kRefHeight);
    cairo_fill(cr);
    cairo_surface_flush(dst);
  }
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
}
BENCHMARK(BM_ScaledDrawFilter)
    ->ArgNames({"good", "scale_x1e4"})
    ->Args({0, 16875})
    ->Args({1, 16875})
    ->Args({0, 5000})
    ->Args({1, 5000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
