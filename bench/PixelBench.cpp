#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/display/PixelBuffer.h"

using namespace platform;

namespace {

constexpr int kPhotoWidth = 1080, kPhotoHeight = 1920;

// A photo-sized mask: a light background around a dark figure with a ragged edge, the
// shape the background remover fills around.
PixelBufferPtr makeMask() {
  auto b = PixelBuffer::create(kPhotoWidth, kPhotoHeight, false, 0xFFEEEEEE);
  for (int y = 300; y < 1700; ++y) {
    const int half = 250 + (y * 37 % 23);
    b->fillRect({kPhotoWidth / 2 - half, y, 2 * half, 1}, 0xFF202020);
  }
  return b;
}

// Fills the background from a corner, then swaps the colours back so that each iteration
// fills the same area.
void BM_FloodFillBackground(benchmark::State& state) {
  auto b = makeMask();
  uint32_t colors[2] = {0xFFEEEEEE, 0xFF00FF00};
  int i = 0;
  for (auto _ : state) {
    b->floodFill(0, 0, colors[++i & 1]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}
BENCHMARK(BM_FloodFillBackground)->Unit(benchmark::kMillisecond);

// One uniform area covering the whole photo.
void BM_FloodFillUniform(benchmark::State& state) {
  auto b = PixelBuffer::create(kPhotoWidth, kPhotoHeight, true, 0xFFFFFFFF);
  uint32_t colors[2] = {0xFFFFFFFF, 0x80FF0000};
  int i = 0;
  for (auto _ : state) {
    b->floodFill(kPhotoWidth / 2, kPhotoHeight / 2, colors[++i & 1]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}
BENCHMARK(BM_FloodFillUniform)->Unit(benchmark::kMillisecond);

// The compare-and-replace pass over a whole mask, into a second buffer.
void BM_ThresholdMask(benchmark::State& state) {
  auto src = makeMask();
  auto dst = PixelBuffer::create(kPhotoWidth, kPhotoHeight, true, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(dst->threshold(*src, src->rect(), {0, 0}, ThresholdOp::Less,
                                            0xFF666666, 0xFF000000, 0xFFFFFFFF, true));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}
BENCHMARK(BM_ThresholdMask)->Unit(benchmark::kMillisecond);

// The same over photo-like noise where neighbouring pixels differ, so that every pixel is
// tested anew: opaque as photos are, and translucent, where each one is unpremultiplied.
void thresholdNoise(benchmark::State& state, uint32_t alphaBits) {
  auto src = PixelBuffer::create(kPhotoWidth, kPhotoHeight, true, 0);
  uint32_t* px = src->data();
  uint32_t seed = 12345;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      px[static_cast<size_t>(y) * src->rowPixels() + x] = premultiply(seed | alphaBits);
    }
  src->markModified();
  auto dst = PixelBuffer::create(kPhotoWidth, kPhotoHeight, true, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(dst->threshold(*src, src->rect(), {0, 0}, ThresholdOp::Less,
                                            0xFF666666, 0xFF000000, 0xFFFFFFFF, true));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}
void BM_ThresholdNoiseOpaque(benchmark::State& state) {
  thresholdNoise(state, 0xFF000000u);
}
void BM_ThresholdNoiseTranslucent(benchmark::State& state) {
  thresholdNoise(state, 0x80000000u);
}
BENCHMARK(BM_ThresholdNoiseOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThresholdNoiseTranslucent)->Unit(benchmark::kMillisecond);

}  // namespace
