#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/text/Fonts.h"
#include "tests/app/mobile/ListFixture.h"

using namespace list_testing;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

std::shared_ptr<UIDivider> makeDivider(uint32_t rgb, int index) {
  auto d = std::make_shared<UIDivider>(solid(300, 30, 0xFF000000 | rgb));
  d->index = index;
  return d;
}

// The list holds: a red divider (content 0..30), three rows (30..180), a green divider
// (180..210) and ten rows (210..710). Limits: content y from 50 - 510 to 50.
struct DividerTest : ListFixture {
  std::shared_ptr<UIDivider> red = makeDivider(kRed, 0), green = makeDivider(kGreen, 1);
  platform::Renderer renderer;

  void build() {
    list->addDividerItem(red);
    fill(3);
    list->addDividerItem(green);
    fill(10);
  }
  uint32_t pixelAt(double y) {
    renderer.render(*stage, true);
    return renderer.frame()->getPixel(150, static_cast<int>(y));
  }
  uint32_t windowTop() { return pixelAt(kTop + 2); }
};

struct LabelTest : ::testing::Test {
  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }
};

}  // namespace

TEST_F(DividerTest, ADividerAtTheVeryTopIsShownByItsSnapshotFromTheStart) {
  build();
  EXPECT_FALSE(red->visible());  // hidden in the content ...
  EXPECT_EQ(windowTop(), kRed);  // ... and shown stuck at the top
  EXPECT_TRUE(green->visible());
}

TEST_F(DividerTest, ScrollingBackFromTheSecondHeaderShowsTheFirstAgain) {
  build();
  down(240);
  move(40);  // content at -150: the green divider is at 30, above the window top
  EXPECT_EQ(green->yPos(), 30);
  EXPECT_EQ(windowTop(), kGreen);
  EXPECT_FALSE(green->visible());
  move(140);  // content at -50: the green divider is back at 130
  EXPECT_EQ(windowTop(), kRed);
  EXPECT_TRUE(green->visible());
  EXPECT_EQ(pixelAt(135), kGreen);
  up(140);
  settle();
  EXPECT_EQ(windowTop(), kRed);
}

TEST_F(DividerTest, OneMovePastBothHeadersLeavesNoStaleHeader) {
  build();
  down(240);
  move(-160);  // content at -350: both dividers above the top
  ASSERT_EQ(windowTop(), kGreen);
  move(340);  // pulled past the top: content at 100, both dividers below the top again
  EXPECT_EQ(list->contentY(), 100);
  EXPECT_EQ(windowTop(), kWhite);
  EXPECT_EQ(pixelAt(102), kRed);  // the red divider in the content
  up(340);
  settle();
  EXPECT_EQ(windowTop(), kRed);
}

TEST_F(DividerTest, TouchesOnTheStuckHeaderStartNoDrag) {
  build();
  down(kTop + 5);
  move(kTop - 100);
  EXPECT_EQ(list->contentY(), kTop);
  EXPECT_FALSE(list->listMoving());
  up(kTop - 100);
  EXPECT_FALSE(stage->tweens().busy());
  EXPECT_TRUE(changes.empty());
}

TEST_F(DividerTest, DestroyListTakesTheStuckHeaderAway) {
  build();
  ASSERT_EQ(windowTop(), kRed);
  list->destroyList();
  EXPECT_EQ(windowTop(), kWhite);
  // Only the empty content's hit background lies there now.
  EXPECT_EQ(dynamic_cast<platform::Picture*>(stage->objectUnderPoint(150, kTop + 5)), nullptr);
  EXPECT_TRUE(red->visible());
  EXPECT_EQ(red->parent(), nullptr);
  // Rebuilt, the list shows the header again from its own snapshot.
  list->addDividerItem(red);
  EXPECT_EQ(windowTop(), kRed);
}

TEST_F(DividerTest, RemovingAStuckHeaderUncoversTheOneBelowIt) {
  build();
  down(240);
  move(40);
  ASSERT_EQ(windowTop(), kGreen);
  list->removeItems(std::vector<platform::DisplayObjectPtr>{green});
  EXPECT_EQ(windowTop(), kRed);
  EXPECT_EQ(list->count(), 14);
  up(40);
}

TEST_F(DividerTest, DividersTakeNoRowIndexAndNeverGetDeselected) {
  build();
  EXPECT_EQ(list->getItem(0), red);
  EXPECT_EQ(list->getItem(4), green);
  EXPECT_EQ(list->count(), 15);
  // Rows after a divider take their position as index.
  auto row5 = std::static_pointer_cast<UIListItem>(list->getItem(5));
  EXPECT_EQ(row5->index, 5);
  EXPECT_EQ(red->type(), "DIVIDER");
}

TEST(UIDividerSnapshotTest, SnapshotIsANewTransparentPictureOfTheDividersLook) {
  auto pixels = platform::PixelBuffer::create(40, 10, true, 0);
  pixels->fillRect({0, 0, 20, 10}, 0xFFFF0000);
  auto texture = std::make_shared<platform::Picture>(pixels);
  UIDivider d(texture);
  auto snap = d.getDivider();
  ASSERT_NE(snap, nullptr);
  ASSERT_NE(snap->buffer(), pixels);
  EXPECT_EQ(snap->buffer()->width(), 40);
  EXPECT_EQ(snap->buffer()->height(), 10);
  EXPECT_TRUE(snap->buffer()->transparent());
  EXPECT_EQ(snap->buffer()->getPixel32(5, 5), 0xFFFF0000u);
  EXPECT_EQ(snap->buffer()->getPixel32(35, 5), 0u);
  // A snapshot keeps the look it was taken with.
  pixels->fillRect({0, 0, 40, 10}, 0xFF00FF00);
  EXPECT_EQ(snap->buffer()->getPixel32(5, 5), 0xFFFF0000u);
}

TEST_F(LabelTest, LabelIsBuiltAtThePaddingAndAlignedByChangeSize) {
  UIDivider d(solid(300, 50, 0xFFB4C2CB));
  d.setFontSize(25);
  d.fontPadding = 24;
  d.setAligment("left");
  d.setLabel("CATEGORIES");
  ASSERT_NE(d.textField(), nullptr);
  EXPECT_EQ(d.label(), "CATEGORIES");
  EXPECT_EQ(d.textField()->boxWidth(), 300);
  EXPECT_EQ(d.textField()->boxHeight(), 37);
  EXPECT_EQ(d.textField()->x(), 24);
  EXPECT_EQ(d.textField()->y(), 0);
  EXPECT_EQ(d.textField()->textFormat().size, 25);

  d.changeSize(400, 0);
  EXPECT_EQ(d.texture()->width(), 400);
  EXPECT_EQ(d.texture()->height(), 50);
  EXPECT_EQ(d.textField()->x(), 24);

  d.changeSize(0, 0);
  EXPECT_EQ(d.texture()->width(), 400);

  d.setAligment("center");
  d.changeSize();
  EXPECT_EQ(d.textField()->x(), (400 - 300) / 2);
  EXPECT_EQ(d.textField()->y(), (50 - 37) / 2.0);
}

TEST_F(LabelTest, RasterFontReplacesTheLabelByABitmapAlignedTheSameWay) {
  UIDivider d(solid(300, 50, 0xFFB4C2CB));
  d.setLabel("FAVOURITES");  // centred by default
  d.rasterFont();
  EXPECT_EQ(d.textField(), nullptr);
  EXPECT_EQ(d.label(), "");
  ASSERT_NE(d.textTexture(), nullptr);
  EXPECT_EQ(d.textTexture()->width(), 300);
  EXPECT_EQ(d.textTexture()->x(), 0);
  EXPECT_EQ(d.textTexture()->y(), (50 - d.textTexture()->height()) / 2);
  EXPECT_GT(d.textTexture()->buffer()->getColorBoundsRect(0xFF000000, 0, false).width, 0);
}
