#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/apputils/BMPFunctions.h"
#include "app/screens/EraseItem.h"
#include "app/screens/RotateItem.h"
#include "tests/support/EditScene.h"

using namespace kelmora;
using testing_support::EditScene;

namespace {

constexpr uint32_t kRed = 0xFF0000;

struct Eraser : EditScene {
  EraseItem& eraser() { return *tryon()._eraseItems; }
  double lift() { return std::round(150 * Model::getscreenFactor()); }
  // The square the brush covers for a finger at picture pixel (px, py).
  platform::IntRect squareAt(int px, int py) {
    const int d = static_cast<int>(eraser().diameter());
    return {px - static_cast<int>(eraser().tooloffset), py - static_cast<int>(lift()), d, d};
  }
  // Every pixel of a fully opaque picture has the alpha of the mask where the square covers
  // it (the mask aligned to the square's corner) and 255 elsewhere.
  void expectErasedSquare(const platform::IntRect& sq) {
    const platform::PixelBuffer& mask = *eraser().erasebmp();
    int changed = 0;
    for (int y = 0; y < pixels().height(); ++y)
      for (int x = 0; x < pixels().width(); ++x) {
        const bool in = x >= sq.x && x < sq.x + sq.width && y >= sq.y && y < sq.y + sq.height;
        const uint32_t want = in ? mask.getPixel32(x - sq.x, y - sq.y) >> 24 : 255;
        const uint32_t got = pixels().getPixel32(x, y) >> 24;
        if (got != want)
          ADD_FAILURE() << "alpha at " << x << "," << y << ": " << got << " not " << want;
        if (got != 255) ++changed;
      }
    EXPECT_GT(changed, 0);
  }
};

TEST_F(Eraser, AStrokeErasesTheMaskedSquareAboveTheFingerInPicturePixelsAtAnyScale) {
  // At full size and shrunk to half: the stroke works on the picture's own pixels, so the
  // same place of the picture loses the same pixels. Near the left edge, so that part of the
  // square lies beyond the picture and only the part inside is erased.
  for (const double ratio : {0.0, 0.5}) {
    SCOPED_TRACE(ratio);
    tryon().clearScreen();
    add(piece("a.png", 200, 260, kRed));
    tryon().resizeActivItem(ratio, ratio);
    tapTool("ERASE_BUTTON");
    ASSERT_TRUE(eraser().visible());
    EXPECT_EQ(eraser().diameter(), eraser().toolsize + 2);
    const std::vector<uint32_t> before = all(pixels());
    pressMoveRelease(onStage(6.5, 220.5));
    EXPECT_EQ(pixels().width(), 200);
    expectErasedSquare(squareAt(6, 220));
    // The piece keeps its colour where it is erased only partly.
    EXPECT_EQ(pixels().getPixel(60, 220 - static_cast<int>(lift())), kRed);
    tapTool("ERASE_BUTTON");
    EXPECT_FALSE(eraser().visible());
    EXPECT_NE(all(pixels()), before);
  }
}

TEST_F(Eraser, ATouchWithoutMovementErasesNothingAndTheHelpFadesAfterTheFirstStroke) {
  add(piece("a.png", 200, 260, kRed));
  tapTool("ERASE_BUTTON");
  const std::vector<uint32_t> before = all(pixels());
  const platform::Point p = onStage(100, 200);
  app.host.tap(p.x, p.y);
  app.advance(50);
  EXPECT_EQ(all(pixels()), before);
  ASSERT_TRUE(eraser().help()->visible());
  // A stroke: the guide follows above the finger while it lasts, then rests again.
  app.host.touchDown(p.x, p.y);
  app.host.touchMove(p.x + 10, p.y);
  app.advance(20);
  EXPECT_TRUE(eraser().guide()->visible());
  const platform::Rect g = eraser().guide()->getBounds(&app.host.stage());
  EXPECT_NEAR(g.x, p.x + 10 - eraser().diameter() / 2, 0.5);
  EXPECT_NEAR(g.y, p.y - lift(), 0.5);
  app.host.touchUp(p.x + 10, p.y);
  EXPECT_FALSE(eraser().guide()->visible());
  EXPECT_NE(all(pixels()), before);
  app.advance(1100);
  EXPECT_FALSE(eraser().help()->visible());
}

TEST_F(Eraser, UndoAfterTwoStrokesRestoresThePictureBeforeTheSecondOnly) {
  add(piece("a.png", 200, 260, kRed));
  tapTool("ERASE_BUTTON");
  pressMoveRelease(onStage(50, 200));
  const std::vector<uint32_t> afterFirst = all(pixels());
  pressMoveRelease(onStage(150, 200));
  ASSERT_NE(all(pixels()), afterFirst);
  tapTool("UNDO_BUTTON");
  EXPECT_EQ(all(pixels()), afterFirst);
  tapTool("UNDO_BUTTON");
  EXPECT_EQ(all(pixels()), afterFirst) << "a second undo changes nothing more";
  // The record outlives the panel.
  pressMoveRelease(onStage(100, 150));
  tapTool("ERASE_BUTTON");
  ASSERT_FALSE(eraser().visible());
  const std::vector<uint32_t> erased = all(pixels());
  tapTool("UNDO_BUTTON");
  EXPECT_NE(all(pixels()), erased);
}

TEST_F(Eraser, TheSizeHandleSpansTwiceTheDefaultAndReopeningStartsWithTheDefaultBrush) {
  add(piece("a.png", 300, 300, kRed));
  tapTool("ERASE_BUTTON");
  const auto& handle = *eraser().sizeKnob().button();
  EXPECT_DOUBLE_EQ(eraser().sizeKnob().ratio(), 0.5);
  dragBy(handle, Model::viewWidth(), 0);
  EXPECT_DOUBLE_EQ(eraser().ratioH, 1);
  EXPECT_NEAR(eraser().diameter(), 2.0 * eraser().toolsize, 1e-9);
  EXPECT_EQ(eraser().erasebmp()->width(), static_cast<int>(2 * eraser().toolsize));
  EXPECT_FALSE(eraser().guide()->visible());

  tapTool("ERASE_BUTTON");
  tapTool("ERASE_BUTTON");
  EXPECT_EQ(eraser().diameter(), eraser().toolsize + 2);
  EXPECT_EQ(eraser().erasebmp()->width(), static_cast<int>(eraser().toolsize + 2));
  EXPECT_DOUBLE_EQ(eraser().sizeKnob().ratio(), 1) << "the handle stays where it was";

  // At the left end the brush is under a pixel: strokes erase nothing.
  dragBy(handle, -Model::viewWidth(), 0);
  EXPECT_LT(eraser().diameter(), 1);
  const std::vector<uint32_t> before = all(pixels());
  pressMoveRelease(onStage(150, 200));
  EXPECT_EQ(all(pixels()), before);
}

TEST_F(Eraser, OpeningTurnsARotatedPieceBackAndResetsTheRotateTool) {
  add(piece("a.png", 200, 200, kRed));
  tapTool("ROTATE_BUTTON");
  dragBy(*tryon()._rotateItem->dragerHor(), tryon()._rotateItem->horSlide / 4, 0);
  ASSERT_NEAR(layer().image()->rotation(), 90, 1);
  tapTool("ERASE_BUTTON");
  EXPECT_DOUBLE_EQ(layer().image()->rotation(), 0);
  EXPECT_DOUBLE_EQ(tryon()._rotateItem->handleX(), 0);
  ASSERT_TRUE(tryon()._rotateItem->undoValue());
  EXPECT_DOUBLE_EQ(tryon()._rotateItem->undoValue()->ratioH, 0);
  // While the eraser is open the canvas's touches go to it: the layer does not move.
  const platform::Point c = viewCentre();
  app.host.drag(c.x, c.y, c.x + 80, c.y, 200);
  EXPECT_EQ(layer().x(), 0);
}

}  // namespace
