/*
 * Runs the desktop camera in a headless host, with GStreamer test pictures in place of hardware. A
 * request opens a preview on the stage, the test taps or presses keys as the user would, and the
 * request's listener hears the outcome. Answers are looked for after a further tick, so frames()
 * stands between an action and its check, while Heard keeps the answers in order. The last test
 * works on CameraStream alone and pins down what becomes of frames nobody takes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/ImageDecode.h"
#include "platform/media/CameraProvider.h"
#include "platform/media/CameraStream.h"
#include "platform/media/DesktopCamera.h"
#include "platform/media/MediaHandle.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// Live test pictures of one colour: 320x240, 30 frames a second.
std::string solid(const char* argb) {
  // The colour text has the same 0xAARRGGBB form that getPixel32 values are compared in, so a test
  // can use the same digits for both.
  return std::string("videotestsrc is-live=true pattern=solid-color foreground-color=") + argb +
         " ! capsfilter caps=video/x-raw,width=320,height=240,framerate=30/1";
}

// A provider whose access the user refuses.
class RefusingProvider : public CameraProvider {
 public:
  // Claims a camera, so isSupported() can hold until open() is tried and only the refusal changes
  // it.
  bool present() override { return true; }
  // Answers before open() returns, so the caller must cope with a callback that runs inside its
  // own call.
  void open(Done done) override { done({true, "the user said no", {}}); }
  void close() override {}
};

// Writes every answer down as text, so a test can compare the whole history at once. Only a select
// adds to handles, so its indexes count selects, not answers. The callbacks keep a pointer to this
// object, which must therefore stay in place for as long as a camera may call them.
struct Heard {
  std::vector<std::string> answers;
  std::vector<MediaHandle> handles;
  MediaSource::Listener listener() {
    MediaSource::Listener l{
        [this](const MediaHandle& h) {
          answers.push_back("select");
          handles.push_back(h);
        },
        [this] { answers.push_back("cancel"); },
        [this](const std::string& text) { answers.push_back("error " + text); }};
    l.onUnavailable = [this] { answers.push_back("unavailable"); };
    return l;
  }
};

// Cameras are locals of the test bodies, so a test lets go of its own while host, shots and heard
// still stand.
struct DesktopCameraTest : testing::Test {
  HeadlessHost host{640, 960};
  testing_support::TempDir shots;
  Heard heard;

  // Each pipeline text stands for one camera: a single one leaves out the switch button, and an
  // empty list means no support.
  std::shared_ptr<DesktopCamera> camera(std::vector<std::string> pipelines) {
    return std::make_shared<DesktopCamera>(
        host.stagePtr(), makePipelineCameraProvider(std::move(pipelines)), shots.path());
  }
  // Lets `n` frame ticks pass.
  void frames(int n) { host.advance(n * 17.0); }
  // The preview's frame pixel at the stage's centre.
  static uint32_t centre(const DesktopCamera& c) {
    // The preview must be open, since it is dereferenced at once. One that has no frame yet reads
    // as 0, which is 255 away from 0xFFFF0000 and so fails a colour check instead of crashing.
    const PixelBufferPtr& f = c.preview()->frame();
    return f ? f->getPixel32(f->width() / 2, f->height() / 2) : 0;
  }
};

// Per-channel distance of two 0xAARRGGBB values.
int distance(uint32_t a, uint32_t b) {
  // Gives the largest difference among red, green and blue; alpha is left out. For 0xFF3366CC and
  // 0xFF3368C9 the differences are 0, 2 and 3, so the result is 3. The bytes become int before the
  // subtraction because an unsigned one would wrap below zero.
  int worst = 0;
  for (int shift : {16, 8, 0})
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

}  // namespace

TEST_F(DesktopCameraTest, ThePreviewCoversTheStageAndTheShutterGivesTheFrameAsAJpeg) {
  auto cam = camera({solid("0xFF3366CC")});
  ASSERT_TRUE(cam->isSupported());
  cam->open(heard.listener());
  frames(1);
  ASSERT_TRUE(cam->previewOpen());
  EXPECT_EQ(cam->preview()->parent(), &host.stage()) << "over everything";
  frames(10);
  EXPECT_GE(cam->framesShown(), 2);
  // The 320x240 frame is scaled to cover the whole 640x960 view.
  const PixelBufferPtr& frame = cam->preview()->frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width(), 640);
  EXPECT_EQ(frame->height(), 960);
  // The corner tells covering from mere fitting: fitted to the width, 320x240 becomes 640x480 and
  // leaves part of the 960 rows bare.
  EXPECT_LE(distance(frame->getPixel32(0, 0), 0xFF3366CC), 2);
  EXPECT_LE(distance(centre(*cam), 0xFF3366CC), 2);
  EXPECT_FALSE(host.findTouchable("cameraSwitch")) << "one camera: no switch";
  EXPECT_TRUE(heard.answers.empty());

  ASSERT_TRUE(host.tap("cameraShutter"));
  frames(1);
  EXPECT_FALSE(cam->previewOpen());
  // Must hold before handles[0] is read: one "select" means one handle.
  ASSERT_EQ(heard.answers, std::vector<std::string>{"select"});
  const MediaHandle& shot = heard.handles[0];
  EXPECT_FALSE(shot.isSynchronous()) << "the file is written after the answer";
  frames(1);
  ASSERT_TRUE(shot.complete()) << shot.error();
  const DecodedImage decoded = decodeImageFile(shot.file());
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.pixels->width(), 320) << "the shot is the camera's whole frame";
  EXPECT_EQ(decoded.pixels->height(), 240);
  // The tolerance is 6 here against 2 for the preview, because JPEG is lossy and may shift even a
  // flat colour slightly.
  EXPECT_LE(distance(decoded.pixels->getPixel32(160, 120), 0xFF3366CC), 6);

  // The shots go with the camera.
  const std::filesystem::path file = shot.file();
  // The handle is still alive at this point, so the file's life is shown to follow the camera and
  // not the handle.
  cam.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DesktopCameraTest, SwitchCloseAndTheAppsCancel) {
  // What lies below is not drawn while frames cover it, and comes back as it was.
  auto below = std::make_shared<Container>();
  auto hiddenBelow = std::make_shared<Container>();
  // A child that was hidden beforehand tells restoring the earlier state apart from simply showing
  // everything again.
  hiddenBelow->setVisible(false);
  host.stage().addChild(below);
  host.stage().addChild(hiddenBelow);
  auto cam = camera({solid("0xFFFF0000"), solid("0xFF0000FF")});
  cam->open(heard.listener());
  frames(5);
  EXPECT_FALSE(below->visible());
  ASSERT_TRUE(host.findTouchable("cameraSwitch"));
  EXPECT_LE(distance(centre(*cam), 0xFFFF0000), 2);
  ASSERT_TRUE(host.tap("cameraSwitch"));
  frames(5);
  EXPECT_EQ(cam->currentCamera(), 1);
  EXPECT_LE(distance(centre(*cam), 0xFF0000FF), 2);
  ASSERT_TRUE(host.tap("cameraSwitch"));
  frames(5);
  EXPECT_EQ(cam->currentCamera(), 0) << "round again";
  EXPECT_LE(distance(centre(*cam), 0xFFFF0000), 2);

  ASSERT_TRUE(host.tap("cameraClose"));
  frames(1);
  EXPECT_FALSE(cam->previewOpen());
  EXPECT_EQ(heard.answers, std::vector<std::string>{"cancel"});
  EXPECT_TRUE(below->visible());
  EXPECT_FALSE(hiddenBelow->visible());

  // Escape and Back close it the same way.
  for (Key key : {Key::Escape, Key::Back}) {
    // Cleared so that each key is judged by its own single "cancel".
    heard.answers.clear();
    cam->open(heard.listener());
    frames(2);
    ASSERT_TRUE(cam->previewOpen());
    host.key(key);
    frames(1);
    EXPECT_FALSE(cam->previewOpen());
    EXPECT_EQ(heard.answers, std::vector<std::string>{"cancel"});
  }
  host.key(Key::Escape);
  frames(1);
  EXPECT_EQ(heard.answers, std::vector<std::string>{"cancel"}) << "a closed preview hears no key";

  // The app no longer wants a picture: the preview goes without an answer.
  const MediaSource::RequestId id = cam->open(heard.listener());
  frames(3);
  ASSERT_TRUE(cam->previewOpen());
  cam->cancel(id);
  frames(3);
  EXPECT_FALSE(cam->previewOpen());
  // The one entry is left over from the last round of the key loop, so an unchanged list shows
  // that cancel(id) added no answer.
  EXPECT_EQ(heard.answers, std::vector<std::string>{"cancel"});
  EXPECT_TRUE(cam->isSupported()) << "and the camera serves the next request";
}

TEST_F(DesktopCameraTest, AStreamThatFailsMidPreviewClosesItWithOneError) {
  // The identity element passes buffers through and raises an error once its count is used up,
  // which breaks a stream that had started well.
  auto cam = camera({solid("0xFF00FF00") + " ! identity error-after=4"});
  cam->open(heard.listener());
  // Ticks until the preview closes, but at most 30 times, so a stream that never fails ends in a
  // failed check and not in an endless loop.
  for (int i = 0; i < 30 && cam->previewOpen(); ++i) frames(1);
  EXPECT_FALSE(cam->previewOpen());
  frames(1);  // the answer's tick
  ASSERT_EQ(heard.answers.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(heard.answers[0].rfind("error ", 0), 0u) << heard.answers[0];
  // The prefix "error " is six characters long, so a greater size means that some text follows it.
  EXPECT_GT(heard.answers[0].size(), 6u) << "with GStreamer's text";
  frames(10);
  EXPECT_EQ(heard.answers.size(), 1u);
  EXPECT_TRUE(cam->isSupported()) << "a failed stream is no refusal";

  // A source that cannot be made at all is an error too, and no preview stays.
  auto broken = camera({"no-such-element-here"});
  broken->open(heard.listener());
  frames(2);
  EXPECT_FALSE(broken->previewOpen());
  // The same Heard serves both cameras, so this failure raises the count from 1 to 2.
  ASSERT_EQ(heard.answers.size(), 2u);
  EXPECT_EQ(heard.answers[1].rfind("error ", 0), 0u);
}

TEST_F(DesktopCameraTest, NoCameraAndARefusedAccessAreUnavailable) {
  auto none = camera({});
  EXPECT_FALSE(none->isSupported());
  // Opening is allowed without support and must still answer the listener.
  none->open(heard.listener());
  frames(1);
  EXPECT_EQ(heard.answers, std::vector<std::string>{"unavailable"});

  auto refused = std::make_shared<DesktopCamera>(
      host.stagePtr(), std::make_unique<RefusingProvider>(), shots.path());
  EXPECT_TRUE(refused->isSupported()) << "until the user is asked";
  refused->open(heard.listener());
  frames(1);
  EXPECT_EQ(heard.answers, (std::vector<std::string>{"unavailable", "unavailable"}));
  // The provider goes on saying present(), so it is the refused open() that ends support, whereas
  // a failed stream leaves it standing.
  EXPECT_FALSE(refused->isSupported());
  EXPECT_FALSE(refused->previewOpen());
}

// Frames the UI thread does not take in time are dropped: only the newest waits for it.
TEST(CameraStream, OnlyTheNewestFrameIsKept) {
  // 64x48 is the size asked for the preview, while the pipeline makes frames of 160x120; a taken
  // frame carries both.
  CameraStream stream(64, 48);
  std::string error;
  ASSERT_TRUE(stream.start(
      "videotestsrc num-buffers=10 ! capsfilter caps=video/x-raw,width=160,height=120", error))
      << error;
  ASSERT_TRUE(stream.waitForEnd(10000)) << "ten frames, then the end";
  // Nothing is taken while the stream runs, so each new frame pushes out the one before: of ten,
  // nine are dropped and one waits.
  EXPECT_EQ(stream.droppedFrames(), 9u);
  const std::optional<CameraStream::Taken> taken = stream.takeFrame();
  ASSERT_TRUE(taken);
  // videotestsrc counts its buffers from 0, so the tenth carries offset 9.
  EXPECT_EQ(GST_BUFFER_OFFSET(gst_sample_get_buffer(taken->frame->sample)), 9u) << "the last";
  EXPECT_EQ(taken->frame->width, 160);
  EXPECT_EQ(taken->preview->width(), 64);
  EXPECT_EQ(taken->preview->height(), 48);
  EXPECT_FALSE(stream.takeFrame()) << "taken once";
  // The end is held apart from the frame: taking the frame has not used it up.
  const std::optional<std::string> end = stream.takeEnd();
  ASSERT_TRUE(end);
  EXPECT_FALSE(stream.takeEnd()) << "the end is told once";
}
