#include "platform/cut/SmartCut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include "platform/Log.h"

namespace platform::cut {

struct CutState::Data {
  int width = 0, height = 0;
  // The reduced copy (8-bit BGR) and its labels (cv::GC_BGD ... cv::GC_PR_FGD).
  cv::Mat small;
  cv::Mat labels;
  // The colour models GrabCut learnt; empty until it ran.
  cv::Mat bgdModel, fgdModel;
  // At the picture's size: what the flood fill removed (255), less what keep strokes marked.
  // The flood fill's edge is exact where it holds, so the cut never keeps those pixels.
  cv::Mat removed;
  // The flood fill removed nearly all of the border: the background is plain and the flood
  // fill's edge is the cut's edge wherever the cut runs near it.
  bool plain = false;
  // No stroke yet on a plain background: the flood fill's cut is the cut.
  bool seedOnly = false;
};

int CutState::width() const {
  return _data ? _data->width : 0;
}
int CutState::height() const {
  return _data ? _data->height : 0;
}
int CutState::workWidth() const {
  return _data ? _data->labels.cols : 0;
}
int CutState::workHeight() const {
  return _data ? _data->labels.rows : 0;
}

namespace {

// GrabCut's rounds for the first cut and after a stroke.
constexpr int kFirstRounds = 5;
constexpr int kRefineRounds = 2;
// The picture's border that is background for sure, in the reduced copy's pixels.
constexpr int kBorder = 2;
// A piece of garment smaller than this share of the largest one is a speck of background
// (unless a stroke kept it).
constexpr double kSpeckShare = 0.02;
// The soft edge: the guided filter's window radius and regularisation (the guide in 0..255).
constexpr double kGuideEps = 0.04 * 255 * 255;
constexpr int kTile = 64;
// The colour range of the fills from the border, per channel.
constexpr int kBorderRange = 10;
// How far inside the cut's edge the edge's colours are taken from.
constexpr int kSourceDepth = 2;
// The share of the border the flood fill must remove for the background to count as plain.
constexpr double kPlainBorder = 0.9;

cv::Mat bgrOf(const Image& image) {
  cv::Mat out(image.height, image.width, CV_8UC3);
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* s = image.argb.data() + static_cast<size_t>(y) * image.width;
    auto* d = out.ptr<uint8_t>(y);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = s[x];
      d[3 * x] = p & 0xFF;
      d[3 * x + 1] = (p >> 8) & 0xFF;
      d[3 * x + 2] = (p >> 16) & 0xFF;
    }
  }
  return out;
}

double workScale(int w, int h) {
  const int longer = std::max(w, h);
  return longer > kWorkSide ? static_cast<double>(kWorkSide) / longer : 1.0;
}

cv::Size workSize(int w, int h) {
  const double s = workScale(w, h);
  return {std::max(1, static_cast<int>(std::lround(w * s))),
          std::max(1, static_cast<int>(std::lround(h * s)))};
}

// Whether the labels hold both something that may be garment and something that may be
// background: GrabCut needs samples of both to learn its colour models.
bool hasBothSides(const cv::Mat& labels) {
  bool fg = false, bg = false;
  for (int y = 0; y < labels.rows && !(fg && bg); ++y) {
    const uint8_t* r = labels.ptr<uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x) ((r[x] & 1) ? fg : bg) = true;
  }
  return fg && bg;
}

// Runs GrabCut on the state's labels in place; a state it cannot work on stays as it is.
void cut(CutState::Data& d, int rounds) {
  if (!hasBothSides(d.labels)) return;
  try {
    // The colour models start from a k-means with random centres: the same seed every time
    // gives the same cut for the same picture, on any thread.
    cv::theRNG().state = 0x12345678;
    cv::grabCut(d.small, d.labels, cv::Rect(), d.bgdModel, d.fgdModel, rounds,
                cv::GC_INIT_WITH_MASK);
  } catch (const cv::Exception& e) {
    platform::log::line(std::string("Smart cut: the cut failed: ") + e.what());
  }
}

// The garment of the labels as 0/255, without specks of background that GrabCut took for
// garment: pieces far smaller than the largest go unless a stroke marked part of them.
cv::Mat garmentOf(const cv::Mat& labels) {
  cv::Mat fg = (labels & 1) * 255;
  cv::Mat ids, stats, centroids;
  const int n = cv::connectedComponentsWithStats(fg, ids, stats, centroids, 8, CV_32S);
  if (n <= 2) return fg;
  int largest = 0;
  for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  std::vector<uint8_t> keep(n, 0);
  for (int i = 1; i < n; ++i) keep[i] = stats.at<int>(i, cv::CC_STAT_AREA) >= kSpeckShare * largest;
  for (int y = 0; y < labels.rows; ++y) {
    const uint8_t* l = labels.ptr<uint8_t>(y);
    const int* c = ids.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (l[x] == cv::GC_FGD) keep[c[x]] = 1;
  }
  for (int y = 0; y < labels.rows; ++y) {
    uint8_t* f = fg.ptr<uint8_t>(y);
    const int* c = ids.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (f[x] && !keep[c[x]]) f[x] = 0;
  }
  return fg;
}

cv::Mat fullMask(const CutState::Data& d) {
  if (d.seedOnly) return d.removed == 0;
  cv::Mat up;
  cv::resize(garmentOf(d.labels), up, cv::Size(d.width, d.height), 0, 0, cv::INTER_LINEAR);
  cv::threshold(up, up, 127, 255, cv::THRESH_BINARY);
  if (d.plain) {
    const int reach =
        2 * std::max(1, static_cast<int>(std::ceil(static_cast<double>(d.width) / d.labels.cols)));
    cv::dilate(up, up, cv::getStructuringElement(cv::MORPH_RECT, {2 * reach + 1, 2 * reach + 1}));
    // What the cut dropped inside the garment, out of reach of the border, stays: on a plain
    // background the flood fill already tells every hole that the background reaches.
    cv::Mat framed;
    cv::copyMakeBorder(up, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::floodFill(framed, cv::Point(0, 0), 128);
    up = framed(cv::Rect(1, 1, d.width, d.height)) != 128;
  }
  if (!d.removed.empty()) up.setTo(0, d.removed);
  return up;
}

}  // namespace

Image imageOf(const PixelBuffer& buffer) {
  Image out;
  if (buffer.width() <= 0 || buffer.height() <= 0 || !buffer.data()) return out;
  out.width = buffer.width();
  out.height = buffer.height();
  out.argb.resize(static_cast<size_t>(out.width) * out.height);
  const uint8_t* ut = unpremultiplyTable();
  for (int y = 0; y < out.height; ++y) {
    const uint32_t* s = buffer.data() + static_cast<size_t>(y) * buffer.rowPixels();
    uint32_t* d = out.argb.data() + static_cast<size_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x) {
      const uint32_t p = s[x];
      const uint32_t a = p >> 24;
      if (a == 255 || a == 0) {
        d[x] = p;
        continue;
      }
      const uint8_t* t = ut + a * 256;
      d[x] = (a << 24) | (uint32_t{t[(p >> 16) & 0xFF]} << 16) |
             (uint32_t{t[(p >> 8) & 0xFF]} << 8) | t[p & 0xFF];
    }
  }
  return out;
}

std::vector<uint32_t> storedPixels(const Image& image) {
  std::vector<uint32_t> out(image.argb.size());
  std::transform(image.argb.begin(), image.argb.end(), out.begin(), premultiply);
  return out;
}

void copyInto(PixelBuffer& buffer, const std::vector<uint32_t>& stored) {
  const size_t w = static_cast<size_t>(std::max(0, buffer.width()));
  if (!buffer.data() || stored.size() != w * std::max(0, buffer.height())) return;
  // A buffer fresh from create(): nothing is drawing into it.
  uint32_t* rows = buffer.data();
  for (int y = 0; y < buffer.height(); ++y)
    std::memcpy(rows + static_cast<size_t>(y) * buffer.rowPixels(), stored.data() + y * w,
                w * sizeof(uint32_t));
  buffer.markModified();
}

CutState proposeCut(const Image& photo, std::span<const uint8_t> seedAlpha) {
  if (photo.empty()) return {};
  auto d = std::make_shared<CutState::Data>();
  d->width = photo.width;
  d->height = photo.height;
  const cv::Size work = workSize(photo.width, photo.height);
  cv::resize(bgrOf(photo), d->small, work, 0, 0, cv::INTER_AREA);

  cv::Mat seed(photo.height, photo.width, CV_8UC1, cv::Scalar(255));
  if (seedAlpha.size() == static_cast<size_t>(photo.width) * photo.height)
    std::memcpy(seed.data, seedAlpha.data(), seedAlpha.size());
  cv::Mat smallSeed;
  cv::resize(seed, smallSeed, work, 0, 0, cv::INTER_AREA);
  d->removed = seed == 0;
  int borderRemoved = 0, border = 0;
  for (int x = 0; x < photo.width; ++x) {
    borderRemoved += (seed.at<uint8_t>(0, x) == 0) + (seed.at<uint8_t>(photo.height - 1, x) == 0);
    border += 2;
  }
  for (int y = 0; y < photo.height; ++y) {
    borderRemoved += (seed.at<uint8_t>(y, 0) == 0) + (seed.at<uint8_t>(y, photo.width - 1) == 0);
    border += 2;
  }
  d->plain = borderRemoved >= kPlainBorder * border;
  d->seedOnly = d->plain;
  d->labels.create(work, CV_8UC1);
  for (int y = 0; y < work.height; ++y) {
    const uint8_t* s = smallSeed.ptr<uint8_t>(y);
    uint8_t* l = d->labels.ptr<uint8_t>(y);
    for (int x = 0; x < work.width; ++x) {
      const bool border =
          x < kBorder || y < kBorder || x >= work.width - kBorder || y >= work.height - kBorder;
      l[x] = border ? cv::GC_BGD
                    : (s[x] > 127 ? cv::GC_PR_FGD : (s[x] < 8 ? cv::GC_BGD : cv::GC_PR_BGD));
    }
  }
  if (!d->plain) {
    // The background that reaches the border elsewhere than at the flood fill's corner:
    // what fills from points along the border within a small colour range is probably
    // background too.
    cv::Mat reached(work.height + 2, work.width + 2, CV_8UC1, cv::Scalar(0));
    const int step = std::max(1, (work.width + work.height) / 40);
    const int flags = 4 | cv::FLOODFILL_MASK_ONLY | cv::FLOODFILL_FIXED_RANGE | (255 << 8);
    const cv::Scalar range(kBorderRange, kBorderRange, kBorderRange);
    auto fill = [&](int x, int y) {
      if (reached.at<uint8_t>(y + 1, x + 1)) return;
      cv::floodFill(d->small, reached, cv::Point(x, y), cv::Scalar(), nullptr, range, range, flags);
    };
    for (int x = kBorder; x < work.width - kBorder; x += step) {
      fill(x, kBorder);
      fill(x, work.height - 1 - kBorder);
    }
    for (int y = kBorder; y < work.height - kBorder; y += step) {
      fill(kBorder, y);
      fill(work.width - 1 - kBorder, y);
    }
    for (int y = 0; y < work.height; ++y) {
      uint8_t* l = d->labels.ptr<uint8_t>(y);
      const uint8_t* r = reached.ptr<uint8_t>(y + 1) + 1;
      for (int x = 0; x < work.width; ++x)
        if (r[x] && l[x] == cv::GC_PR_FGD) l[x] = cv::GC_PR_BGD;
    }
  }
  cut(*d, kFirstRounds);
  return CutState(std::move(d));
}

CutState refineCut(const CutState& from, const Stroke& stroke) {
  if (from.empty()) return from;
  auto d = std::make_shared<CutState::Data>(*from.data());
  // The labels and models are changed here; the reduced copy is only read and stays shared.
  d->labels = from.data()->labels.clone();
  d->bgdModel = from.data()->bgdModel.clone();
  d->fgdModel = from.data()->fgdModel.clone();
  const double s = static_cast<double>(d->labels.cols) / d->width;
  // A brush wider than the picture covers all of it; OpenCV draws lines of up to 32767.
  const double widest = 2.0 * std::max(d->width, d->height) + 2;
  const double diameter =
      std::isfinite(stroke.diameter) ? std::clamp(stroke.diameter, 1.0, widest) : 1.0;
  const int thickness = std::max(1, static_cast<int>(std::lround(diameter * s)));
  const uint8_t value = stroke.mark == Mark::Keep ? cv::GC_FGD : cv::GC_BGD;
  if (stroke.mark == Mark::Keep && !d->removed.empty()) {
    // What a keep stroke covers is garment even where the flood fill removed it.
    d->removed = d->removed.clone();
    const int full = std::max(1, static_cast<int>(std::lround(diameter)));
    for (size_t i = 0; i < stroke.points.size(); ++i) {
      const Point& p = stroke.points[i];
      const Point& q = i + 1 < stroke.points.size() ? stroke.points[i + 1] : p;
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
        continue;
      cv::Point a(static_cast<int>(std::lround(std::clamp(p.x, -1e6, 1e6))),
                  static_cast<int>(std::lround(std::clamp(p.y, -1e6, 1e6))));
      cv::Point b(static_cast<int>(std::lround(std::clamp(q.x, -1e6, 1e6))),
                  static_cast<int>(std::lround(std::clamp(q.y, -1e6, 1e6))));
      const int r = full / 2 + 1;
      if (!cv::clipLine(cv::Rect(-r, -r, d->width + 2 * r, d->height + 2 * r), a, b)) continue;
      cv::line(d->removed, a, b, 0, full, cv::LINE_8);
      cv::circle(d->removed, a, full / 2, 0, cv::FILLED);
    }
  }
  bool touched = false;
  const cv::Rect inside(0, 0, d->labels.cols, d->labels.rows);
  auto at = [s](Point p) {
    return cv::Point(static_cast<int>(std::lround(std::clamp(p.x, -1e6, 1e6) * s)),
                     static_cast<int>(std::lround(std::clamp(p.y, -1e6, 1e6) * s)));
  };
  for (size_t i = 0; i < stroke.points.size(); ++i) {
    const Point& p = stroke.points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const cv::Point a = at(p);
    const cv::Point b = i + 1 < stroke.points.size() && std::isfinite(stroke.points[i + 1].x) &&
                                std::isfinite(stroke.points[i + 1].y)
                            ? at(stroke.points[i + 1])
                            : a;
    cv::Point ca = a, cb = b;
    // Only a line that meets the picture (grown by the brush) is drawn.
    const int r = thickness / 2 + 1;
    if (!cv::clipLine(cv::Rect(-r, -r, inside.width + 2 * r, inside.height + 2 * r), ca, cb))
      continue;
    cv::line(d->labels, ca, cb, value, thickness, cv::LINE_8);
    cv::circle(d->labels, ca, std::max(0, thickness / 2), value, cv::FILLED);
    touched = true;
  }
  if (touched) {
    d->seedOnly = false;
    cut(*d, kRefineRounds);
  }
  return CutState(std::move(d));
}

std::vector<uint8_t> hardMask(const CutState& state) {
  if (state.empty()) return {};
  const cv::Mat m = fullMask(*state.data());
  return std::vector<uint8_t>(m.datastart, m.dataend);
}

Image finishCut(const Image& photo, const CutState& state, int threads) {
  Image out;
  if (state.empty() || photo.empty() || photo.width != state.width() ||
      photo.height != state.height())
    return out;
  const CutState::Data& d = *state.data();
  const int w = photo.width, h = photo.height;
  const cv::Mat mask = fullMask(d);

  // The band along the edge: as wide as one pixel of the reduced copy, and some.
  const int band =
      std::max(2, static_cast<int>(std::ceil(static_cast<double>(w) / d.labels.cols))) + 2;
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {2 * band + 1, 2 * band + 1});
  cv::Mat grown, inner;
  cv::dilate(mask, grown, kernel);
  cv::erode(mask, inner, kernel);
  // The garment's pixels whose colours the edge takes: just inside the cut's edge, so that
  // an outline or a hem keeps its own colour.
  cv::Mat source;
  cv::erode(
      mask, source,
      cv::getStructuringElement(cv::MORPH_RECT, {2 * kSourceDepth + 1, 2 * kSourceDepth + 1}));

  cv::Mat alpha = mask.clone();
  cv::Mat colour = bgrOf(photo);
  const cv::Mat guide = colour.clone();

  // The tiles the band crosses, each worked on with a margin so that the filters see their
  // whole window.
  std::vector<cv::Rect> tiles;
  for (int ty = 0; ty < h; ty += kTile)
    for (int tx = 0; tx < w; tx += kTile) {
      const cv::Rect t(tx, ty, std::min(kTile, w - tx), std::min(kTile, h - ty));
      if (cv::countNonZero(grown(t) != inner(t)) > 0) tiles.push_back(t);
    }
  const int margin = 2 * band + 1;
  const cv::Rect whole(0, 0, w, h);
  const int oldThreads = cv::getNumThreads();
  cv::setNumThreads(std::max(1, threads));
  cv::parallel_for_(cv::Range(0, static_cast<int>(tiles.size())), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      const cv::Rect t = tiles[i];
      const cv::Rect big =
          cv::Rect(t.x - margin, t.y - margin, t.width + 2 * margin, t.height + 2 * margin) & whole;
      const cv::Rect local(t.x - big.x, t.y - big.y, t.width, t.height);
      // The soft edge.
      cv::Mat src, soft;
      mask(big).convertTo(src, CV_32F, 1.0 / 255);
      cv::ximgproc::guidedFilter(guide(big), src, soft, band, kGuideEps);
      // The garment's own colours: each edge pixel takes the colour of the nearest pixel
      // just inside the garment (labels of the distance transform name that pixel).
      cv::Mat away, dist, nearest;
      cv::compare(source(big), 0, away, cv::CMP_EQ);
      const bool anySource = cv::countNonZero(away) < away.rows * away.cols;
      std::vector<cv::Vec3b> sourceColour(1);
      if (anySource) {
        cv::distanceTransform(away, dist, nearest, cv::DIST_L2, cv::DIST_MASK_5,
                              cv::DIST_LABEL_PIXEL);
        // The labels count the source pixels in row order, from 1.
        const cv::Mat g = guide(big);
        for (int y = 0; y < away.rows; ++y) {
          const uint8_t* a = away.ptr<uint8_t>(y);
          for (int x = 0; x < away.cols; ++x)
            if (!a[x]) sourceColour.push_back(g.at<cv::Vec3b>(y, x));
        }
      }
      for (int y = 0; y < t.height; ++y) {
        const uint8_t* g = grown.ptr<uint8_t>(t.y + y) + t.x;
        const uint8_t* n = inner.ptr<uint8_t>(t.y + y) + t.x;
        const float* f = soft.ptr<float>(local.y + y) + local.x;
        const int* near = anySource ? nearest.ptr<int>(local.y + y) + local.x : nullptr;
        const uint8_t* m = mask.ptr<uint8_t>(t.y + y) + t.x;
        uint8_t* a = alpha.ptr<uint8_t>(t.y + y) + t.x;
        cv::Vec3b* c = colour.ptr<cv::Vec3b>(t.y + y) + t.x;
        for (int x = 0; x < t.width; ++x) {
          if (g[x] == n[x]) continue;  // not in the band
          // Outside the grown mask nothing is garment; the filter only softens the edge.
          const float v = std::clamp(f[x], 0.0f, 1.0f);
          a[x] = static_cast<uint8_t>(std::lround(v * 255));
          // Pixels the cut keeps keep their colours (an outline stays dark); those it leaves
          // out but the soft edge shows take the garment's.
          if (a[x] > 0 && !m[x] && near && near[x] > 0 &&
              near[x] < static_cast<int>(sourceColour.size()))
            c[x] = sourceColour[near[x]];
        }
      }
    }
  });
  cv::setNumThreads(oldThreads);

  out.width = w;
  out.height = h;
  out.argb.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = alpha.ptr<uint8_t>(y);
    const cv::Vec3b* c = colour.ptr<cv::Vec3b>(y);
    uint32_t* o = out.argb.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x)
      o[x] = a[x] == 0 ? 0u
                       : (uint32_t{a[x]} << 24) | (uint32_t{c[x][2]} << 16) |
                             (uint32_t{c[x][1]} << 8) | c[x][0];
  }
  return out;
}

double overlap(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  const size_t n = std::min(a.size(), b.size());
  size_t both = 0, either = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool x = a[i] > 127, y = b[i] > 127;
    both += x && y;
    either += x || y;
  }
  for (size_t i = n; i < a.size(); ++i) either += a[i] > 127;
  for (size_t i = n; i < b.size(); ++i) either += b[i] > 127;
  return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

}  // namespace platform::cut
