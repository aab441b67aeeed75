#include "platform/cut/SmartCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/CutSet.h"

namespace cut = platform::cut;
using testing_support::CutCase;

namespace {

constexpr int kWidth = 360;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

const std::vector<CutCase>& cases() {
  static const std::vector<CutCase> set = testing_support::cutSet(kWidth);
  return set;
}

int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s : {0, 8, 16}) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return d;
}

// Every garment over the busy and the plain backgrounds. The figures at 1080 pixels wide are
// in the benchmarks; here the set is smaller and the bounds are what this cut reaches on it.
TEST(SmartCutQuality, AutomaticCutOnTheCompositedSet) {
  ASSERT_GE(cases().size(), 24u) << "the garment fixtures are missing";
  std::vector<double> busy;
  for (const CutCase& c : cases()) {
    const cut::CutState state = cut::proposeCut(c.image, c.seed);
    const double smart = cut::overlap(cut::hardMask(state), c.truth);
    const double flood = cut::overlap(c.seed, c.truth);
    std::printf("%-40s flood %.3f smart %.3f\n", c.name.c_str(), flood, smart);
    if (c.plainBackground) {
      EXPECT_GE(smart, flood - 0.005) << c.name;
    } else {
      EXPECT_GT(smart, flood + 0.05) << c.name;
      busy.push_back(smart);
    }
  }
  EXPECT_GE(median(busy), 0.92);
}

// The finished cut-out keeps nothing of the old background's colour in its soft edge: a
// pixel outside the garment that still shows is coloured from inside the garment.
TEST(SmartCutQuality, SoftEdgeTakesItsColoursFromTheGarment) {
  int checked = 0;
  for (const CutCase& c : cases()) {
    if (c.plainBackground) continue;
    const cut::CutState state = cut::proposeCut(c.image, c.seed);
    // Where the cut itself strays far into the background, its edge lies there too: the
    // edge is judged where the cut found the garment.
    if (cut::overlap(cut::hardMask(state), c.truth) < 0.95) continue;
    const cut::Image out = cut::finishCut(c.image, state, 4);
    ASSERT_EQ(out.argb.size(), c.image.argb.size());
    int partial = 0, oldColour = 0, soft = 0;
    const int w = c.image.width, h = c.image.height;
    // Just outside the garment: a garment pixel within 2 pixels.
    auto fringe = [&](int x, int y) {
      for (int v = std::max(0, y - 2); v <= std::min(h - 1, y + 2); ++v)
        for (int u = std::max(0, x - 2); u <= std::min(w - 1, x + 2); ++u)
          if (c.truth[size_t(v) * w + u]) return true;
      return false;
    };
    for (size_t i = 0; i < out.argb.size(); ++i) {
      const uint32_t a = out.argb[i] >> 24;
      if (a > 0 && a < 255) ++soft;
      if (c.truth[i] || a < 32 || a == 255 || !fringe(int(i % w), int(i / w))) continue;
      ++partial;
      if (distance(out.argb[i], c.image.argb[i]) < 12 &&
          distance(c.image.argb[i], 0xFFFFFF) > 40)  // a white garment edge would match
        ++oldColour;
    }
    EXPECT_GT(soft, 0) << c.name << ": the edge is not soft";
    // What is left is where the cut strays from the garment by a pixel or two; without the
    // colours from inside, nearly every such pixel keeps the background's.
    EXPECT_LE(oldColour, std::max(3, partial / 15)) << c.name << " of " << partial;
    checked += partial > 0;
  }
  EXPECT_GE(checked, 6);
}

// A picture made to fool the first cut: a red garment whose lower band has the background's
// beige, and a red patch of background apart from it. One keep stroke across the band and
// one remove stroke over the patch mend both.
TEST(SmartCutStrokes, KeepAndRemoveMendWhatTheFirstCutGotWrong) {
  constexpr int w = 240, h = 300;
  const uint32_t beige = 0xFFD8C8A8, blue = 0xFF506878, red = 0xFFC02828;
  cut::Image im{w, h, std::vector<uint32_t>(size_t(w) * h)};
  std::vector<uint8_t> truth(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = ((x / 12 + y / 12) % 2) ? beige : blue;
      if (x >= 170 && x < 210 && y >= 30 && y < 70) p = red;  // the patch
      const bool garment = x >= 50 && x < 150 && y >= 60 && y < 260;
      if (garment) p = y >= 200 ? beige : red;
      im.argb[size_t(y) * w + x] = p;
      truth[size_t(y) * w + x] = garment ? 255 : 0;
    }
  const std::vector<uint8_t> seed(size_t(w) * h, 255);
  const cut::CutState first = cut::proposeCut(im, seed);
  const double before = cut::overlap(cut::hardMask(first), truth);
  cut::Stroke keep{cut::Mark::Keep, 24, {{60, 230}, {100, 230}, {140, 230}}};
  cut::Stroke remove{cut::Mark::Remove, 30, {{180, 40}, {200, 60}}};
  const cut::CutState mended = cut::refineCut(cut::refineCut(first, keep), remove);
  const double after = cut::overlap(cut::hardMask(mended), truth);
  std::printf("before %.3f after %.3f\n", before, after);
  EXPECT_LT(before, 0.9);
  EXPECT_GT(after, 0.97);
  // Each stroke works from where the cut stands: the first state is not changed.
  EXPECT_EQ(cut::overlap(cut::hardMask(first), truth), before);
}

struct BadInput {
  const char* name;
  int w, h;
  bool oneColour;
  cut::Stroke stroke;
};

TEST(SmartCutBadInput, SmallOneColourAndStrokesOutsideTheTable) {
  const BadInput inputs[] = {
      {"one colour", 120, 160, true, {cut::Mark::Remove, 20, {{60, 80}}}},
      {"smaller than the brush", 3, 4, false, {cut::Mark::Remove, 100, {{1, 1}, {2, 3}}}},
      {"one pixel", 1, 1, false, {cut::Mark::Keep, 10, {{0, 0}}}},
      {"stroke outside", 80, 90, false, {cut::Mark::Remove, 30, {{-500, -500}, {-400, -900}}}},
      {"stroke far away", 80, 90, false, {cut::Mark::Remove, 1e9, {{1e300, -1e300}}}},
      {"stroke of no number", 80, 90, false, {cut::Mark::Keep, 10, {{NAN, 5}, {5, INFINITY}}}},
  };
  for (const BadInput& in : inputs) {
    SCOPED_TRACE(in.name);
    cut::Image im{in.w, in.h, std::vector<uint32_t>(size_t(in.w) * in.h, 0xFF336699)};
    if (!in.oneColour)
      for (size_t i = 0; i < im.argb.size(); ++i)
        if ((i * 7919) % 5 == 0) im.argb[i] = 0xFFEEDD00;
    // The flood fill took everything of the one-colour picture.
    const std::vector<uint8_t> seed(im.argb.size(), in.oneColour ? 0 : 255);
    const cut::CutState first = cut::proposeCut(im, seed);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.width(), in.w);
    const cut::CutState next = cut::refineCut(first, in.stroke);
    const cut::Image out = cut::finishCut(im, next);
    ASSERT_EQ(out.width, in.w);
    ASSERT_EQ(out.argb.size(), im.argb.size());
    if (in.oneColour) {
      EXPECT_TRUE(
          std::all_of(out.argb.begin(), out.argb.end(), [](uint32_t p) { return (p >> 24) == 0; }));
    }
    if (in.stroke.points.front().x < 0 || !std::isfinite(in.stroke.points.front().x)) {
      EXPECT_EQ(cut::hardMask(next), cut::hardMask(first)) << "a stroke off the picture changed it";
    }
  }
  // No picture, or a finish for another picture's cut, gives nothing.
  EXPECT_TRUE(cut::proposeCut(cut::Image{}, {}).empty());
  const cut::Image small{4, 4, std::vector<uint32_t>(16, 0xFF000000)};
  EXPECT_TRUE(
      cut::finishCut(cut::Image{5, 4, std::vector<uint32_t>(20)}, cut::proposeCut(small, {}))
          .empty());
}

// A picture at the decoder's 24-megapixel limit is cut on its reduced copy and finished at
// its own size.
TEST(SmartCutBadInput, PictureAtTheDecodeLimit) {
  constexpr int w = 4000, h = 6000;
  cut::Image im{w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFE0E0E0)};
  for (int y = 1500; y < 4500; ++y)
    std::fill_n(im.argb.begin() + size_t(y) * w + 1000, 2000, 0xFF802020);
  const cut::CutState state = cut::proposeCut(im, {});
  EXPECT_LE(std::max(state.workWidth(), state.workHeight()), cut::kWorkSide);
  const cut::Image out = cut::finishCut(im, state, 4);
  ASSERT_EQ(out.argb.size(), im.argb.size());
  EXPECT_EQ(out.argb[size_t(3000) * w + 2000] >> 24, 255u);
  EXPECT_EQ(out.argb[size_t(100) * w + 100] >> 24, 0u);
}

}  // namespace
