#include <gtest/gtest.h>

#include <string>

#include "app/Main.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"
#include "app/objects/SelectionOutline.h"
#include "app/popup/DeletePopup.h"
#include "app/screens/CanvasGestures.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/display/PixelBuffer.h"
#include "platform/headless/Script.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;

namespace {

// The try-on canvas with a photo and one 200 x 100 piece at the view's centre (320, 480),
// worked with fingers, the wheel and the keys through the headless app's script steps.
struct GesturesFlow : testing_support::TryonScene {
  void SetUp() override {
    TryonScene::SetUp();
    tryon().showMedia(platform::PixelBuffer::create(300, 400, false, 0xFF808080));
    add(piece("top.png", 200, 100, 0x2E86C1));
    ASSERT_EQ(pose(), "layer=0,0 scale=1,1 rotation=0 opacity=1");
  }

  // Plays script steps on the app.
  void play(const std::string& steps) {
    const platform::Script s = platform::Script::parse(steps);
    ASSERT_TRUE(s.ok()) << s.error()->message();
    const auto failed = s.run(app.host);
    ASSERT_FALSE(failed) << failed->message();
  }
  // The `layer=` part of the piece's line in the app's dump.
  std::string pose() {
    const std::string dump = app.host.dump();
    const size_t line = dump.find("\"layer_0\"");
    if (line == std::string::npos) return "no layer";
    const size_t from = dump.find("layer=", line);
    return dump.substr(from, dump.find('\n', from) - from);
  }
  void undoKey() { app.host.key(platform::Key::Z, {.ctrl = true}); }
  void tool(const char* id) {
    if (!tryon().toolButton().activState) {
      ASSERT_TRUE(app.host.tap("toolButton"));
      app.advance(400);
    }
    ASSERT_TRUE(app.host.tap(id));
    app.advance(400);
  }
};

}  // namespace

TEST_F(GesturesFlow, PinchTwistAndTwoFingerDragEachTakeOneUndo) {
  play("pinch 320 480 100 50 300");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1");
  play("pinch 320 480 60 90 300");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.75,0.75 rotation=0 opacity=1") << "1.5 times";
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1") << "the whole pinch";

  play("twist 320 480 80 0 30 300");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=30 opacity=1");
  // The tool bar's undo takes it back as Ctrl+Z does.
  tool("UNDO_BUTTON");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1");

  play(
      "touch down 1 300 480\ntouch down 2 340 480\n"
      "touch move 1 320 490\ntouch move 2 360 490\n"
      "touch move 1 360 520\ntouch move 2 400 520\n"
      "touch up 1\ntouch up 2\n");
  EXPECT_EQ(pose(), "layer=60,40 scale=0.5,0.5 rotation=0 opacity=1");
  EXPECT_FALSE(tryon().layerDragging());
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1");

  // About the fingers' centre, not the piece's: a spread at 100 pixels right of the piece's
  // centre doubles its distance from there.
  play("pinch 420 480 40 80 300");
  EXPECT_EQ(pose(), "layer=-100,0 scale=1,1 rotation=0 opacity=1");
  // The resize panel's bounds: no larger than full size, the gesture's centre as far as the
  // scale went.
  play("pinch 420 480 40 80 300");
  EXPECT_EQ(pose(), "layer=-100,0 scale=1,1 rotation=0 opacity=1");
}

TEST_F(GesturesFlow, TheWheelScalesAndCtrlWheelTurnsOneUndoABurst) {
  // Three steps down within a burst: one record.
  play("wheel 320 480 -1\nwait 100\nwheel 320 480 -1\nwait 100\nwheel 320 480 -1\n");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.75,0.75 rotation=0 opacity=1");
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=1,1 rotation=0 opacity=1");
  // A pause ends the burst: the second step is a record of its own.
  play("wheel 320 480 -2\nwait 600\nwheel 320 480 -2\n");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.68,0.68 rotation=0 opacity=1");
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=0.83,0.83 rotation=0 opacity=1");

  play("wheel 320 480 1 ctrl\nwheel 320 480 2 ctrl\nwheel 320 480 -1 ctrl shift\n");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.83,0.83 rotation=14 opacity=1");
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=0.83,0.83 rotation=0 opacity=1");

  // Over the photo beside the piece, the wheel leaves it alone.
  play("wheel 320 620 -3\nwheel 320 620 3 ctrl\n");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.83,0.83 rotation=0 opacity=1");

  // A trackpad's pinch, as the desktop back end hands it on: a burst too.
  play("wait 600");
  for (int i = 0; i < 2; ++i) {
    app.host.stage().pinch(320, 480, 0.8, 5);
    app.advance(50);
  }
  EXPECT_EQ(pose(), "layer=0,0 scale=0.53,0.53 rotation=10 opacity=1");
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=0.83,0.83 rotation=0 opacity=1");
}

TEST_F(GesturesFlow, OpenPanelsFollowAndHoldingToolsStopEveryGesture) {
  tool("RESIZE_BUTTON");
  ResizeItem& resize = *tryon()._resizeItem;
  ASSERT_TRUE(resize.isOpen());
  play("pinch 320 480 100 50 300");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1");
  EXPECT_DOUBLE_EQ(resize.ratioH, 0.5);
  EXPECT_DOUBLE_EQ(resize.horX(), 0.5 * resize.horSlide) << "the handle followed";
  // A press of the panel's handle makes undo the panel's again.
  const auto handle = app.host.findTouchable("dragerHor");
  ASSERT_TRUE(handle);
  app.host.drag(handle->x, handle->y, handle->x - 40, handle->y, 200);
  app.advance(50);
  const std::string resized = pose();
  EXPECT_NE(resized, "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1");
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=0 opacity=1") << "the handle's undo";

  tool("ROTATE_BUTTON");
  RotateItem& rotate = *tryon()._rotateItem;
  play("twist 320 480 80 0 45 300");
  EXPECT_EQ(pose(), "layer=0,0 scale=0.5,0.5 rotation=45 opacity=1");
  EXPECT_DOUBLE_EQ(rotate.ratioH, 0.125);
  EXPECT_NEAR(rotate.handleX(), 0.125 * rotate.horSlide, 1e-9);

  // The resize panel's lock: on, both axes take the horizontal scale (as a locked handle
  // sets both); off, each axis is scaled on its own.
  Layer& layer = *tryon().layers().front();
  for (const bool locked : {false, true}) {
    resize.locked = locked;
    ResizeItem::resizeLayer(layer, 0.5, 0.7);
    play("pinch 320 480 60 90 300");
    EXPECT_EQ(pose(), locked ? "layer=0,0 scale=0.75,0.75 rotation=45 opacity=1"
                             : "layer=0,0 scale=0.75,0.45 rotation=45 opacity=1");
  }
  // The eraser holds its layer: two fingers, the wheel and Ctrl+wheel change nothing.
  for (const char* holding : {"ERASE_BUTTON", "MAGIC_BUTTON", "DISTORT_BUTTON"}) {
    SCOPED_TRACE(holding);
    tool(holding);
    ASSERT_EQ(tryon().toolTable().openTool(), holding);
    const std::string before = pose();
    play(
        "pinch 320 480 50 100 300\ntwist 320 480 80 0 60 300\nwheel 320 480 2\n"
        "wheel 320 480 2 ctrl\ntouch down 1 300 480\ntouch down 2 340 480\n"
        "touch move 2 400 520\ntouch up 2\ntouch up 1\n");
    EXPECT_EQ(pose(), before);
    tool(holding);
  }
}

TEST_F(GesturesFlow, AFingerThatGoesOffTheWindowStillEndsTheGestureInOneRecord) {
  play(
      "touch down 1 300 480\ntouch down 2 340 480\ntouch move 2 380 480\n"
      "touch move 1 -40 470\ntouch move 2 700 1000\n");
  ASSERT_TRUE(tryon().gestures()->active());
  EXPECT_NE(pose(), "layer=0,0 scale=1,1 rotation=0 opacity=1");
  const auto& bitmap = tryon().layers().front()->bitmap();
  EXPECT_FALSE(bitmap->smoothing()) << "nearest sampling while it moves";
  // The system takes the fingers away (the window lost them): the gesture ends where it was.
  const std::string there = pose();
  app.host.stage().cancelFingers();
  app.advance(20);
  EXPECT_FALSE(tryon().gestures()->active());
  EXPECT_EQ(pose(), there);
  EXPECT_TRUE(bitmap->smoothing()) << "smooth again once it rests";
  EXPECT_FALSE(app.host.stage().pointerPressed());
  undoKey();
  EXPECT_EQ(pose(), "layer=0,0 scale=1,1 rotation=0 opacity=1");
  // A one-finger drag afterwards drags the piece as ever.
  play("drag 320 480 350 500 200");
  EXPECT_EQ(pose(), "layer=30,20 scale=1,1 rotation=0 opacity=1");
}

TEST_F(GesturesFlow, OneFingerIsThePointerAsEverAndTheOutlineGoesOnlyWhileTwoWork) {
  const auto& outline = *tryon().selectionOutline();
  ASSERT_TRUE(outline.corners());
  // One finger resting on the photo beside the piece holds nothing: the outline stays.
  play("touch down 1 320 700");
  EXPECT_TRUE(outline.corners());
  play("touch down 2 360 700\ntouch move 2 400 700");
  EXPECT_TRUE(tryon().gestures()->active());
  EXPECT_FALSE(outline.corners()) << "no outline while two fingers work the piece";
  play("touch up 2");
  EXPECT_FALSE(outline.corners()) << "the gesture lasts while a finger stays";
  play("touch up 1");
  EXPECT_TRUE(outline.corners());
  // Fingers beside the piece work it too; at full size it can grow no more, so it only
  // followed their centre.
  EXPECT_EQ(pose(), "layer=20,0 scale=1,1 rotation=0 opacity=1");
  // One finger on the piece drags it, exactly as the mouse does.
  play("touch down 3 340 480\ntouch move 3 360 470\ntouch up 3");
  EXPECT_EQ(pose(), "layer=40,-10 scale=1,1 rotation=0 opacity=1");
}

TEST_F(GesturesFlow, ASecondFingerNeverBreaksAButtonPress) {
  // The first finger holds the clear button; a second on the canvas is no gesture and the
  // button's press goes on, its tap when the first finger lifts.
  const auto clear = app.host.findTouchable("clearButton");
  ASSERT_TRUE(clear);
  play("touch down 1 " + std::to_string(clear->x) + " " + std::to_string(clear->y) +
       "\ntouch down 2 320 480\ntouch move 2 420 560\ntouch up 2\n");
  EXPECT_EQ(pose(), "layer=0,0 scale=1,1 rotation=0 opacity=1");
  EXPECT_TRUE(app.host.stage().pointerPressed());
  EXPECT_FALSE(app.main->deleteItem->visible());
  play("touch up 1\nwait 300\n");
  EXPECT_TRUE(app.main->deleteItem->visible()) << "the button's tap opened its popup";
}
