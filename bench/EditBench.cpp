// Editing a piece on the try-on canvas of a 1080 x 1920 phone (screen factor 1.6875):
// - the distort tool's mesh redrawn for a 1080-pixel-wide piece after a handle moves: the
//   envelope's 225 vertices, the 392 textured triangles recorded, and their drawing into a
//   view-sized frame, smoothed as the tool draws it (goal < 4 ms) and with nearest sampling;
//   the first part alone beside it. The drawing's bands run on worker threads, so these two
//   are wall time;
// - one eraser move on a 1080x1440 piece: the brush square through the mask, at the default
//   brush (toolsize 84 + 2) and the largest (2 x 84) (goal < 2 ms);
// - a magic-wand fill on a 1080x1440 piece from its centre at threshold 10 (the wand's first
//   value) and 120 (its largest), side by side with OpenCV's cv::floodFill with the same seed
//   and four neighbours (goal: at most OpenCV's time). OpenCV's tolerance is set as in
//   FloodFillBench.cpp (a per-channel box of 2t + 1 that holds our colour ball).
//
// The pictures restored between runs are left out of the timings.
//
// Run: build/kelmora_bench --benchmark_filter='Mesh|EraseMove|WandFill'

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/apputils/BMPFunctions.h"
#include "app/apputils/EnvelopeMesh.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Shape.h"
#include "platform/io/ImageDecode.h"

#if defined(KELMORA_WITH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using kelmora::BMPFunctions;
using kelmora::EnvelopeMesh;
using platform::PixelBuffer;
using platform::PixelBufferPtr;

namespace {

constexpr int kViewWidth = 1080, kViewHeight = 1920;
constexpr int kToolSize = 84;  // round(50 x 1.6875)
const char* const kBigPhoto = KELMORA_FIXTURES_DIR "/photos/person-13mp.jpg";

// A piece as the add-item screen stores it: the view's width, the garment on transparency.
PixelBufferPtr garment(int w, int h) {
  auto b = PixelBuffer::create(w, h, true, 0);
  cairo_t* cr = cairo_create(b->surface());
  cairo_set_source_rgb(cr, 0.3, 0.5, 0.8);
  cairo_move_to(cr, w * 0.3, h * 0.1);
  cairo_line_to(cr, w * 0.7, h * 0.1);
  cairo_line_to(cr, w * 0.85, h * 0.9);
  cairo_line_to(cr, w * 0.15, h * 0.9);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(b->surface());
  b->markModified();
  return b;
}

// The 13-megapixel fixture scaled to 1080 wide and cut to 1440 rows, as a transparent piece.
PixelBufferPtr photoPiece() {
  static PixelBufferPtr p = [] {
    PixelBufferPtr out;
    const platform::DecodedImage d = platform::decodeImageFile(kBigPhoto);
    if (!d.ok()) return out;
    const double scale = 1080.0 / d.pixels->width();
    out = PixelBuffer::create(1080, 1440, true, 0);
    out->draw(*d.pixels, platform::Matrix{scale, 0, 0, scale, 0, 0}, nullptr, std::nullopt, true);
    return out;
  }();
  return p;
}

void restore(const PixelBuffer& from, PixelBuffer& to) {
  for (int y = 0; y < from.height(); ++y)
    std::memcpy(to.data() + static_cast<size_t>(y) * to.rowPixels(),
                from.data() + static_cast<size_t>(y) * from.rowPixels(),
                sizeof(uint32_t) * from.width());
  to.markModified();
}

// The mesh of a 1080 x 1300 piece centred on the view, its bottom-right corner moving by a
// pixel each time as under a finger. With `draw`, its drawing into the frame too, smoothed
// as the tool draws it or with nearest sampling (the stage's while something moves fast).
void meshRedraw(benchmark::State& state, bool draw, bool smooth) {
  const PixelBufferPtr piece = garment(kViewWidth, 1300);
  const std::vector<int> indices = EnvelopeMesh::triangles();
  const std::vector<double> uv = EnvelopeMesh::uv();
  EnvelopeMesh::Corners corners =
      EnvelopeMesh::rectangle({0, (kViewHeight - 1300) / 2.0, double(kViewWidth), 1300});
  corners[EnvelopeMesh::TL].anchorV = {-120, 300};
  EnvelopeMesh mesh;
  platform::Shape shape;
  auto frame = PixelBuffer::create(kViewWidth, kViewHeight, true, 0);
  int step = 0;
  for (auto _ : state) {
    corners[EnvelopeMesh::BR].at.x -= (step++ % 2) ? -1 : 1;
    mesh.update(corners);
    platform::Graphics& g = shape.graphics();
    g.clear();
    g.beginBitmapFill(piece, std::nullopt, false, true);
    g.drawTriangles(mesh.vertices, indices, uv, platform::TriangleCulling::None);
    g.endFill();
    if (draw) frame->draw(shape, platform::Matrix{}, nullptr, std::nullopt, smooth);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(meshRedraw, MeshRedraw, true, true)
    ->Name("BM_MeshRedraw/smooth")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(meshRedraw, MeshRedrawNearest, true, false)
    ->Name("BM_MeshRedraw/nearest")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(meshRedraw, MeshRecord, false, false)
    ->Name("BM_MeshRecordOnly")
    ->Unit(benchmark::kMicrosecond);

// One move of the stroke: the square through the mask, walking across the piece.
void eraseMove(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  const PixelBufferPtr pristine = garment(1080, 1440);
  auto piece = pristine->clone();
  const PixelBufferPtr mask = BMPFunctions::brushMask(d);
  double x = 200;
  int moves = 0;
  for (auto _ : state) {
    BMPFunctions::eraseDisc(*piece, *mask, {x, 700});
    x = x > 880 ? 200 : x + 3;
    if (++moves == 200) {
      state.PauseTiming();
      restore(*pristine, *piece);
      moves = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(eraseMove)
    ->Name("BM_EraseMove")
    ->Arg(kToolSize + 2)
    ->Arg(2 * kToolSize)
    ->Unit(benchmark::kMicrosecond);

void wandFill(benchmark::State& state) {
  const PixelBufferPtr pristine = photoPiece();
  if (!pristine) {
    state.SkipWithError("missing picture: run scripts/fixtures.sh");
    return;
  }
  const auto threshold = static_cast<uint32_t>(state.range(0));
  auto work = pristine->clone();
  const uint32_t rgb = pristine->getPixel(540, 720);
  for (auto _ : state) {
    state.PauseTiming();
    restore(*pristine, *work);
    state.ResumeTiming();
    BMPFunctions::floodFill(work, 540, 720, rgb, threshold);
    benchmark::ClobberMemory();
  }
  int64_t filled = 0;
  for (int y = 0; y < work->height(); ++y)
    for (int x = 0; x < work->width(); ++x) filled += (work->getPixel32(x, y) >> 24) == 0;
  state.counters["filled"] = static_cast<double>(filled);
}
BENCHMARK(wandFill)
    ->Name("BM_WandFill")
    ->Arg(10)
    ->Arg(120)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

#if defined(KELMORA_WITH_OPENCV)
void wandFillOpenCv(benchmark::State& state) {
  const PixelBufferPtr piece = photoPiece();
  if (!piece) {
    state.SkipWithError("missing picture: run scripts/fixtures.sh");
    return;
  }
  cv::setNumThreads(1);
  cv::Mat bgra(piece->height(), piece->width(), CV_8UC4, piece->data(),
               static_cast<size_t>(piece->rowPixels()) * 4);
  cv::Mat pristine;
  cv::cvtColor(bgra, pristine, cv::COLOR_BGRA2BGR);
  cv::Mat work = pristine.clone();
  const double d = 2.0 * static_cast<double>(state.range(0)) + 1;
  int filled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pristine.copyTo(work);
    state.ResumeTiming();
    filled = cv::floodFill(work, cv::Point(540, 720), cv::Scalar(0, 0, 0), nullptr,
                           cv::Scalar::all(d), cv::Scalar::all(d), 4 | cv::FLOODFILL_FIXED_RANGE);
    benchmark::ClobberMemory();
  }
  state.counters["filled"] = filled;
}
BENCHMARK(wandFillOpenCv)
    ->Name("BM_WandFillOpenCV")
    ->Arg(10)
    ->Arg(120)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

}  // namespace
