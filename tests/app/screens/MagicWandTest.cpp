#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Model.h"
#include "app/screens/MagicWand.h"
#include "tests/support/EditScene.h"

using namespace kelmora;
using testing_support::EditScene;

namespace {

// A hand-made piece of 40 x 20, each cell 10 x 10, opaque:
//
//   A A B W        A = 0xC80000; B = 0xC89600 (75 from A on the 0..255 scale);
//   A W B A        W = white (182 from A)
//
// so A's left area and B touch, and the lone A on the right is reached only through B.
constexpr uint32_t kA = 0xFFC80000, kB = 0xFFC89600, kW = 0xFFFFFFFF;

struct Wand : EditScene {
  MagicWand& wand() { return *tryon()._magicWand; }
  static constexpr int kCell = 10;

  void SetUp() override {
    EditScene::SetUp();
    const uint32_t grid[2][4] = {{kA, kA, kB, kW}, {kA, kW, kB, kA}};
    std::vector<uint32_t> px(40 * 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) px[static_cast<size_t>(y * 40 + x)] = grid[y / kCell][x / kCell];
    testing_support::writePixels(items() / "cells.png", 40, 20, px);
    add("cells.png");
    ASSERT_EQ(pixels().width(), 40);
  }
  // Which cells are transparent now, as a 2 x 4 picture of 'x' (gone) and '.' (kept); a cell
  // is checked whole.
  std::string gone() {
    std::string out;
    for (int cy = 0; cy < 2; ++cy) {
      for (int cx = 0; cx < 4; ++cx) {
        int clear = 0;
        for (int y = 0; y < kCell; ++y)
          for (int x = 0; x < kCell; ++x)
            clear += (pixels().getPixel32(cx * kCell + x, cy * kCell + y) >> 24) == 0;
        out += clear == kCell * kCell ? 'x' : clear == 0 ? '.' : '?';
      }
      if (cy == 0) out += '/';
    }
    return out;
  }
  void setThreshold(int endOfTrack) {
    dragBy(*wand().thresholdKnob().button(), endOfTrack * Model::viewWidth(), 0);
  }
  // A touch at a stage point and the frames until the removal is done.
  void touchAt(platform::Point p) {
    app.host.tap(p.x, p.y);
    app.advance(MagicWand::kFillDelayMs + 50);
  }
};

TEST_F(Wand, ThresholdZeroTakesTheSeedColourOnlyAnd120AlsoTheCloseOne) {
  tapTool("MAGIC_BUTTON");
  EXPECT_EQ(wand().threshold, 10);
  EXPECT_NEAR(wand().thresholdKnob().ratio(), 0.1, 1e-9);

  struct Case {
    int endOfTrack;  // -1 left end, +1 right end
    int threshold;
    const char* gone;
  };
  for (const Case& c : {Case{-1, 0, "xx../x..."}, Case{+1, 120, "xxx./x.xx"}}) {
    SCOPED_TRACE(c.threshold);
    tapTool("UNDO_BUTTON");
    ASSERT_EQ(gone(), "..../....");
    // The box shows the reading only while the handle is held.
    const platform::Point h = centreOf(*wand().thresholdKnob().button());
    app.host.touchDown(h.x, h.y);
    app.host.touchMove(h.x + 1, h.y);
    app.advance(20);
    EXPECT_TRUE(wand().thresholdBox()->visible());
    app.host.touchUp(h.x + 1, h.y);
    EXPECT_FALSE(wand().thresholdBox()->visible());
    setThreshold(c.endOfTrack);
    EXPECT_EQ(wand().threshold, c.threshold);
    EXPECT_EQ(wand().thresholdText()->text(), "Color Threshold: " + std::to_string(c.threshold));
    touchAt(onStage(5, 5));
    EXPECT_EQ(gone(), c.gone);
  }
}

TEST_F(Wand, TheFillWaitsBehindTheBusyOverlayAndNoSecondTouchStartsMeanwhile) {
  tapTool("MAGIC_BUTTON");
  setThreshold(-1);
  const platform::Point p = onStage(5, 5);
  app.host.tap(p.x, p.y);
  app.advance(20);
  EXPECT_TRUE(wand().busy()->visible());
  EXPECT_FALSE(wand().plane()->visible());
  EXPECT_EQ(gone(), "..../....") << "not before the delay";
  // A touch on the B cells in the meantime reaches no plane.
  const platform::Point b = onStage(25, 5);
  app.host.tap(b.x, b.y);
  app.advance(MagicWand::kFillDelayMs);
  EXPECT_FALSE(wand().busy()->visible());
  EXPECT_TRUE(wand().plane()->visible());
  EXPECT_EQ(gone(), "xx../x...");
  // The help fades a second after the first removal, over a second.
  EXPECT_TRUE(wand().help()->visible());
  app.advance(2100);
  EXPECT_FALSE(wand().help()->visible());
}

TEST_F(Wand, TouchesBesideThePieceAreClampedOntoItsEdges) {
  tapTool("MAGIC_BUTTON");
  setThreshold(-1);
  struct Case {
    const char* where;
    double x, y;  // in the picture's grid
    const char* gone;
  };
  // Right of the piece on the lower row: the last column, the lone A. Left of it: the first
  // column (clamped to 0, not wrapped onto the last). Above the B column: its top row. Below
  // and left: the bottom-left corner.
  for (const Case& c :
       {Case{"right", 70, 15, "..../...x"}, Case{"left", -30, 15, "xx../x..."},
        Case{"above", 25, -30, "..x./..x."}, Case{"below left", -5, 60, "xx../x..."}}) {
    SCOPED_TRACE(c.where);
    tapTool("UNDO_BUTTON");
    ASSERT_EQ(gone(), "..../....");
    touchAt(onStage(c.x, c.y));
    EXPECT_EQ(gone(), c.gone);
    EXPECT_EQ(wand().seedFor(onStage(c.x, c.y)).x, std::max(0, static_cast<int>(c.x)));
  }
}

TEST_F(Wand, UndoAtOnceLeavesAResizedPieceAsItWasAndUndoesAFillExactly) {
  tryon().resizeActivItem(0.5, 0.5);
  const std::vector<uint32_t> original = all(pixels());
  tapTool("MAGIC_BUTTON");
  tapTool("UNDO_BUTTON");
  EXPECT_EQ(all(pixels()), original);
  EXPECT_EQ(pixels().width(), 40) << "the record is the picture's own size";
  touchAt(onStage(5, 5));
  ASSERT_NE(all(pixels()), original);
  tapTool("UNDO_BUTTON");
  EXPECT_EQ(all(pixels()), original);
  // The threshold stays for later openings.
  setThreshold(+1);
  tapTool("MAGIC_BUTTON");
  tapTool("MAGIC_BUTTON");
  EXPECT_EQ(wand().threshold, 120);
}

}  // namespace
