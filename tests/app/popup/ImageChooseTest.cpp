#include "app/popup/ImageChoose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/mobile/ui/UIButton.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/headless/Script.h"
#include "platform/media/Exif.h"
#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using codec_test::fixture;
using testing_support::AppHarness;
using testing_support::findIn;
using testing_support::logged;

namespace {

// One picture handed over, and to whom.
struct Delivery {
  std::string to;
  platform::PixelBufferPtr picture;
};

// The whole app, the popup shown by a watching opener for `target`.
struct ImageChooseTest : testing::Test {
  explicit ImageChooseTest(AppHarness::Devices devices = {}) : app(640, 960, devices) {
    app.startUp();
    platform::log::clear();
  }

  // Opens the popup as the try-on screen (0) or the profile screen (1) does, with a receiver
  // that records which opener got what.
  void show(int target = ImageChoose::kTryonPhoto) {
    const std::string to = target == ImageChoose::kProfilePhoto ? "profile" : "tryon";
    popup().showPopup(target, [this, to](const platform::PixelBufferPtr& b) {
      deliveries.push_back({to, b});
    });
  }

  ImageChoose& popup() { return *app.main->imageChoose; }
  platform::ScriptedMedia& media() { return app.host.media(); }
  void tap(const std::string& name) { ASSERT_TRUE(app.host.tap(name)) << name; }
  // A take button without a camera is shown as unavailable: at 30 %, taking no touches. A
  // touch where it lies lands on the panel behind it.
  void tapUnavailableTake() {
    const platform::DisplayObject* take = testing_support::findIn(popup(), "imageChooseTake");
    ASSERT_NE(take, nullptr);
    EXPECT_FALSE(app.host.findTouchable("imageChooseTake"));
    EXPECT_DOUBLE_EQ(take->alpha(), 0.3);
    const platform::Rect r = take->getBounds(&app.host.stage());
    app.host.tap(r.x + r.width / 2, r.y + r.height / 2);
  }
  // Taps choose, picks `file` in the library and lets the picture arrive.
  void chooseFile(const std::filesystem::path& file) {
    tap("imageChooseChoose");
    media().pick(file);
    app.advance(100);
  }

  AppHarness app;
  std::vector<Delivery> deliveries;
};

struct NoCamera : ImageChooseTest {
  NoCamera() : ImageChooseTest({.camera = false, .photoLibrary = false}) {}
};

}  // namespace

TEST_F(ImageChooseTest, StartsHiddenAndShowsItsPanelOverABackdropThatBlocksTouches) {
  EXPECT_FALSE(popup().visible());
  EXPECT_FALSE(app.host.findTouchable("imageChooseTake"));
  show();
  ASSERT_TRUE(popup().visible());
  platform::Stage& stage = app.host.stage();
  for (auto [x, y] : {std::pair{3.0, 3.0}, std::pair{636.0, 956.0}, std::pair{320.0, 120.0}})
    EXPECT_EQ(stage.objectUnderPoint(x, y), findIn(popup(), "imageChooseBack")) << x << "," << y;

  // The panel is centred; the three rows lie inside it, top to bottom, evenly spaced.
  const platform::Rect panel = findIn(popup(), "imageChoosePanel")->getBounds(&stage);
  EXPECT_NEAR(panel.x + panel.width / 2, 320, 1);
  EXPECT_NEAR(panel.y + panel.height / 2, 480, 1);
  std::vector<platform::Rect> rows;
  for (const char* name : {"imageChooseTake", "imageChooseChoose", "imageChooseCancel"}) {
    rows.push_back(findIn(popup(), name)->getBounds(&stage));
    EXPECT_TRUE(app.host.findTouchable(name)) << name;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_GE(rows[i].x, panel.x);
    EXPECT_LE(rows[i].x + rows[i].width, panel.x + panel.width);
    EXPECT_NEAR(rows[i].x + rows[i].width / 2, 320, 1);
  }
  const double gapTop = rows[0].y - panel.y;
  const double gap1 = rows[1].y - (rows[0].y + rows[0].height);
  const double gap2 = rows[2].y - (rows[1].y + rows[1].height);
  const double gapBottom = panel.y + panel.height - (rows[2].y + rows[2].height);
  for (double g : {gap1, gap2, gapBottom}) EXPECT_NEAR(g, gapTop, 1.5);
  EXPECT_GT(gapTop, 0);

  tap("imageChooseCancel");
  EXPECT_FALSE(popup().visible());
}

TEST_F(ImageChooseTest, TheLayoutFollowsTheScreenFactor) {
  AppHarness big(1080, 1920);
  big.startUp();
  ImageChoose& p = *big.main->imageChoose;
  p.showPopup(ImageChoose::kTryonPhoto, nullptr);
  const platform::Rect back = findIn(p, "imageChooseBack")->getBounds(&big.host.stage());
  EXPECT_EQ(back.width, 1080);
  EXPECT_EQ(back.height, 1920);
  const platform::Rect take = findIn(p, "imageChooseTake")->getBounds(&big.host.stage());
  EXPECT_NEAR(take.width, 440 * Model::getscreenFactor(), 1);
  EXPECT_NEAR(take.x + take.width / 2, 540, 1);
}

TEST_F(ImageChooseTest, TheCameraIsTestedOnceWhenBuiltAndItsShotIsHandedOver) {
  // Both picture popups were built with a camera.
  AppHarness fresh(640, 960);
  platform::log::clear();
  fresh.startUp();
  EXPECT_EQ(logged("Initializing camera..."), 2u);
  EXPECT_EQ(logged("Camera interface is not supported."), 0u);

  show();
  tap("imageChooseTake");
  EXPECT_TRUE(media().camera()->requestOpen());
  EXPECT_TRUE(popup().visible()) << "the popup stays behind the camera";
  media().pick(fixture("exif/camera-orient6.jpg"));
  app.advance(100);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].to, "tryon");
  // Stored 640x428 with orientation 6: it arrives standing, 428x640.
  EXPECT_EQ(deliveries[0].picture->width(), 428);
  EXPECT_EQ(deliveries[0].picture->height(), 640);
  EXPECT_EQ(popup().parts().exifOrientation(), platform::exif::kRotated90Clockwise);
  // The try-on canvas keeps its own view-sized copy: the popup lets its picture go.
  EXPECT_EQ(popup().parts().picture(), nullptr);
  EXPECT_EQ(deliveries[0].picture.use_count(), 1) << "only the delivery holds it";
  const platform::DecodedImage reference =
      platform::decodeImageFile(fixture("exif/camera-orient6-upright.png"));
  ASSERT_TRUE(reference.ok());
  EXPECT_LT(codec_test::meanChannelDifference(*deliveries[0].picture, *reference.pixels), 3.0);
}

TEST_F(NoCamera, TakeDoesNothingAndChooseSaysBrowsingIsNotSupported) {
  AppHarness fresh(640, 960, {.camera = false});
  platform::log::clear();
  fresh.startUp();
  EXPECT_EQ(logged("Camera interface is not supported."), 2u);
  EXPECT_EQ(logged("Initializing camera..."), 0u);

  // The line is said when the popup is built, never again on a tap.
  platform::log::clear();
  show();
  tapUnavailableTake();
  app.advance(100);
  EXPECT_EQ(media().camera()->requestCount(), 0);
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(platform::log::lines().empty()) << "take says nothing";

  tap("imageChooseChoose");
  app.advance(100);
  EXPECT_EQ(media().library()->requestCount(), 0);
  EXPECT_EQ(logged("Image browsing is not supported on this device."), 1u);
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(ImageChooseTest, LibraryAvailabilityIsAskedOnEachChooseTap) {
  show();
  media().setLibrarySupported(false);
  tap("imageChooseChoose");
  EXPECT_EQ(logged("Image browsing is not supported on this device."), 1u);
  media().setLibrarySupported(true);
  tap("imageChooseChoose");
  EXPECT_TRUE(media().library()->requestOpen());
  EXPECT_EQ(logged("Image browsing is not supported on this device."), 1u);
}

TEST_F(ImageChooseTest, TheUprightRuleOnLibraryPictures) {
  struct Case {
    std::string file;
    int width, height;  // as it arrives
    int orientation;
  };
  // The F pictures: 1 to 4 are stored 40x80, 5 to 8 are stored 80x40.
  const std::vector<Case> cases = {
      {"exif/f-orient1.jpg", 40, 80, 1}, {"exif/f-orient2.jpg", 40, 80, 2},
      {"exif/f-orient3.jpg", 40, 80, 3}, {"exif/f-orient4.jpg", 40, 80, 4},
      {"exif/f-orient5.jpg", 80, 40, 5}, {"exif/f-orient6.jpg", 40, 80, 6},
      {"exif/f-orient7.jpg", 80, 40, 7}, {"exif/f-orient8.jpg", 40, 80, 8},
      {"exif/f-no-tag.jpg", 50, 70, 0},  {"photos/person-512.png", 512, 512, 0},
  };
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    deliveries.clear();
    chooseFile(fixture(c.file));
    ASSERT_EQ(deliveries.size(), 1u);
    const platform::PixelBufferPtr& got = deliveries[0].picture;
    EXPECT_EQ(got->width(), c.width);
    EXPECT_EQ(got->height(), c.height);
    EXPECT_EQ(popup().parts().exifOrientation(), c.orientation);
    // Unturned orientations and untagged files arrive exactly as decoded.
    if (c.orientation != 3 && c.orientation != 6 && c.orientation != 8) {
      const platform::DecodedImage stored = platform::decodeImageFile(fixture(c.file));
      EXPECT_TRUE(got->equals(*stored.pixels));
    }
  }
}

TEST_F(ImageChooseTest, AnExifBlockWithoutAnOrientationTagLeavesThePictureAsDecoded) {
  // f-orient6 with its orientation tag renamed: the block stays, the tag is gone.
  std::vector<uint8_t> bytes = codec_test::readBytes(fixture("exif/f-orient6.jpg"));
  const uint8_t tag[] = {0x01, 0x12, 0x00, 0x03};  // big-endian: tag 0x0112, type SHORT
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag));
  ASSERT_NE(at, bytes.end());
  at[0] = 0x01;
  at[1] = 0x31;  // another tag (Software) with the same layout
  const std::filesystem::path file = app.docs.path() / "untagged.jpg";
  testing_support::writeFile(file, std::string(bytes.begin(), bytes.end()));

  show();
  chooseFile(file);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(popup().parts().exifOrientation(), platform::exif::kNoOrientation);
  EXPECT_EQ(deliveries[0].picture->width(), 80);
  EXPECT_EQ(deliveries[0].picture->height(), 40);
}

TEST_F(ImageChooseTest, TheTargetOfTheLatestOpeningReceives) {
  show(1);  // the profile screen
  chooseFile(fixture("exif/f-orient1.jpg"));
  popup().hidePopup();
  show();  // the try-on screen
  EXPECT_EQ(popup().type_int, 0);
  chooseFile(fixture("exif/f-orient3.jpg"));
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].to, "profile");
  EXPECT_EQ(deliveries[1].to, "tryon");
}

TEST_F(ImageChooseTest, TheTryonPhotoIsReadAtItsShownSizeAndTheProfilePhotoAtFullSize) {
  // The 13-megapixel camera photo (3120x4208): the try-on canvas shows it with its long
  // side spanning the view (960 here), so it is read at the smallest reduction that covers
  // that (1/4: 780x1052) and the popup keeps none of it; the profile takes a central square
  // at full resolution, so it gets every pixel; the popup keeps none of them either.
  show(0);
  chooseFile(fixture("photos/person-13mp.jpg"));
  popup().hidePopup();
  show(1);
  chooseFile(fixture("photos/person-13mp.jpg"));
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].to, "tryon");
  EXPECT_EQ(deliveries[0].picture->width(), 780);
  EXPECT_EQ(deliveries[0].picture->height(), 1052);
  EXPECT_EQ(deliveries[1].to, "profile");
  EXPECT_EQ(deliveries[1].picture->width(), 3120);
  EXPECT_EQ(deliveries[1].picture->height(), 4208);
  EXPECT_EQ(popup().parts().picture(), nullptr);
}

TEST_F(ImageChooseTest, CancelAndErrorsAreLoggedAndThePopupStaysUsable) {
  show();
  tap("imageChooseChoose");
  media().cancel();
  app.advance(50);
  EXPECT_EQ(logged("Media capture canceled."), 1u);
  EXPECT_TRUE(popup().visible());

  tap("imageChooseChoose");
  media().fail("the picture library is locked");
  tap("imageChooseTake");
  media().fail("the lens is covered");
  app.advance(50);
  EXPECT_EQ(logged("Error: the picture library is locked"), 1u);
  EXPECT_EQ(logged("Error: the lens is covered"), 1u);
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(deliveries.empty());

  chooseFile(fixture("exif/f-orient1.jpg"));
  EXPECT_EQ(deliveries.size(), 1u) << "the popup still works";
}

TEST_F(ImageChooseTest, BadFilesHandNothingOverAndLogOneLineEach) {
  const std::filesystem::path notes = app.docs.path() / "notes.jpg";
  testing_support::writeFile(notes, "a shopping list, not a picture");
  // A PNG header claiming 6000x6000 (36 megapixels): over the limit, refused unread.
  std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const uint8_t ihdr[] = {0, 0, 0x17, 0x70, 0, 0, 0x17, 0x70, 8, 6, 0, 0, 0};
  codec_test::appendPngChunk(huge, "IHDR", std::vector<uint8_t>(std::begin(ihdr), std::end(ihdr)));
  const std::filesystem::path big = app.docs.path() / "huge.png";
  testing_support::writeFile(big, std::string(huge.begin(), huge.end()));

  show();
  for (const std::filesystem::path& file :
       {fixture("bad/truncated.jpg"), notes, big, app.docs.path() / "missing.jpg"}) {
    SCOPED_TRACE(file.string());
    platform::log::clear();
    chooseFile(file);
    EXPECT_TRUE(deliveries.empty());
    const auto lines = platform::log::lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Picked picture not used: ", 0), 0u) << lines[0];
    EXPECT_TRUE(popup().visible());
  }
  chooseFile(fixture("photos/person-512.png"));
  EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(ImageChooseTest, ANewPickReplacesThePictureStillComing) {
  show();
  platform::MediaHandle slow = platform::MediaHandle::pending();
  tap("imageChooseChoose");
  media().pick(slow);
  app.advance(50);
  EXPECT_EQ(popup().parts().media(), slow);
  EXPECT_TRUE(deliveries.empty()) << "its data is not complete";
  chooseFile(fixture("exif/f-orient8.jpg"));
  slow.finish(fixture("photos/person-512.png"));
  app.advance(100);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].picture->width(), 40) << "only the newer pick arrives";

  // An asynchronous handle on its own arrives once its data is complete; the picture before
  // is not held while it comes.
  platform::MediaHandle later = platform::MediaHandle::pending();
  tap("imageChooseTake");
  media().pick(later);
  app.advance(100);
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(popup().parts().picture(), nullptr);
  EXPECT_EQ(popup().parts().exifOrientation(), platform::exif::kNoOrientation);
  later.finish(fixture("exif/f-orient1.jpg"));
  app.advance(50);
  EXPECT_EQ(deliveries.size(), 2u);
}

TEST_F(ImageChooseTest, CancelTappedWhileTheLibraryIsOpenEndsTheRequest) {
  show();
  tap("imageChooseChoose");
  ASSERT_TRUE(media().library()->requestOpen());
  tap("imageChooseCancel");
  EXPECT_FALSE(popup().visible());
  EXPECT_FALSE(media().library()->requestOpen());
  media().pick(fixture("exif/f-orient1.jpg"));  // waits for a request that never comes
  app.advance(100);
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(ImageChooseTest, AScriptPicksThroughThePopup) {
  show(1);
  const platform::Script script =
      platform::Script::parse("pick " + fixture("exif/f-orient6.jpg").string() +
                              "\n"
                              "tap @imageChooseChoose\n"
                              "wait 50\n"
                              "tap @imageChooseTake\n"
                              "pick cancel\n");
  ASSERT_TRUE(script.ok()) << script.error()->message();
  ASSERT_FALSE(script.run(app.host));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].to, "profile");
  EXPECT_EQ(deliveries[0].picture->width(), 40);
  EXPECT_EQ(logged("Media capture canceled."), 1u);
}

TEST_F(ImageChooseTest, CancelDropsAPictureAlreadyPickedButNotYetHandedOver) {
  // The moments at which cancel can come after the pick: its answer still on the clock, its
  // file being read, its data still coming.
  enum class Moment { AnswerOnItsWay, Reading, DataComing };
  for (const Moment moment : {Moment::AnswerOnItsWay, Moment::Reading, Moment::DataComing}) {
    SCOPED_TRACE(static_cast<int>(moment));
    deliveries.clear();
    show(1);
    tap("imageChooseChoose");
    platform::MediaHandle later = platform::MediaHandle::pending();
    if (moment == Moment::AnswerOnItsWay) {
      media().pick(fixture("exif/f-orient6.jpg"));
    } else {
      media().pick(later);
      app.advance(100);
      ASSERT_TRUE(popup().parts().reading());
      // The data completes between two frames: the file is being read when cancel comes.
      if (moment == Moment::Reading) later.finish(fixture("exif/f-orient6.jpg"));
    }
    tap("imageChooseCancel");
    EXPECT_FALSE(popup().visible());
    EXPECT_FALSE(popup().parts().reading());
    later.finish(fixture("exif/f-orient6.jpg"));
    app.advance(500);
    EXPECT_TRUE(deliveries.empty()) << "the user said cancel";
  }
  // The next opening picks as before.
  show();
  chooseFile(fixture("exif/f-orient1.jpg"));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].to, "tryon");
}
