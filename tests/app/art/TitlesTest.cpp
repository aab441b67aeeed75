#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/art/Artwork.h"
#include "app/art/StartLayout.h"
#include "platform/text/Fonts.h"
#include "tests/app/art/TitleFit.h"

namespace {

using kelmora::art::TitleCanvas;
using platform::PixelBufferPtr;
namespace layout = kelmora::art::startLayout;

class Titles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::registerAppFonts(KELMORA_ASSETS_DIR "/fonts"));
  }
};

struct CanvasCase {
  const char* screen;
  TitleCanvas canvas;
  bool roomForScene = true;
  bool roomForWords = true;
};

// The canvases the registry draws for: each device profile's view with its factor (shown
// unscaled), and views without a profile at reference width (the registry enlarges those by
// the factor); last, windows held sideways: a phone's leaves no room for a scene, and wide
// windows without a profile leave none for the words either (at 1920x1080 the buttons even
// reach above the name).
const CanvasCase kCanvases[] = {
    {"480x800", {480, 800, 0.75}},
    {"600x1024", {600, 1024, 0.9375}},
    {"600x976", {600, 976, 0.9375}},
    {"640x960", {640, 960, 1}},
    {"640x1136", {640, 1136, 1}},
    {"720x1280", {720, 1280, 1.125}},
    {"800x1232", {800, 1232, 1.25}},
    {"800x1280", {800, 1280, 1.25}},
    {"768x1280", {768, 1280, 1.2}},
    {"768x1232", {768, 1232, 1.2}},
    {"768x1024", {768, 1024, 1.2}},
    {"1080x1920 (no profile)", {640, 1138, 1}},
    {"1536x2048 (no profile)", {640, 854, 1}},
    {"500x700 (no profile)", {640, 896, 1}},
    {"1280x720 landscape", {1280, 720, 1.125}, false},
    {"800x600 (no profile)", {640, 480, 1}, false, false},
    {"1920x1080 (no profile)", {640, 360, 1}, false, false},
};

TEST_F(Titles, EachPictureCoversItsCanvasWithRoomForTheNameAndTheButtons) {
  for (const CanvasCase& c : kCanvases) {
    const TitleCanvas& cv = c.canvas;
    const double f = cv.factor;
    // Where the start screen puts the bottom of its name and the top of the Facebook button.
    const int nameBottom =
        static_cast<int>(std::ceil((layout::kWordmarkY + layout::kWordmarkHeight) * f));
    const int buttonsTop =
        static_cast<int>(std::floor(cv.height - layout::kFacebookFromBottom * f));
    for (int scene = 0; scene < 3; ++scene) {
      const std::string name = "ANDROID_5_" + std::to_string(scene);
      SCOPED_TRACE(std::string(c.screen) + " " + name);
      const PixelBufferPtr b = kelmora::art::drawTitlePicture(name, cv);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->width(), cv.width);
      ASSERT_EQ(b->height(), cv.height);
      EXPECT_FALSE(b->transparent());
      // Under the name only sky, under the buttons only floor.
      EXPECT_EQ(title_fit::firstMixedRow(*b, 0, nameBottom), -1);
      EXPECT_EQ(title_fit::coloursIn(*b, buttonsTop, cv.height), 1u);
      if (!c.roomForWords) {
        // No words squeezed in anywhere: sky and floor only.
        EXPECT_EQ(title_fit::inkPixels(*b, {0, 0, cv.width, cv.height}), 0);
        continue;
      }
      // The words stand just above the buttons, whole: ink in the band, none at its ends.
      const int band = static_cast<int>(160 * f);
      const int edge = static_cast<int>(24 * f);
      EXPECT_GT(title_fit::inkPixels(*b, {0, buttonsTop - band, cv.width, band}), 400 * f * f);
      EXPECT_EQ(title_fit::inkPixels(*b, {0, buttonsTop - band, edge, band}), 0);
      EXPECT_EQ(title_fit::inkPixels(*b, {cv.width - edge, buttonsTop - band, edge, band}), 0);
      // Between the name and the words a scene of many colours, where there is room.
      if (c.roomForScene) {
        EXPECT_GT(title_fit::coloursIn(*b, nameBottom, buttonsTop - band), 40u);
      }
    }
  }
}

TEST_F(Titles, ThreeDifferentScenesOnOneCanvas) {
  const TitleCanvas cv{640, 960, 1};
  const PixelBufferPtr a = kelmora::art::drawTitlePicture("ANDROID_2_0", cv);
  const PixelBufferPtr b = kelmora::art::drawTitlePicture("ANDROID_2_1", cv);
  const PixelBufferPtr c = kelmora::art::drawTitlePicture("ANDROID_2_2", cv);
  ASSERT_TRUE(a && b && c);
  EXPECT_FALSE(a->equals(*b));
  EXPECT_FALSE(b->equals(*c));
  EXPECT_FALSE(a->equals(*c));
}

TEST_F(Titles, ASetDrawnForItsOwnScreenIsTheTablesPicture) {
  struct Own {
    const char* name;
    TitleCanvas canvas;
  };
  for (const Own& own :
       {Own{"ANDROID_1_0", {480, 800, 0.75}}, Own{"ANDROID_2_1", {600, 1024, 0.9375}},
        Own{"ANDROID_3_2", {720, 1280, 1.125}}, Own{"ANDROID_5_0", {800, 1280, 1.25}}}) {
    const PixelBufferPtr table = kelmora::art::drawAsset(own.name);
    const PixelBufferPtr drawn = kelmora::art::drawTitlePicture(own.name, own.canvas);
    ASSERT_TRUE(table && drawn) << own.name;
    EXPECT_TRUE(table->equals(*drawn)) << own.name;
  }
}

TEST_F(Titles, OnlyTitlePicturesAndRealCanvasesAreDrawn) {
  for (const char* name : {"ANDROID_1_0", "ANDROID_2_2", "ANDROID_3_1", "ANDROID_5_2"}) {
    EXPECT_TRUE(kelmora::art::isTitlePicture(name)) << name;
  }
  // The registry maps the other devices' names onto these sets; the artwork knows only them.
  for (const char* name : {"TITLE", "FACE_0", "IPHONE_4_0", "ANDROID_6_0", "ANDROID_5_3", ""}) {
    EXPECT_FALSE(kelmora::art::isTitlePicture(name)) << name;
    EXPECT_EQ(kelmora::art::drawTitlePicture(name, {640, 960, 1}), nullptr) << name;
  }
  for (const TitleCanvas& empty : {TitleCanvas{0, 960, 1}, TitleCanvas{640, -1, 1},
                                   TitleCanvas{640, 960, 0}, TitleCanvas{640, 960, NAN}}) {
    EXPECT_EQ(kelmora::art::drawTitlePicture("ANDROID_5_0", empty), nullptr)
        << empty.width << "x" << empty.height << " at " << empty.factor;
  }
}

}  // namespace
