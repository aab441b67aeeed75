// The tolerance flood fill and the background removal on real photos, side by side with
// OpenCV's connected fill when the benchmarks are built with it.
//
// Tolerance: ours matches a pixel when the whole part of its Euclidean distance to the
// seed's colour over A, R, G and B, halved, is at most t, that is when that whole part is
// at most 2t + 1: a ball round the seed's colour. OpenCV's fixed-range fill (cv::floodFill
// with FLOODFILL_FIXED_RANGE, 4-connected) tests each channel on its own, |Δc| <= d, a box;
// it is run with d = 2t + 1 on the same photo as 8-bit BGR (it takes no four-channel
// pictures; the photos are opaque, so alpha adds nothing to ours). The box holds the ball,
// so OpenCV fills at least as many pixels as ours; the "filled" counter shows both areas.
//
// Pictures come from scripts/fixtures.sh (sweets-on-white only with --bench). The
// 1080x1440 photo is the 13-megapixel fixture scaled to 1080 pixels wide with smoothing and
// cut to 1440 rows, a phone photo as the add-item screen gets it on a 1080-wide view.
// Copying the untouched photo back before each fill is left out of the timings.
//
// Run: build/kelmora_bench --benchmark_filter='Fill|RemoveBackground'

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/apputils/BMPFunctions.h"
#include "platform/io/ImageDecode.h"

#if defined(KELMORA_WITH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using kelmora::BMPFunctions;
using platform::PixelBuffer;
using platform::PixelBufferPtr;

namespace {

constexpr uint32_t kClear = 0x00FFFFFF;
constexpr const char* kPhoto1080 = "photo-1080x1440";
constexpr const char* kBigPhoto = "photos/person-13mp.jpg";

const char* const kPictures[] = {
    kPhoto1080,
    "photos/clothes-dress.jpg",
    "photos/kitten-on-white.jpg",
    "photos/dog-on-grey.jpg",
    "photos/sweets-on-white.png",
    "photos/person-512.png",
};
const uint32_t kThresholds[] = {30, 120};

PixelBufferPtr decode(const std::string& name) {
  const auto path = std::filesystem::path(KELMORA_FIXTURES_DIR) / name;
  platform::DecodedImage d = platform::decodeImageFile(path);
  return d.pixels;
}

// The picture by name, decoded once; null when its file is missing.
PixelBufferPtr picture(const std::string& name) {
  static std::map<std::string, PixelBufferPtr> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  PixelBufferPtr p;
  if (name == kPhoto1080) {
    if (PixelBufferPtr big = decode(kBigPhoto)) {
      const double scale = 1080.0 / big->width();
      p = PixelBuffer::create(1080, 1440, false, 0xFFFFFFFF);
      p->draw(*big, platform::Matrix{scale, 0, 0, scale, 0, 0}, nullptr, std::nullopt, true);
    }
  } else {
    p = decode(name);
  }
  cache[name] = p;
  return p;
}

// Copies the stored pixels of `from` into `to` (same size).
void restore(const PixelBuffer& from, PixelBuffer& to) {
  for (int y = 0; y < from.height(); ++y)
    std::memcpy(to.data() + static_cast<size_t>(y) * to.rowPixels(),
                from.data() + static_cast<size_t>(y) * from.rowPixels(),
                sizeof(uint32_t) * from.width());
  to.markModified();
}

int64_t clearedPixels(const PixelBuffer& b) {
  int64_t n = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) n += (b.getPixel32(x, y) >> 24) == 0;
  return n;
}

void fillOurs(benchmark::State& state, const std::string& name, uint32_t threshold) {
  const PixelBufferPtr source = picture(name);
  if (!source) {
    state.SkipWithError("missing picture: run scripts/fixtures.sh --bench");
    return;
  }
  // A transparent copy, as background removal fills one.
  auto work = PixelBuffer::create(source->width(), source->height(), true, 0);
  for (auto _ : state) {
    state.PauseTiming();
    restore(*source, *work);
    state.ResumeTiming();
    BMPFunctions::floodFill(work, 1, 1, kClear, threshold);
    benchmark::ClobberMemory();
  }
  state.counters["filled"] = static_cast<double>(clearedPixels(*work));
  state.SetItemsProcessed(state.iterations() * int64_t{source->width()} * source->height());
}

void removeBackground(benchmark::State& state, const std::string& name, uint32_t threshold) {
  // The 1080-wide photo comes from the 13-megapixel one, scaled as part of the removal.
  const PixelBufferPtr source = picture(name == kPhoto1080 ? kBigPhoto : name);
  if (!source) {
    state.SkipWithError("missing picture: run scripts/fixtures.sh --bench");
    return;
  }
  const int viewWidth = name == kPhoto1080 ? 1080 : source->width();
  PixelBufferPtr out;
  for (auto _ : state) {
    out = BMPFunctions::removeBackground(*source, viewWidth, threshold);
    benchmark::DoNotOptimize(out.get());
  }
  state.counters["filled"] = static_cast<double>(clearedPixels(*out));
}

#if defined(KELMORA_WITH_OPENCV)
// The picture as 8-bit BGR, the layout OpenCV's fill works on.
cv::Mat toBgr(PixelBuffer& b) {
  cv::Mat bgra(b.height(), b.width(), CV_8UC4, b.data(), static_cast<size_t>(b.rowPixels()) * 4);
  cv::Mat bgr;
  cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

int fillOpenCv(cv::Mat& image, uint32_t threshold) {
  const double d = 2.0 * threshold + 1;
  return cv::floodFill(image, cv::Point(1, 1), cv::Scalar(255, 255, 255), nullptr,
                       cv::Scalar::all(d), cv::Scalar::all(d), 4 | cv::FLOODFILL_FIXED_RANGE);
}

void fillOpenCvBench(benchmark::State& state, const std::string& name, uint32_t threshold) {
  const PixelBufferPtr source = picture(name);
  if (!source) {
    state.SkipWithError("missing picture: run scripts/fixtures.sh --bench");
    return;
  }
  cv::setNumThreads(1);
  const cv::Mat pristine = toBgr(*source);
  cv::Mat work = pristine.clone();
  int filled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pristine.copyTo(work);
    state.ResumeTiming();
    filled = fillOpenCv(work, threshold);
    benchmark::ClobberMemory();
  }
  state.counters["filled"] = filled;
  state.SetItemsProcessed(state.iterations() * int64_t{source->width()} * source->height());
}

// The same steps with OpenCV: a resize to the view width, then the fill. Shrinking uses its
// area filter, the nearest it has to the renderer's smooth (box-filtered) downscale; its
// bilinear filter, faster still, would skip most of a large photo's pixels.
void removeBackgroundOpenCv(benchmark::State& state, const std::string& name, uint32_t threshold) {
  const PixelBufferPtr source = picture(name == kPhoto1080 ? kBigPhoto : name);
  if (!source) {
    state.SkipWithError("missing picture: run scripts/fixtures.sh --bench");
    return;
  }
  cv::setNumThreads(1);
  const int viewWidth = name == kPhoto1080 ? 1080 : source->width();
  const int height = static_cast<int>(int64_t{source->height()} * viewWidth / source->width());
  const cv::Mat bgr = toBgr(*source);
  int filled = 0;
  for (auto _ : state) {
    // A new picture each time, as the removal hands out (a reused one would spare OpenCV
    // the fresh memory that the removal's result costs).
    cv::Mat scaled;
    cv::resize(bgr, scaled, cv::Size(viewWidth, height), 0, 0,
               viewWidth < bgr.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
    filled = fillOpenCv(scaled, threshold);
    benchmark::DoNotOptimize(scaled.data);
  }
  state.counters["filled"] = filled;
}
#endif

std::string shortName(const std::string& name) {
  const auto slash = name.rfind('/');
  std::string s = slash == std::string::npos ? name : name.substr(slash + 1);
  const auto dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

// Each picture at each threshold, ours and OpenCV's next to each other. Median of five.
[[maybe_unused]] const bool kRegistered = [] {
  auto add = [](const std::string& label, auto fn, const std::string& name, uint32_t t) {
    benchmark::RegisterBenchmark(label.c_str(),
                                 [fn, name, t](benchmark::State& s) { fn(s, name, t); })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  };
  for (const char* name : kPictures)
    for (uint32_t t : kThresholds) {
      const std::string suffix = "/" + shortName(name) + "/" + std::to_string(t);
      add("BM_Fill" + suffix, fillOurs, name, t);
#if defined(KELMORA_WITH_OPENCV)
      add("BM_FillOpenCV" + suffix, fillOpenCvBench, name, t);
#endif
    }
  for (const char* name : kPictures)
    for (uint32_t t : kThresholds) {
      const std::string suffix = "/" + shortName(name) + "/" + std::to_string(t);
      add("BM_RemoveBackground" + suffix, removeBackground, name, t);
#if defined(KELMORA_WITH_OPENCV)
      add("BM_RemoveBackgroundOpenCV" + suffix, removeBackgroundOpenCv, name, t);
#endif
    }
  return true;
}();

}  // namespace
