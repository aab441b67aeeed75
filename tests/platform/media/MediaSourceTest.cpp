/*
 * Checks how requests for a picture are answered. A test opens a source with a listener, a
 * scripted back end supplies the answer, and the listener hears it when the frame clock next
 * ticks. A tick() therefore has to stand between giving an answer and checking what was heard. The
 * listeners write plain strings into one list, so a single comparison covers the order, the kind
 * of answer and the source it came from. The handle that carries the picked file is tested first,
 * without a clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/MediaHandle.h"
#include "platform/media/MediaSource.h"
#include "platform/media/ScriptedMedia.h"
#include "platform/time/FrameClock.h"

using namespace platform;

namespace {

// Records every answer a request's listener hears, in order.
struct Answers {
  std::vector<std::string> heard;
  // Grows only on a select, so its indexes stop matching `heard` once a cancel or an error came
  // in.
  std::vector<MediaHandle> handles;

  // The callbacks keep a pointer to this object, so it must outlive the tick that delivers to
  // them. `who` is copied into each one, which lets several sources write to the same list.
  MediaSource::Listener listener(const std::string& who = "") {
    return {[this, who](const MediaHandle& h) {
              heard.push_back(who + "select " + h.file().string());
              handles.push_back(h);
            },
            [this, who] { heard.push_back(who + "cancel"); },
            [this, who](const std::string& text) { heard.push_back(who + "error " + text); }};
  }
};

struct MediaTest : testing::Test {
  FrameClock clock;
  double now = 0;
  // `now` moves on before the clock sees it, so the first tick comes at one frame length, not at
  // 0.
  void tick() { clock.tick(now += FrameClock::kFrameMs); }
};

}  // namespace

TEST(MediaHandle, SynchronousAndAsynchronousHandlesFollowTheirTable) {
  const MediaHandle empty;
  EXPECT_FALSE(empty.valid());
  EXPECT_FALSE(empty.complete());
  bool ran = false;
  // `ran` is used again below: it has to be still false here, or the check on the ready handle
  // would prove nothing.
  empty.whenDone([&] { ran = true; });
  EXPECT_FALSE(ran) << "an empty handle never completes";

  const MediaHandle ready = MediaHandle::ready("/photos/a.jpg");
  EXPECT_TRUE(ready.isSynchronous());
  EXPECT_TRUE(ready.complete());
  EXPECT_EQ(ready.file(), "/photos/a.jpg");
  ready.whenDone([&] { ran = true; });
  EXPECT_TRUE(ran) << "a complete handle answers at once";

  MediaHandle later = MediaHandle::pending();
  const MediaHandle copy = later;
  EXPECT_FALSE(later.isSynchronous());
  EXPECT_FALSE(later.complete());
  EXPECT_TRUE(later.file().empty());
  int calls = 0;
  // The callback is registered on the copy while finish() is called on `later`, so it can only run
  // if both refer to the same state.
  copy.whenDone([&] {
    ++calls;
    EXPECT_EQ(copy.file(), "/cloud/b.jpg") << "the file is known when the callback runs";
  });
  EXPECT_EQ(calls, 0);
  later.finish("/cloud/b.jpg");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(copy.complete()) << "copies share one state";
  // Neither a second file nor a failure may change a finished handle: the callback count stays at
  // 1 and the first path stays.
  later.finish("/cloud/other.jpg");
  later.fail("too late");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(copy.file(), "/cloud/b.jpg") << "the first ending counts";
  EXPECT_FALSE(copy.failed());

  MediaHandle broken = MediaHandle::pending();
  broken.whenDone([&] { ++calls; });
  // The reason is left empty on purpose, as the handle has to supply a text itself. The callback
  // runs on a failure too (`calls` goes from 1 to 2), so code using whenDone() must look at
  // failed() or complete().
  broken.fail("");
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(broken.failed());
  EXPECT_FALSE(broken.complete());
  EXPECT_FALSE(broken.error().empty()) << "a failure always says why";
}

TEST_F(MediaTest, AnswersArriveOnALaterTickAndEndTheRequest) {
  ScriptedMedia media(clock);
  MediaSource& library = *media.library();
  Answers a;
  const MediaSource::RequestId id = library.open(a.listener());
  EXPECT_TRUE(library.isOpen(id));
  // The two effects come at different times: the request closes inside pick(), while the listener
  // is called only by the tick.
  media.pick("/photos/shirt.jpg");
  EXPECT_FALSE(library.isOpen(id)) << "the answer ends the request";
  EXPECT_TRUE(a.heard.empty()) << "nothing is heard inside the back end's call";
  tick();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"select /photos/shirt.jpg"}));
  ASSERT_EQ(a.handles.size(), 1u);
  EXPECT_TRUE(a.handles[0].isSynchronous());

  // Cancel and error, each on its own request.
  library.open(a.listener());
  // The cancel closes its request at once, so the same source can open again without a tick
  // between. Both answers then arrive in the one tick, in the order given.
  media.cancel();
  library.open(a.listener());
  media.fail("the disk is gone");
  tick();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"select /photos/shirt.jpg", "cancel",
                                               "error the disk is gone"}));
  EXPECT_EQ(library.requestCount(), 3);
}

TEST_F(MediaTest, AnswersGivenAheadWaitForTheNextRequestInOrder) {
  ScriptedMedia media(clock);
  // With no request open, the answers are queued. They belong to no particular source: the camera
  // opens first and takes the file, the library opens next and takes the cancel.
  media.pick("/a.jpg");
  media.cancel();
  EXPECT_EQ(media.queuedAnswers(), 2u);
  Answers a;
  media.camera()->open(a.listener("camera "));
  tick();
  media.library()->open(a.listener("library "));
  tick();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"camera select /a.jpg", "library cancel"}));
  EXPECT_EQ(media.queuedAnswers(), 0u);
  // Nothing is left over: the next request waits.
  media.library()->open(a.listener("library "));
  tick();
  EXPECT_EQ(a.heard.size(), 2u);
  EXPECT_TRUE(media.library()->requestOpen());
}

TEST_F(MediaTest, AnswerGoesToTheSourceOpenedLast) {
  ScriptedMedia media(clock);
  Answers a;
  media.library()->open(a.listener("library "));
  media.camera()->open(a.listener("camera "));
  // Each source has its own open request here. The first pick answers and closes the camera's,
  // which leaves the library's as the latest open one for the second pick.
  media.pick("/x.jpg");
  media.pick("/y.jpg");
  tick();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"camera select /x.jpg", "library select /y.jpg"}));
}

TEST_F(MediaTest, ANewRequestTakesOverTheOpenOneAndCancelIsSilent) {
  ScriptedMedia media(clock);
  MediaSource& camera = *media.camera();
  Answers first, second;
  const MediaSource::RequestId one = camera.open(first.listener());
  // Opening the same source again drops request `one` without telling its listener, so a caller
  // gets no cancel when it is replaced.
  const MediaSource::RequestId two = camera.open(second.listener());
  EXPECT_NE(one, two);
  EXPECT_FALSE(camera.isOpen(one));
  EXPECT_TRUE(camera.isOpen(two));
  camera.cancel(one);  // no longer the open one: nothing happens
  EXPECT_TRUE(camera.isOpen(two));
  media.pick("/shot.jpg");
  tick();
  EXPECT_TRUE(first.heard.empty());
  EXPECT_EQ(second.heard, (std::vector<std::string>{"select /shot.jpg"}));

  const MediaSource::RequestId three = camera.open(second.listener());
  camera.cancel(three);
  EXPECT_FALSE(camera.requestOpen());
  media.pick("/later.jpg");  // waits for a request: the cancelled one hears nothing
  tick();
  EXPECT_EQ(second.heard.size(), 1u);
  EXPECT_EQ(media.queuedAnswers(), 1u);
}

TEST_F(MediaTest, UnsupportedServicesAnswerAnErrorAndNeverInsideOpen) {
  UnsupportedMediaSource none(clock, "no camera here");
  EXPECT_FALSE(none.isSupported());
  Answers a;
  const MediaSource::RequestId id = none.open(a.listener());
  // Even a request that can only fail gets a nonzero id.
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(a.heard.empty());
  tick();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"error no camera here"}));

  ScriptedMedia media(clock);
  media.setCameraSupported(false);
  EXPECT_FALSE(media.camera()->isSupported());
  EXPECT_TRUE(media.library()->isSupported());
  media.pick("/kept.jpg");
  media.camera()->open(a.listener());
  tick();
  // rfind() with position 0 can match only at the start, so this tests the prefix and leaves the
  // wording of the error free.
  EXPECT_EQ(a.heard.back().rfind("error ", 0), 0u) << a.heard.back();
  EXPECT_EQ(media.queuedAnswers(), 1u) << "an unsupported source takes no scripted answer";
}

TEST_F(MediaTest, AnAnswerOnItsWaySurvivesItsSource) {
  Answers a;
  {
    ScriptedMedia media(clock);
    media.library()->open(a.listener());
    // The answer is already on its way to the clock when the block destroys the media object.
    // Clock and listener live on outside, and the tick still delivers.
    media.pick("/gone.jpg");
  }
  tick();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"select /gone.jpg"}));
}
