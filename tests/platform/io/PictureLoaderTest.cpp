/*
 * Loads pictures through loadPictureAsync and checks when, how often and in what shape they reach
 * the callback. Decoding goes on apart from the caller, while delivery happens in a FrameClock
 * tick, so the tests drive the two halves by hand: waitUntilDecoded() makes the result ready, then
 * frame() lets the clock hand it over. The last test takes delivery away, by destroying the clock
 * or cancelling the load, and expects silence.
 */
#include "platform/io/PictureLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/io/CodecTestSupport.h"

using namespace platform;
using codec_test::fixture;

namespace {

// Steps from the clock's own time, so repeated calls keep moving it forward by one frame each.
void frame(FrameClock& clock) {
  clock.tick(clock.now() + FrameClock::kFrameMs);
}

}  // namespace

TEST(PictureLoader, DeliversTheUprightPictureInsideALaterTick) {
  FrameClock clock;
  std::vector<DecodedImage> results;
  // Turns true with the first tick and stays so; a delivery during the call or the wait would
  // still find it false.
  bool insideTick = false;
  clock.addFrameListener([&] { insideTick = true; });  // runs before the load's listener
  PictureLoad load =
      loadPictureAsync(clock, fixture("exif/camera-orient6.jpg"), [&](DecodedImage d) {
        EXPECT_TRUE(insideTick);
        results.push_back(std::move(d));
      });
  EXPECT_TRUE(results.empty());  // never during the call
  load.waitUntilDecoded();
  EXPECT_TRUE(load.decoded());
  EXPECT_TRUE(results.empty());  // decoded, but not handed over between ticks
  frame(clock);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].ok()) << results[0].error;
  EXPECT_EQ(results[0].exifOrientation, 6);
  // Orientation 6 is a quarter turn, so the sides swap: the picture stored 640 wide comes out 640
  // high.
  EXPECT_EQ(results[0].pixels->width(), 428);
  EXPECT_EQ(results[0].pixels->height(), 640);
  for (int i = 0; i < 3; ++i) frame(clock);
  EXPECT_EQ(results.size(), 1u);  // exactly once
}

TEST(PictureLoader, AsStoredKeepsTheDecodedOrientation) {
  FrameClock clock;
  std::optional<DecodedImage> result;
  auto load = loadPictureAsync(
      clock, fixture("exif/camera-orient6.jpg"), [&](DecodedImage d) { result = std::move(d); },
      PictureOrientation::AsStored);
  load.waitUntilDecoded();
  frame(clock);
  // The optional is tested first, so a callback that never came fails here instead of reading an
  // empty value.
  ASSERT_TRUE(result && result->ok());
  EXPECT_EQ(result->pixels->width(), 640);
  EXPECT_FALSE(clock.wantsEveryFrame());  // the load's listener is gone
}

TEST(PictureLoader, AFailureArrivesAsAnError) {
  FrameClock clock;
  std::optional<DecodedImage> result;
  auto load = loadPictureAsync(clock, fixture("bad/truncated.jpg"),
                               [&](DecodedImage d) { result = std::move(d); });
  load.waitUntilDecoded();
  frame(clock);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok());
  EXPECT_FALSE(result->error.empty());
}

TEST(PictureLoader, ResultsReadyTogetherArriveInTheOrderAsked) {
  FrameClock clock;
  std::vector<std::string> order;
  const std::vector<std::string> names = {"photos/clothes-dress.jpg", "photos/person-512.png",
                                          "photos/clothes-hat.jpg", "photos/kitten-on-white.jpg"};
  std::vector<PictureLoad> loads;
  for (const auto& n : names)
    loads.push_back(loadPictureAsync(clock, fixture(n), [&order, n](DecodedImage d) {
      EXPECT_TRUE(d.ok()) << d.error;
      order.push_back(n);
    }));
  // All the loads are ready before the one tick, whichever decode finished first, so the list
  // shows the order of delivery alone.
  for (auto& l : loads) l.waitUntilDecoded();
  frame(clock);
  EXPECT_EQ(order, names);
}

TEST(PictureLoader, NoCallbackAfterCancelOrOnceTheClockIsGone) {
  // Both callbacks share ownership of this count, so it stays valid however long a load keeps its
  // callback.
  auto calls = std::make_shared<int>(0);
  // Declared outside the block so that the handle outlives its clock.
  PictureLoad orphan;
  {
    FrameClock clock;
    orphan = loadPictureAsync(clock, fixture("photos/kitten-on-white.jpg"),
                              [calls](DecodedImage) { ++*calls; });
  }
  orphan.waitUntilDecoded();  // the worker finishes with nowhere to deliver

  FrameClock clock;
  PictureLoad cancelled = loadPictureAsync(clock, fixture("photos/clothes-shoe.jpg"),
                                           [calls](DecodedImage) { ++*calls; });
  cancelled.cancel();
  // Waiting must still return after cancel(); the two ticks then give a stray delivery its chance
  // to show.
  cancelled.waitUntilDecoded();
  frame(clock);
  frame(clock);
  EXPECT_EQ(*calls, 0);
  EXPECT_FALSE(clock.wantsEveryFrame());
}
