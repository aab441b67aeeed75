#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"
#include "app/popup/DeleteLayerPopup.h"
#include "app/screens/DistortItem.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "tests/support/Lookup.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;
using testing_support::TryonScene;

namespace {

constexpr uint32_t kRed = 0xFF0000;

struct TryonTools : TryonScene {
  Tools& bar() { return *app.main->tools; }
  ResizeItem& resize() { return *tryon()._resizeItem; }
  RotateItem& rotate() { return *tryon()._rotateItem; }
  UIButton& button(const char* id) { return *bar().button(id); }
  ToolTable& table() { return tryon().toolTable(); }
  // The bar slid in, then a tap on the tool button as a user makes it.
  void tapTool(const char* id) {
    if (!tryon().toolButton().activState) {
      ASSERT_TRUE(app.host.tap("toolButton"));
      app.advance(400);
    }
    ASSERT_TRUE(app.host.tap(id)) << id;
    app.advance(400);
  }
  Layer& layer() { return *tryon().getActivLayer(); }
  double scaleX() { return layer().bitmap()->scaleX(); }
  double scaleY() { return layer().bitmap()->scaleY(); }
  // Drags a handle by (dx, dy) from its centre.
  void dragHandle(const char* name, double dx, double dy) {
    const auto p = app.host.findTouchable(name);
    ASSERT_TRUE(p) << name;
    app.host.drag(p->x, p->y, p->x + dx, p->y + dy, 300);
  }
};

TEST_F(TryonTools, TheBarIsParkedRightOfTheViewWithItsButtonsStacked) {
  EXPECT_DOUBLE_EQ(bar().x(), Model::viewWidth());
  double y = std::round(90 * Model::getscreenFactor());
  for (size_t i = 0; i < Tools::kButtons; ++i) {
    const UIButton& b = *bar().buttons()[i];
    EXPECT_EQ(b.name(), Tools::textures[i]);
    EXPECT_EQ(b.buttonId, Tools::textures[i]);
    EXPECT_DOUBLE_EQ(b.y(), y);
    y = b.y() + b.height() + 2;
  }
  // Stacked between the panels and the footer.
  const int at = tryon().getChildIndex(&bar());
  EXPECT_GT(at, tryon().getChildIndex(&rotate()));
  EXPECT_GT(at, tryon().getChildIndex(&resize()));
  EXPECT_LT(at, tryon().getChildIndex(testing_support::findIn(tryon(), "tryonFooter")));
}

TEST_F(TryonTools, OpeningOneToolClosesTheOtherAndOneShotsCloseNothing) {
  add(piece("a.png", 100, 100, kRed));
  tapTool("RESIZE_BUTTON");
  EXPECT_TRUE(resize().visible());
  EXPECT_EQ(table().openTool(), "RESIZE_BUTTON");
  EXPECT_EQ(button("RESIZE_BUTTON").status, UIButton::ACTIV);
  EXPECT_EQ(bar().getActivTool(), "RESIZE_BUTTON");
  EXPECT_FALSE(tryon().toolButton().activState) << "a tool's button slides the bar out";
  EXPECT_DOUBLE_EQ(bar().x(), Model::viewWidth());

  tapTool("ROTATE_BUTTON");
  EXPECT_TRUE(rotate().visible());
  EXPECT_FALSE(resize().visible());
  EXPECT_EQ(table().openTool(), "ROTATE_BUTTON");
  EXPECT_EQ(button("RESIZE_BUTTON").status, UIButton::UP);
  EXPECT_EQ(bar().getActivTool(), "ROTATE_BUTTON");

  for (const char* oneShot : {"UNDO_BUTTON", "UP_BUTTON", "DOWN_BUTTON", "TRASH_BUTTON"}) {
    SCOPED_TRACE(oneShot);
    tapTool(oneShot);
    EXPECT_TRUE(rotate().visible());
    EXPECT_EQ(table().openTool(), "ROTATE_BUTTON");
    EXPECT_TRUE(tryon().toolButton().activState) << "the bar stays in";
    app.main->deleteLayer->hidePopup();
  }
  // Transparency slides the bar out; twice brings the piece back to full opacity.
  tapTool("TRANS_BUTTON");
  EXPECT_FALSE(tryon().toolButton().activState);
  EXPECT_DOUBLE_EQ(layer().image()->alpha(), 0.5);
  EXPECT_TRUE(rotate().visible());
  tapTool("TRANS_BUTTON");
  EXPECT_DOUBLE_EQ(layer().image()->alpha(), 1);
}

TEST_F(TryonTools, TransparencyChangesNothingWhileTheDistortToolIsOpen) {
  add(piece("a.png", 100, 100, kRed));
  tapTool("DISTORT_BUTTON");
  EXPECT_TRUE(table().isOpen("DISTORT_BUTTON"));
  EXPECT_FALSE(tryon().draggingEnabled);
  tapTool("TRANS_BUTTON");
  EXPECT_DOUBLE_EQ(layer().image()->alpha(), 1);
  // Its own button closes it and layers drag again.
  tapTool("DISTORT_BUTTON");
  EXPECT_FALSE(table().isOpen("DISTORT_BUTTON"));
  EXPECT_TRUE(tryon().draggingEnabled);
}

TEST_F(TryonTools, DistortOnAPieceStillLoadingOpensNothingAndLeavesTheLayersFree) {
  add(piece("a.png", 100, 100, kRed)).setX(-200);
  piece("b.png", 100, 100, kRed);
  ASSERT_TRUE(app.host.tap("toolButton"));
  app.advance(400);
  // The new piece is active while its picture is still loading.
  tryon().addNewLayer("b.png");
  ASSERT_TRUE(layer().loading());
  ASSERT_TRUE(app.host.tap("DISTORT_BUTTON"));
  EXPECT_EQ(table().openTool(), "");
  EXPECT_FALSE(tryon()._distortItem->visible());
  EXPECT_EQ(button("DISTORT_BUTTON").status, UIButton::UP);
  EXPECT_TRUE(tryon().draggingEnabled);
  app.advance(400);
  ASSERT_FALSE(layer().loading());
  // Transparency works on the loaded piece, and the other layer can be selected.
  tapTool("TRANS_BUTTON");
  EXPECT_DOUBLE_EQ(layer().image()->alpha(), 0.5);
  app.host.tap(viewCentre().x - 200, viewCentre().y);
  EXPECT_EQ(tryon().activLayer(), 0);
  // One tap opens distort now.
  tapTool("DISTORT_BUTTON");
  EXPECT_EQ(table().openTool(), "DISTORT_BUTTON");
  EXPECT_FALSE(tryon().draggingEnabled);
}

TEST_F(TryonTools, UndoGoesToTheLastToolOpenedAndAClosedWandUndoesNothing) {
  add(piece("a.png", 100, 100, kRed));
  tapTool("RESIZE_BUTTON");
  // Undo right after opening leaves the piece as it is.
  tapTool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(scaleX(), 1);
  dragHandle("dragerHor", resize().horSlide / 2, 0);
  const double shrunk = scaleX();
  EXPECT_LT(shrunk, 0.8);
  // Closed with its own button: undo still restores the record.
  tapTool("RESIZE_BUTTON");
  EXPECT_FALSE(resize().visible());
  tapTool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(scaleX(), 1);
  EXPECT_DOUBLE_EQ(scaleY(), 1);
  // A record is not used up: undo again applies it again.
  tryon().resizeActivItem(0.3, 0.3);
  tapTool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(scaleX(), 1);

  tapTool("MAGIC_BUTTON");
  EXPECT_EQ(bar().getActivTool(), "MAGIC_BUTTON");
  tapTool("MAGIC_BUTTON");
  EXPECT_EQ(bar().getActivTool(), "");
  tryon().resizeActivItem(0.3, 0.3);
  tapTool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(scaleX(), 0.7);
}

TEST_F(TryonTools, WithoutALayerThePixelToolsRefuseAndThePanelsOpenOnNothing) {
  // The eraser, the wand and distort need a piece: nothing opens, the button is up again, and
  // undo still goes to the tool asked for, which changes nothing.
  for (const char* id : {"ERASE_BUTTON", "MAGIC_BUTTON", "DISTORT_BUTTON"}) {
    SCOPED_TRACE(id);
    tapTool(id);
    EXPECT_EQ(table().openTool(), "");
    EXPECT_EQ(button(id).status, UIButton::UP);
    EXPECT_EQ(bar().getActivTool(), id);
    tapTool("UNDO_BUTTON");
    EXPECT_TRUE(tryon().draggingEnabled);
  }
  for (const char* id : {"RESIZE_BUTTON", "ROTATE_BUTTON"}) {
    SCOPED_TRACE(id);
    tapTool(id);
    EXPECT_EQ(table().openTool(), id);
    EXPECT_EQ(button(id).status, UIButton::ACTIV);
    EXPECT_EQ(bar().getActivTool(), id);
    tapTool("UNDO_BUTTON");
  }
  EXPECT_FALSE(resize().visible());
  EXPECT_TRUE(rotate().visible());
  EXPECT_DOUBLE_EQ(rotate().handleX(), 0);
  EXPECT_TRUE(tryon().layers().empty());
}

TEST_F(TryonTools, ClearingReturnsEveryButtonToItsUpLookAndClosesTheEraser) {
  add(piece("a.png", 100, 100, kRed));
  tapTool("ERASE_BUTTON");
  ASSERT_TRUE(table().isOpen("ERASE_BUTTON"));
  EXPECT_FALSE(tryon().draggingEnabled);
  tryon().clearScreen();
  EXPECT_EQ(table().openTool(), "");
  EXPECT_TRUE(tryon().draggingEnabled);
  for (const auto& b : bar().buttons()) EXPECT_EQ(b->status, UIButton::UP) << b->name();
  EXPECT_EQ(bar().getActivTool(), "ERASE_BUTTON") << "the record stays";
}

TEST_F(TryonTools, RemovingTheLayerClosesAToolOnItAndItsButtonShowsUp) {
  add(piece("a.png", 100, 100, kRed));
  add("a.png");
  tapTool("MAGIC_BUTTON");
  ASSERT_EQ(button("MAGIC_BUTTON").status, UIButton::ACTIV);
  tryon().removeItem();
  EXPECT_EQ(table().openTool(), "");
  EXPECT_EQ(button("MAGIC_BUTTON").status, UIButton::UP);
  EXPECT_TRUE(tryon().draggingEnabled);
  // The panels stay open through a removal.
  tapTool("RESIZE_BUTTON");
  tryon().removeItem();
  EXPECT_EQ(table().openTool(), "RESIZE_BUTTON");
  EXPECT_EQ(button("RESIZE_BUTTON").status, UIButton::ACTIV);
}

// --- resize -------------------------------------------------------------------------------------

TEST_F(TryonTools, ResizeHandlesMapToScalesWithAndWithoutTheLock) {
  add(piece("a.png", 200, 200, kRed));
  tapTool("RESIZE_BUTTON");
  ASSERT_TRUE(resize().locked);
  // The far right end: the smallest scale, not 0, in both directions with the lock.
  dragHandle("dragerHor", Model::viewWidth(), 0);
  EXPECT_DOUBLE_EQ(resize().horX(), resize().horSlide);
  const double smallest = 20 / (resize().horSlide + 20);
  EXPECT_NEAR(scaleX(), smallest, 1e-9);
  EXPECT_NEAR(scaleY(), smallest, 1e-9);
  EXPECT_NEAR(resize().vertY(), -(1 - smallest) * resize().vertSlide, 1e-6);
  // The piece shrinks about its centre.
  const platform::Rect b = layer().bitmap()->getBounds(&app.host.stage());
  EXPECT_NEAR(b.x + b.width / 2, viewCentre().x, 0.5);
  EXPECT_NEAR(b.y + b.height / 2, viewCentre().y, 0.5);
  // Back to the left end: full size in both.
  dragHandle("dragerHor", -Model::viewWidth(), 0);
  EXPECT_DOUBLE_EQ(scaleX(), 1);
  EXPECT_DOUBLE_EQ(scaleY(), 1);

  // Unlocked, each handle changes only its own direction.
  ASSERT_TRUE(app.host.tap("lockedButton"));
  EXPECT_FALSE(resize().locked);
  dragHandle("dragerHor", resize().horSlide / 2, 0);
  const double sx = scaleX();
  EXPECT_LT(sx, 0.75);
  EXPECT_DOUBLE_EQ(scaleY(), 1);
  dragHandle("dragerVert", 0, -resize().vertSlide / 4);
  EXPECT_DOUBLE_EQ(scaleX(), sx);
  const double sy = scaleY();
  EXPECT_LT(sy, 0.85);
  EXPECT_GT(sy, sx);
  // Locked again, the next move of the vertical handle makes both its scale.
  ASSERT_TRUE(app.host.tap("lockedButton"));
  EXPECT_TRUE(resize().locked);
  dragHandle("dragerVert", 0, -4);
  EXPECT_DOUBLE_EQ(scaleX(), scaleY());
  EXPECT_NEAR(scaleY(), 1 - (-resize().vertY()) / (resize().vertSlide + 20), 1e-9);
}

TEST_F(TryonTools, ResizeOpensOnTheLayersScaleAndUndoesToThePress) {
  add(piece("a.png", 200, 200, kRed));
  tryon().resizeActivItem(0.5, 0.5);
  tapTool("RESIZE_BUTTON");
  EXPECT_DOUBLE_EQ(resize().horX(), resize().horSlide / 2);
  EXPECT_DOUBLE_EQ(resize().vertY(), -resize().vertSlide / 2);
  tapTool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(scaleX(), 0.5);
  // A drag, then undo: the scale from when the handle was pressed.
  dragHandle("dragerHor", -resize().horSlide / 4, 0);
  EXPECT_GT(scaleX(), 0.6);
  app.host.key(platform::Key::Z, {.ctrl = true});
  EXPECT_DOUBLE_EQ(scaleX(), 0.5);
  EXPECT_DOUBLE_EQ(scaleY(), 0.5);
  EXPECT_DOUBLE_EQ(resize().horX(), resize().horSlide / 2);
}

// --- rotate -------------------------------------------------------------------------------------

TEST_F(TryonTools, RotateHandleMapsTheTrackToAFullTurn) {
  add(piece("a.png", 200, 100, kRed));
  tapTool("ROTATE_BUTTON");
  EXPECT_DOUBLE_EQ(rotate().handleX(), 0);
  dragHandle("dragerRot", Model::viewWidth(), 0);
  EXPECT_DOUBLE_EQ(rotate().ratioH, 0.5);
  EXPECT_DOUBLE_EQ(layer().image()->rotation(), 180);
  dragHandle("dragerRot", -2 * Model::viewWidth(), 0);
  EXPECT_DOUBLE_EQ(rotate().ratioH, -0.5);
  // -180 and 180 degrees are the same turn; the frame keeps angles in (-180, 180].
  EXPECT_DOUBLE_EQ(std::abs(layer().image()->rotation()), 180);

  // Opened on a piece turned by 90 degrees: three quarters of the way along.
  tapTool("ROTATE_BUTTON");
  tryon().rotateActivItem(0.25);
  tapTool("ROTATE_BUTTON");
  EXPECT_DOUBLE_EQ(rotate().handleX(), rotate().horSlide / 4);
  // Undo after a drag: the angle at the press.
  dragHandle("dragerRot", -rotate().horSlide / 8, 0);
  EXPECT_LT(layer().image()->rotation(), 90);
  tapTool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(layer().image()->rotation(), 90);
  // The piece turns about its centre.
  const platform::Rect b = layer().bitmap()->getBounds(&app.host.stage());
  EXPECT_NEAR(b.width, 100, 0.5);
  EXPECT_NEAR(b.x + b.width / 2, viewCentre().x, 0.5);

  rotate().reset();
  EXPECT_DOUBLE_EQ(rotate().undoValue()->ratioH, 0);
  EXPECT_DOUBLE_EQ(rotate().handleX(), 0);
  EXPECT_DOUBLE_EQ(layer().image()->rotation(), 0);
}

TEST_F(TryonTools, ASliderMoveAppliesToTheLayerSelectedSinceTheMenuOpened) {
  add(piece("a.png", 100, 100, kRed)).setX(-200);
  add("a.png").setX(200);
  tapTool("RESIZE_BUTTON");
  // Select the first layer while the panel is open: its handles stay where they are.
  app.host.tap(viewCentre().x - 200, viewCentre().y);
  ASSERT_EQ(tryon().activLayer(), 0);
  dragHandle("dragerHor", resize().horSlide / 2, 0);
  EXPECT_LT(tryon().layers()[0]->bitmap()->scaleX(), 0.8);
  EXPECT_DOUBLE_EQ(tryon().layers()[1]->bitmap()->scaleX(), 1);
}

}  // namespace
