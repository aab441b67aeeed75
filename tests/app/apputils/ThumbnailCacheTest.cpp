#include "app/apputils/ThumbnailCache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"
#include "tests/support/TempDir.h"

using kelmora::ThumbnailCache;
using testing_support::TempDir;

namespace {

// Thumbnails of 10 x 10 pixels (400 bytes each) in a folder, and a clock that waits for the
// decodes at each tick.
struct CacheTest : ::testing::Test {
  TempDir dir;
  platform::FrameClock clock;
  double now = 0;

  CacheTest() { clock.setWaitsForBackgroundWork(true); }

  std::filesystem::path thumb(const std::string& name, int side = 10) {
    const std::filesystem::path file = dir / (name + ".png");
    if (std::filesystem::exists(file)) return file;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    return file;
  }
  void tick() {
    now += platform::FrameClock::kFrameMs;
    clock.tick(now);
  }
  static std::vector<std::string> names(const ThumbnailCache& cache) {
    std::vector<std::string> out;
    for (const auto& f : cache.order()) out.push_back(f.stem().string());
    return out;
  }
  // Asks for `name` and ticks until it has arrived; answers whether it was handed over at
  // once (kept) rather than after a decode.
  bool show(ThumbnailCache& cache, const std::string& name) {
    bool answered = false;
    auto ticket = cache.request(thumb(name), [&](const platform::DecodedImage& image) {
      EXPECT_TRUE(image.ok()) << image.error;
      answered = true;
    });
    const bool atOnce = answered;
    for (int i = 0; i < 3 && !answered; ++i) tick();
    EXPECT_TRUE(answered) << name;
    return atOnce;
  }
};

}  // namespace

// The least recently shown goes first, and the bytes kept never pass the bound.
TEST_F(CacheTest, KeepsAtMostItsBytesAndDropsTheLeastRecentlyShown) {
  ThumbnailCache cache(clock, 64, 3 * 400);
  struct Step {
    const char* show;
    bool atOnce;
    std::vector<std::string> order;  // most recently shown first
  };
  const Step steps[] = {
      {"a", false, {"a"}},           {"b", false, {"b", "a"}}, {"c", false, {"c", "b", "a"}},
      {"a", true, {"a", "c", "b"}},   // shown again: kept, now the most recent
      {"d", false, {"d", "a", "c"}},  // b was the least recently shown
      {"b", false, {"b", "d", "a"}},  // decoded again, c goes
      {"a", true, {"a", "b", "d"}},
  };
  int decodes = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.show);
    EXPECT_EQ(show(cache, s.show), s.atOnce);
    decodes += s.atOnce ? 0 : 1;
    EXPECT_EQ(names(cache), s.order);
    EXPECT_LE(cache.bytes(), cache.byteBound());
    EXPECT_EQ(cache.bytes(), 400 * s.order.size());
  }
  EXPECT_EQ(cache.decodesStarted(), decodes);

  // A thumbnail larger than the whole bound is handed over but not kept, and pushes nothing
  // out.
  thumb("huge", 20);
  EXPECT_FALSE(show(cache, "huge"));
  EXPECT_FALSE(cache.holds(dir / "huge.png"));
  EXPECT_EQ(names(cache), (std::vector<std::string>{"a", "b", "d"}));
}

// However many rows ask for a thumbnail while it decodes, it is decoded once; a request
// given up is not answered, and the decode is still kept.
TEST_F(CacheTest, OneDecodeAnswersEveryRequestUnlessGivenUp) {
  ThumbnailCache cache(clock, 64, 1 << 20);
  int first = 0, second = 0, givenUp = 0;
  auto t1 = cache.request(thumb("a"), [&](const platform::DecodedImage&) { ++first; });
  auto t2 = cache.request(thumb("a"), [&](const platform::DecodedImage&) { ++second; });
  auto t3 = cache.request(thumb("a"), [&](const platform::DecodedImage&) { ++givenUp; });
  EXPECT_TRUE(cache.decoding(thumb("a")));
  t3.cancel();
  tick();
  tick();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(givenUp, 0);
  EXPECT_EQ(cache.decodesStarted(), 1);
  EXPECT_TRUE(show(cache, "a"));

  // An answer that lets go of a later request (a row leaving the list) stops that answer.
  ThumbnailCache::Ticket later;
  int laterAnswers = 0;
  auto early = cache.request(thumb("b"), [&](const platform::DecodedImage&) { later.cancel(); });
  later = cache.request(thumb("b"), [&](const platform::DecodedImage&) { ++laterAnswers; });
  tick();
  tick();
  EXPECT_EQ(laterAnswers, 0);
  EXPECT_TRUE(cache.holds(thumb("b")));
}

// Thumbnails decoded ahead are there when asked for; a file that cannot be decoded is said
// at once the next time; forgetting a file decodes it again.
TEST_F(CacheTest, PrefetchFailureAndForget) {
  ThumbnailCache cache(clock, 64, 1 << 20);
  cache.prefetch(thumb("ahead"));
  cache.prefetch(thumb("ahead"));
  tick();
  tick();
  EXPECT_EQ(cache.decodesStarted(), 1);
  EXPECT_TRUE(show(cache, "ahead"));

  std::string error;
  bool atOnce = false;
  auto none = cache.request(dir / "gone.png",
                            [&](const platform::DecodedImage& image) { error = image.error; });
  tick();
  tick();
  EXPECT_FALSE(error.empty());
  error.clear();
  auto again = cache.request(dir / "gone.png", [&](const platform::DecodedImage& image) {
    error = image.error;
    atOnce = true;
  });
  EXPECT_TRUE(atOnce);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(cache.decodesStarted(), 2);

  // A file written anew under a name the cache knows is read again once forgotten.
  cache.forget(thumb("ahead"));
  EXPECT_FALSE(cache.holds(thumb("ahead")));
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_FALSE(show(cache, "ahead"));
  EXPECT_EQ(cache.decodesStarted(), 3);
}
