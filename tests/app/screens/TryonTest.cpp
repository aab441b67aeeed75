/*
 * Runs the try-on screen inside a hosted app and checks what a user would see or cause. Input
 * mostly goes in as taps, drags and keys on `app.host`, with direct calls on `tryon()` where no
 * gesture is needed, and `app.advance` lets loads, slides and screen changes take place before the
 * checks. The layer tests watch three things that must agree: the layer list, the display holder's
 * order and the active index. The composite tests read pixels back from the picture made for
 * sharing and saving. Several tests count log lines, so they clear the log just before the step
 * they measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"
#include "app/popup/DeleteLayerPopup.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/ImageChoose.h"
#include "app/popup/Notice.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/MainMenu.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/Lookup.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;
using testing_support::logged;
using testing_support::TryonScene;

namespace {

// Six-digit colours without alpha, the form `getPixel` returns. Buffers are created and filled
// with eight-digit values whose top byte is the alpha, and those are compared through
// `getPixel32`.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

using TryonLayers = TryonScene;

// Every layer's index and level are its real places, the canvas holds exactly the list, and
// the active layer is one of them (or -1 for none).
void expectBookkeeping(const Tryon& t) {
  // `index` is the place in the list and so follows the order of adding, while `level` is the
  // place in the holder and so the drawing order; the two part as soon as a layer is raised or
  // lowered. The count is asserted first because the loop looks each layer up in the holder. A
  // failed assert leaves only this helper, and the calling test goes on.
  const auto& layers = t.layers();
  ASSERT_EQ(t.layersHolder()->numChildren(), static_cast<int>(layers.size()));
  for (size_t i = 0; i < layers.size(); ++i) {
    EXPECT_EQ(layers[i]->index, static_cast<int>(i));
    EXPECT_EQ(layers[i]->level, t.layersHolder()->getChildIndex(layers[i].get()));
  }
  if (layers.empty()) {
    EXPECT_EQ(t.activLayer(), -1);
  } else {
    EXPECT_GE(t.activLayer(), 0);
    EXPECT_LT(t.activLayer(), static_cast<int>(layers.size()));
  }
}

// Compares random edits with a simple model of the result. Of the six draws, 0 adds, 1 raises, 2
// lowers, 3 removes, and 4 and 5 touch. The generator is seeded with the number in the trace, so a
// failing run can be repeated with the same standard library; another library may turn the same
// seed into other steps.
TEST_F(TryonLayers, RandomAddsRaisesLowersRemovalsAndTouchesKeepEveryPlaceTrue) {
  const std::string image = piece("square.png", 40, 40, kRed);
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    tryon().clearScreen();
    int placed = 0;
    for (int step = 0; step < 60; ++step) {
      const size_t n = tryon().layers().size();
      const int op = std::uniform_int_distribution<int>(0, 5)(rng);
      // On an empty canvas each draw becomes an add. The other branches need a layer: raising and
      // lowering dereference the active one, and the touch draws its index from 0 to n - 1.
      if (op == 0 || n == 0) {
        Layer& l = add(image);
        EXPECT_EQ(l.name(), "layer_" + std::to_string(n));
        EXPECT_EQ(tryon().activLayer(), static_cast<int>(n));
        // Each layer gets a place of its own on a grid, so that a touch reaches only it.
        l.setPosition(-260 + 60 * (placed % 9), -380 + 60 * ((placed / 9) % 12));
        // Counts the adds, not the layers present, so the cell of a removed layer is not used
        // again within a seed. The 9 by 12 grid has 108 cells, more than 60 steps can fill, and a
        // spacing of 60 leaves gaps of 20 between pieces 40 wide. With `placed` at 10 the piece
        // goes to column 1, row 1, which is (-200, -320).
        ++placed;
      } else if (op == 1 || op == 2) {
        Layer& active = *tryon().getActivLayer();
        // Both the old level and the neighbour must be read before the move, since the move
        // changes them. At either end there is no neighbour and the layer has to stay: with four
        // layers, raising the one at level 3 expects min(4, 3) = 3.
        const int before = active.level;
        const platform::DisplayObject* neighbour =
            op == 1 ? (before + 1 < static_cast<int>(n)
                           ? tryon().layersHolder()->getChildAt(before + 1).get()
                           : nullptr)
                    : (before > 0 ? tryon().layersHolder()->getChildAt(before - 1).get() : nullptr);
        op == 1 ? tryon().levelUp() : tryon().levelDown();
        const int expected =
            op == 1 ? std::min(before + 1, static_cast<int>(n) - 1) : std::max(before - 1, 0);
        EXPECT_EQ(active.level, expected);
        EXPECT_EQ(tryon().layersHolder()->getChildIndex(&active), expected);
        // The layer it changed places with has the freed place.
        if (neighbour) {
          EXPECT_EQ(tryon().layersHolder()->getChildIndex(neighbour), before);
        }
      } else if (op == 3) {
        tryon().removeItem();
        // The last layer left in the list becomes active, whatever its level. Of four layers three
        // remain and index 2 is active; removing the only one gives -1, the value for none.
        EXPECT_EQ(tryon().activLayer(), static_cast<int>(n) - 2);
      } else {
        const int k = std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(rng);
        const platform::Point p = centreOf(*tryon().layers()[static_cast<size_t>(k)]);
        // `k` is a place in the list, although raises and lowers may have put that layer at
        // another level. The touch finds it by position, and the active index must still come back
        // as the list's.
        app.host.tap(p.x, p.y);
        EXPECT_EQ(tryon().activLayer(), k);
      }
      expectBookkeeping(tryon());
    }
    // After all of it a touch on each layer selects exactly that one.
    for (size_t k = 0; k < tryon().layers().size(); ++k) {
      const platform::Point p = centreOf(*tryon().layers()[k]);
      app.host.tap(p.x, p.y);
      EXPECT_EQ(tryon().activLayer(), static_cast<int>(k));
    }
  }
}

TEST_F(TryonLayers, RemovingFromTheMiddleRenumbersAndTheNextNameCountsTheList) {
  const std::string image = piece("a.png", 40, 40, kRed);
  // The pieces stand 100 apart and are 40 wide, so the tap on the second cannot reach another.
  for (int i = 0; i < 4; ++i) add(image).setX(-200 + 100 * i);
  // Select the second one and delete it through the popup.
  const platform::Point p = centreOf(*tryon().layers()[1]);
  app.host.tap(p.x, p.y);
  ASSERT_EQ(tryon().activLayer(), 1);
  tryon().confirmRemoveItem();
  ASSERT_TRUE(app.host.tap("deleteLayerDone"));
  EXPECT_FALSE(app.main->deleteLayer->visible());
  ASSERT_EQ(tryon().layers().size(), 3u);
  EXPECT_EQ(tryon().activLayer(), 2) << "the most recently added remaining layer";
  // Layers keep their names when the list closes up: after layer_1 goes, place 1 holds layer_2.
  // The next name is taken from the list's size, here 3, so the new piece is called layer_3 just
  // like the fourth one added. A name therefore does not identify a layer; its index does.
  EXPECT_EQ(tryon().layers()[1]->name(), "layer_2");
  expectBookkeeping(tryon());
  EXPECT_EQ(add(image).name(), "layer_3");

  // Cancel changes nothing.
  tryon().confirmRemoveItem();
  ASSERT_TRUE(app.host.tap("deleteLayerCancel"));
  EXPECT_EQ(tryon().layers().size(), 4u);
}

TEST_F(TryonLayers, ClearingLeavesNothingAndTheNextLayerIsLayer0) {
  add(piece("a.png", 40, 40, kRed));
  add("a.png");
  tryon().showMedia(platform::PixelBuffer::create(300, 400, false, 0xFF808080));
  ASSERT_NE(tryon().userImage(), nullptr);
  ASSERT_TRUE(app.host.tap("clearButton"));
  // The popup carries the kind of thing to be deleted, and the clear button has to set it before
  // the confirm tap acts on it.
  EXPECT_EQ(app.main->deleteItem->deleteType, DeletePopup::kTryonCanvas);
  ASSERT_TRUE(app.host.tap("deleteConfirm"));
  EXPECT_TRUE(tryon().layers().empty());
  EXPECT_EQ(tryon().activLayer(), -1);
  EXPECT_EQ(tryon().userImage(), nullptr);
  EXPECT_EQ(tryon().layersHolder()->numChildren(), 0);
  EXPECT_EQ(tryon().getTryonBitmapdata(), nullptr);
  Layer& next = add("a.png");
  EXPECT_EQ(next.name(), "layer_0");
  EXPECT_EQ(tryon().activLayer(), 0);
}

TEST_F(TryonLayers, SelectionFollowsTheTurnedRectangleNotItsBoundingBox) {
  // A large square below, a long bar above it turned by 45 degrees.
  add(piece("square.png", 300, 300, kBlue));
  Layer& bar = add(piece("bar.png", 240, 40, kRed));
  bar.image()->setRotation(45);
  const platform::Point c = viewCentre();
  // Near the corner of the bar's bounding box, outside the turned bar: the square.
  app.host.tap(c.x + 75, c.y - 75);
  // The bar is 240 by 40 and turned by 45 degrees, so its bounding box reaches about 99 each way
  // and contains this point. Measured across the bar, though, the point lies about 106 from the
  // middle, where the bar reaches only 20. The square, reaching 150 each way, takes the touch.
  EXPECT_EQ(tryon().activLayer(), 0);
  // Along the bar's diagonal, beyond where the unturned bar would reach vertically.
  app.host.tap(c.x + 70, c.y + 70);
  EXPECT_EQ(tryon().activLayer(), 1);
  // A scaled-down piece is touched only where it is shown.
  tryon().resizeActivItem(0.5, 0.5);
  // Halved, the bar reaches 60 along its diagonal. This point is about 99 from the middle and
  // falls through to the square; the one at 35, 35 is about 49 away and still on the bar.
  app.host.tap(c.x + 70, c.y + 70);
  EXPECT_EQ(tryon().activLayer(), 0);
  app.host.tap(c.x + 35, c.y + 35);
  EXPECT_EQ(tryon().activLayer(), 1);
}

TEST_F(TryonLayers, ADragEndsWhereverTheFingerIsLifted) {
  add(piece("a.png", 100, 100, kRed));
  const platform::Point c = viewCentre();
  // The piece moves at full quality, turned, drawn frame after frame from the renderer's one
  // copy of it: nothing is drawn turned again while it follows the finger.
  tryon().rotateActivItem(0.05);
  app.advance(50);
  app.host.touchDown(c.x, c.y);
  // The first frame that draws it again makes the copy, which the drag's frames go on using.
  app.host.touchMove(c.x, c.y - 3);
  app.advance(17);
  const platform::PictureCache& copies = app.host.renderer().cache();
  // The baseline is read after the first moved frame, once the copy exists. `copies` is a
  // reference, so the loop reads the live cache, and a frame that made another copy or replaced
  // this one with a larger one would show as a difference. The check for more than zero bytes
  // keeps the comparison from passing on an empty cache.
  const size_t entries = copies.size(), bytes = copies.bytes();
  EXPECT_GT(bytes, 0u);
  for (int i = 1; i <= 6; ++i) {
    app.host.touchMove(c.x + 5 * i, c.y - 3 * i);
    app.advance(17);
    EXPECT_EQ(app.host.stage().quality(), platform::RenderQuality::High);
    EXPECT_EQ(copies.size(), entries) << "move " << i;
    EXPECT_EQ(copies.bytes(), bytes) << "move " << i;
  }
  EXPECT_TRUE(tryon().layerDragging());
  app.host.touchUp(c.x, c.y);
  EXPECT_FALSE(tryon().layerDragging());
  // Puts the piece back in the middle and unturned, so that the next drag's distances can be read
  // straight from its position, which is measured from the view's centre.
  tryon().layers()[0]->setPosition(0, 0);
  tryon().rotateActivItem(0);
  // Down over the footer: the release there ends the drag.
  const double footerY = Model::viewHeight() - tryon().footerHeight() / 2.0;
  app.host.drag(c.x, c.y, c.x + 20, footerY, 300);
  Layer& l = *tryon().layers()[0];
  EXPECT_NEAR(l.x(), 20, 1);
  EXPECT_NEAR(l.y(), footerY - c.y, 1);
  EXPECT_FALSE(tryon().layerDragging());
  // The next press elsewhere, not on the layer, moves nothing.
  app.host.drag(50, 200, 80, 260, 200);
  // A drag still attached to the layer would have carried it 30 further, to about 50.
  EXPECT_NEAR(l.x(), 20, 1);
}

TEST_F(TryonLayers, AMissingPictureLogsOnceAndLeavesNoLayer) {
  add(piece("a.png", 40, 40, kRed));
  platform::log::clear();
  tryon().addNewLayer("gone.png");
  app.advance(50);
  // The failed layer is taken out again and the earlier one is active once more. The log is not
  // cleared between the two failures, so the count of 2 further down means one line for each.
  EXPECT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(tryon().activLayer(), 0);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  // The user hears why nothing came.
  EXPECT_TRUE(app.main->notice->showing());
  EXPECT_EQ(app.main->notice->text(), Model::kPieceMissing);
  expectBookkeeping(tryon());
  // An unreadable file likewise.
  std::ofstream(items() / "junk.png") << "not a picture";
  tryon().addNewLayer("junk.png");
  app.advance(50);
  EXPECT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(platform::log::lines().size(), 2u);
  // The screen goes on: the next piece is added and active.
  EXPECT_EQ(add("a.png").name(), "layer_1");
  EXPECT_EQ(tryon().activLayer(), 1);
}

TEST_F(TryonLayers, AFailingLoadBelowTheActiveLayerKeepsTheActiveOne) {
  const std::string a = piece("a.png", 40, 40, kRed);
  // The three are added with no time passing between them, so the missing picture holds index 0
  // and the last piece, at index 2, is active when the load fails. Taking out index 0 moves
  // everything above it down by one; the active index must follow to 1 to keep naming the same
  // layer.
  tryon().addNewLayer("gone.png");
  tryon().addNewLayer(a);
  tryon().addNewLayer(a);
  // Select the middle one before the loads end.
  app.advance(50);
  ASSERT_EQ(tryon().layers().size(), 2u);
  EXPECT_EQ(tryon().activLayer(), 1);
  expectBookkeeping(tryon());
}

TEST_F(TryonLayers, ArrivalAddsTheSelectedPieceOnceAndTheBackButtonAddsNothing) {
  piece("a.png", 40, 40, kRed);
  app.main->navigator->goForvardScreen(1);
  app.advance(1000);
  // From here on this variable hides the fixture's `piece()` helper, so the picture has to be
  // written before it.
  ItemRecord piece;
  piece.id = "1";
  piece.name = "A";
  piece.image = "a.png";
  app.main->model->activItem = piece;
  // The selection is in the model before the change of screen, because arriving is what reads it,
  // adds the layer and empties it. That emptying is why a later arrival finds nothing to add.
  app.main->navigator->goForvardScreen(2);
  app.advance(1000);
  ASSERT_EQ(tryon().layers().size(), 1u);
  EXPECT_FALSE(app.main->model->activItem.has_value()) << "arrival clears the selection";
  ASSERT_TRUE(app.host.tap("itemTryonButton"));
  app.advance(1000);
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(app.host.stage().inputMode(), platform::InputMode::Gesture);
  // Entering again without a selection adds nothing.
  app.main->navigator->goForvardScreen(2);
  app.advance(1000);
  EXPECT_EQ(tryon().layers().size(), 1u);
}

// --- pieces' pictures ---------------------------------------------------------------------------

TEST(LayerCrop, KeepsTheRectangleOfColouredPixels) {
  struct Case {
    const char* what;
    bool transparent;
    uint32_t background;
    platform::IntRect coloured;
    platform::IntRect expected;
  };
  // Rectangles are x, y, width, height in a 20 by 12 buffer. The third case shows that black is
  // empty even at full alpha. In the fourth the rectangle to fill has no area, so only the
  // background colour is there, and as it is not black the whole buffer is kept.
  const Case cases[] = {
      {"transparent margins", true, 0x00000000, {5, 7, 10, 4}, {5, 7, 10, 4}},
      {"opaque black margins", false, 0xFF000000, {0, 3, 20, 1}, {0, 3, 20, 1}},
      {"black pixels inside count as empty", true, 0xFF000000, {2, 2, 1, 1}, {2, 2, 1, 1}},
      {"every pixel coloured", false, 0xFF102030, {0, 0, 0, 0}, {0, 0, 20, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = platform::PixelBuffer::create(20, 12, c.transparent, c.background);
    src->fillRect(c.coloured, 0xFFFF8000);
    const platform::PixelBufferPtr out = Layer::getBitmapCroppedOutWhitespace(src);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), c.expected.width);
    EXPECT_EQ(out->height(), c.expected.height);
    EXPECT_TRUE(out->transparent());
    // The size alone would not show a crop of the right extent taken from the wrong place; the
    // first pixel ties the result to the rectangle's origin.
    EXPECT_EQ(out->getPixel32(0, 0), src->getPixel32(c.expected.x, c.expected.y));
  }
  EXPECT_EQ(Layer::getBitmapCroppedOutWhitespace(nullptr), nullptr);
}

TEST_F(TryonLayers, APieceWithoutColourIsOneClearPixelThatCanBeSelectedAndRemoved) {
  add(piece("a.png", 40, 40, kRed)).setX(-200);
  // All black on transparent.
  Layer& dark = add(piece("dark.png", 40, 40, 0x000000));
  ASSERT_NE(dark.bitmap(), nullptr);
  // There is no coloured rectangle to crop to here, and the layer gets a 1 by 1 clear buffer in
  // place of none. It still has a bitmap and a rectangle, so a touch at the view's centre reaches
  // it although nothing is visible.
  EXPECT_EQ(dark.bitmap()->buffer()->width(), 1);
  EXPECT_EQ(dark.bitmap()->buffer()->getPixel32(0, 0), 0u);
  const platform::Point first = centreOf(*tryon().layers()[0]);
  app.host.tap(first.x, first.y);
  ASSERT_EQ(tryon().activLayer(), 0);
  app.host.tap(viewCentre().x, viewCentre().y);
  EXPECT_EQ(tryon().activLayer(), 1);
  tryon().removeItem();
  EXPECT_EQ(tryon().layers().size(), 1u);
}

// --- the photo ----------------------------------------------------------------------------------

TEST_F(TryonLayers, ThePhotosLongSideSpansTheViewHeightAndALandscapeOneIsTurned) {
  struct Case {
    int w, h;
    double rotation;
  };
  for (const Case& c : {Case{400, 300, 90}, Case{300, 400, 0}, Case{500, 500, 0}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    tryon().showMedia(platform::PixelBuffer::create(c.w, c.h, false, 0xFF808080));
    const auto photo = tryon().userImage();
    ASSERT_NE(photo, nullptr);
    // The turn is on the photo's parent, so the photo's own buffer stays landscape. If the view is
    // 960 high, a 400 by 300 photo is scaled by 2.4 to 960 by 720 and, once turned, stands 960
    // high; the longer side of its buffer is 960 too.
    EXPECT_EQ(photo->parent()->rotation(), c.rotation);
    const platform::Rect b = photo->getBounds(&app.host.stage());
    EXPECT_NEAR(b.height, Model::viewHeight(), 1);
    EXPECT_NEAR(b.y, 0, 1);
    EXPECT_NEAR(b.x + b.width / 2, Model::viewWidth() / 2.0, 1);
    // Kept at the size it is shown, not at the size it came.
    EXPECT_NEAR(std::max(photo->buffer()->width(), photo->buffer()->height()), Model::viewHeight(),
                1);
    // Three photos are shown in turn, and one child means that each took the place of the one
    // before.
    EXPECT_EQ(photo->parent()->numChildren(), 1);
  }
  EXPECT_FALSE(app.main->imageChoose->visible());
}

TEST_F(TryonLayers, AnOpaquePhotoStaysOpaqueAndCoversTheBackground) {
  // Drawn as a copy over which the background is left out; a photo with transparency keeps
  // it, and the background shows through.
  const platform::DisplayObject& back = *tryon().getChildAt(0);
  ASSERT_EQ(back.name(), "tryonBack");
  struct Case {
    bool transparent;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.transparent ? "transparent" : "opaque");
    tryon().showMedia(platform::PixelBuffer::create(300, 400, c.transparent, 0xFF808080));
    // A frame has to be drawn with the new photo before the renderer's plan can tell whether the
    // background is hidden.
    app.advance(50);
    EXPECT_EQ(tryon().userImage()->buffer()->transparent(), c.transparent);
    EXPECT_EQ(app.host.renderer().plan().occluded(back), !c.transparent);
  }
}

TEST_F(TryonLayers, APhotoWithoutPixelsLogsAndKeepsTheOneShown) {
  tryon().showMedia(platform::PixelBuffer::create(300, 400, false, 0xFF808080));
  const auto shown = tryon().userImage();
  platform::log::clear();
  tryon().showMedia(nullptr);
  tryon().showMedia(platform::PixelBuffer::create(0, 0));
  EXPECT_EQ(platform::log::lines().size(), 2u);
  EXPECT_EQ(tryon().userImage(), shown);
}

// --- the composite ------------------------------------------------------------------------------

struct TryonComposite : TryonScene {
  // An assert cannot be used in a function that returns a value, so a null composite is reported
  // here and still returned. Callers that dereference it rely on something being on the canvas.
  platform::PixelBufferPtr composite() {
    platform::PixelBufferPtr c = tryon().getTryonBitmapdata();
    EXPECT_NE(c, nullptr);
    return c;
  }
  // The composite's pixel under a stage point.
  uint32_t at(const platform::PixelBuffer& c, double x, double y) {
    // The composite is as wide as the view but begins at the header's lower edge, so only y is
    // shifted.
    return c.getPixel(static_cast<int>(x), static_cast<int>(y) - tryon().headerHeight());
  }
};

TEST_F(TryonComposite, IsTheStripBetweenHeaderAndFooterOnWhite) {
  EXPECT_EQ(tryon().getTryonBitmapdata(), nullptr) << "nothing on the canvas";
  tryon().addNewLayer(piece("a.png", 100, 100, kRed));
  EXPECT_EQ(tryon().getTryonBitmapdata(), nullptr) << "a layer still loading is not a canvas";
  app.advance(50);
  const platform::PixelBufferPtr c = composite();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->width(), Model::viewWidth());
  EXPECT_EQ(c->height(), Model::viewHeight() - tryon().headerHeight() - tryon().footerHeight());
  EXPECT_FALSE(c->transparent());
  const platform::Point m = viewCentre();
  EXPECT_EQ(at(*c, m.x, m.y), kRed);
  EXPECT_EQ(c->getPixel(5, 5), 0xFFFFFFu);
  EXPECT_EQ(c->getPixel(c->width() - 1, c->height() - 1), 0xFFFFFFu);

  // A tall photo: row 0 of the composite is the canvas row at the header's lower edge.
  auto photo = platform::PixelBuffer::create(200, 960, false, 0xFF000000);
  // Each photo row carries its own number in the green channel, divided by 4 so that 959 becomes
  // 239 and fits in a byte. A composite pixel thus tells which canvas row it came from. The
  // samples are taken 60 left of the centre: the photo reaches 100 to each side and the red piece
  // only 50, so they hit the photo alone.
  for (int y = 0; y < 960; ++y) photo->fillRect({0, y, 200, 1}, 0xFF000000u | (y / 4) << 8);
  tryon().showMedia(photo);
  const platform::PixelBufferPtr d = composite();
  const int row = tryon().headerHeight();
  EXPECT_NEAR((d->getPixel(m.x - 60, 0) >> 8) & 0xFF, row / 4, 1);
  EXPECT_NEAR((d->getPixel(m.x - 60, 100) >> 8) & 0xFF, (row + 100) / 4, 1);
}

TEST_F(TryonComposite, DrawsOpacityRotationScaleAndPosition) {
  Layer& bar = add(piece("bar.png", 200, 40, kRed));
  const platform::Point m = viewCentre();
  bar.image()->setAlpha(0.5);
  platform::PixelBufferPtr c = composite();
  // Half-opaque red over white keeps red at 255, while green and blue come halfway from 255 to 0,
  // about 0x80.
  const uint32_t half = at(*c, m.x, m.y);
  EXPECT_EQ(half >> 16, 0xFFu);
  EXPECT_NEAR((half >> 8) & 0xFF, 0x80, 2);
  EXPECT_NEAR(half & 0xFF, 0x80, 2);

  bar.image()->setAlpha(1);
  bar.image()->setRotation(90);
  c = composite();
  // Upright, the 200 by 40 bar reaches 100 up and down but only 20 sideways, so 80 below the
  // centre is red and 80 to the right is white. Halved, it reaches 50, which puts 40 inside and 60
  // outside.
  EXPECT_EQ(at(*c, m.x, m.y + 80), kRed);
  EXPECT_EQ(at(*c, m.x + 80, m.y), 0xFFFFFFu);

  tryon().resizeActivItem(0.5, 0.5);
  c = composite();
  EXPECT_EQ(at(*c, m.x, m.y + 40), kRed);
  EXPECT_EQ(at(*c, m.x, m.y + 60), 0xFFFFFFu);

  bar.setPosition(100, -50);
  c = composite();
  // The position is an offset from the view's centre. The second check looks at a point that was
  // red before the move, so a bar drawn in both places would fail.
  EXPECT_EQ(at(*c, m.x + 100, m.y - 50 + 40), kRed);
  EXPECT_EQ(at(*c, m.x, m.y + 40), 0xFFFFFFu);
}

TEST_F(TryonComposite, ShareStoresItAndAnEmptyCanvasLogsOneLine) {
  ASSERT_TRUE(app.host.tap("shareButton"));
  EXPECT_EQ(app.main->model->getDressedImage, nullptr);
  EXPECT_EQ(logged("Nothing on the try-on canvas to share."), 1u);
  add(piece("a.png", 50, 50, kGreen));
  ASSERT_TRUE(app.host.tap("shareButton"));
  ASSERT_NE(app.main->model->getDressedImage, nullptr);
  const auto& stored = app.main->model->getDressedImage->buffer();
  EXPECT_EQ(stored->width(), Model::viewWidth());
  const platform::Point m = viewCentre();
  EXPECT_EQ(at(*stored, m.x, m.y), kGreen);
}

// --- header, footer and keys ------------------------------------------------------------------

TEST_F(TryonLayers, FooterButtonsOpenTheirPopupsAndTheToolsButtonSlidesTheBar) {
  const auto cam = app.host.findTouchable("camButton");
  ASSERT_TRUE(cam);
  // Press and release are sent apart because the popup must open on the press. The release that
  // follows must not close it again, as the Escape check further down relies on.
  app.host.touchDown(cam->x, cam->y);
  EXPECT_TRUE(app.main->imageChoose->visible()) << "on the press";
  EXPECT_EQ(app.main->imageChoose->type_int, 0);
  app.host.touchUp(cam->x, cam->y);
  ASSERT_TRUE(app.host.tap("imageChooseCancel"));
  EXPECT_FALSE(app.main->imageChoose->visible());
  // Escape closes it too, and only it: the tool bar stays as it is.
  app.host.touchDown(cam->x, cam->y);
  app.host.touchUp(cam->x, cam->y);
  ASSERT_TRUE(app.main->imageChoose->visible());
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(app.main->imageChoose->visible());

  ASSERT_TRUE(app.host.tap("clearButton"));
  EXPECT_TRUE(app.main->deleteItem->visible());
  EXPECT_EQ(app.main->deleteItem->deleteType, DeletePopup::kTryonCanvas);
  ASSERT_TRUE(app.host.tap("deleteCancel"));

  Tools& bar = *app.main->tools;
  ASSERT_TRUE(app.host.tap("toolButton"));
  app.advance(400);
  EXPECT_TRUE(tryon().toolButton().activState);
  // Slid in, the bar's right edge meets the view's right edge; slid out, its left edge stands
  // there and none of it is in view.
  EXPECT_DOUBLE_EQ(bar.x(), Model::viewWidth() - bar.width());
  // Escape slides it out when no tool is open; the tools button takes it in again.
  app.host.key(platform::Key::Escape);
  app.advance(400);
  EXPECT_FALSE(tryon().toolButton().activState);
  EXPECT_DOUBLE_EQ(bar.x(), Model::viewWidth());
  ASSERT_TRUE(app.host.tap("toolButton"));
  app.advance(400);
  ASSERT_TRUE(tryon().toolButton().activState);
  // The back button slides it out and leaves.
  ASSERT_TRUE(app.host.tap("itemTryonButton"));
  app.advance(1000);
  EXPECT_FALSE(tryon().toolButton().activState);
  EXPECT_DOUBLE_EQ(bar.x(), Model::viewWidth());
  EXPECT_EQ(tryon().toolButton().status, UIButton::UP);
}

TEST_F(TryonLayers, KeysUndoDeleteAndClose) {
  add(piece("a.png", 100, 100, kRed));
  Tools& bar = *app.main->tools;
  // Resize, then Ctrl+Z brings the scale back.
  bar.onToolTap(*bar.button("RESIZE_BUTTON"));
  // The record that undo restores was taken when the panel opened, at full size, so the tap on the
  // tool has to come before the resize.
  tryon().resizeActivItem(0.4, 0.4);
  app.host.key(platform::Key::Z, {.ctrl = true});
  EXPECT_DOUBLE_EQ(tryon().getActivLayer()->bitmap()->scaleX(), 1);
  // Escape closes the open panel, as another tool's button would.
  ASSERT_TRUE(tryon()._resizeItem->visible());
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(tryon()._resizeItem->visible());
  // The panel, the table and the button each show that the tool is open, and one Escape must reset
  // all three.
  EXPECT_EQ(tryon().toolTable().openTool(), "");
  EXPECT_EQ(bar.button("RESIZE_BUTTON")->status, UIButton::UP);
  // Delete asks first; Escape then closes only the popup.
  app.host.key(platform::Key::Delete);
  EXPECT_TRUE(app.main->deleteLayer->visible());
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(app.main->deleteLayer->visible());
  EXPECT_EQ(tryon().layers().size(), 1u);
  app.host.key(platform::Key::Delete);
  ASSERT_TRUE(app.host.tap("deleteLayerDone"));
  EXPECT_TRUE(tryon().layers().empty());
  // Without a layer Delete opens nothing.
  app.host.key(platform::Key::Delete);
  EXPECT_FALSE(app.main->deleteLayer->visible());
}

TEST_F(TryonLayers, KeysWaitWhileAPopupIsOpen) {
  add(piece("a.png", 100, 100, kRed));
  Tools& bar = *app.main->tools;
  bar.onToolTap(*bar.button("RESIZE_BUTTON"));
  tryon().resizeActivItem(0.4, 0.4);
  ASSERT_TRUE(tryon()._resizeItem->visible());
  const double resized = tryon().getActivLayer()->bitmap()->scaleX();
  // Guards the comparisons below: at a scale of 1 an undone resize and an untouched one would look
  // the same.
  ASSERT_NE(resized, 1);

  // The save popup's field has the focus: Delete and Ctrl+Z are the field's, not the
  // screen's, and Escape closes the popup only.
  ASSERT_TRUE(app.host.tap("saveButton"));
  ASSERT_TRUE(app.main->saveFavPopup->visible());
  ASSERT_TRUE(app.host.tap("favName_tf"));
  app.host.type("Sunday");
  app.host.key(platform::Key::Left);
  app.host.key(platform::Key::Delete);
  // Left puts the caret before the y, and Delete removes what follows it, giving "Sunda". Removing
  // the letter before the caret would have given "Sundy".
  EXPECT_EQ(app.main->saveFavPopup->name_tf->text(), "Sunda");
  app.host.key(platform::Key::Z, {.ctrl = true});
  EXPECT_FALSE(app.main->deleteLayer->visible());
  EXPECT_DOUBLE_EQ(tryon().getActivLayer()->bitmap()->scaleX(), resized) << "no undo below";
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(app.main->saveFavPopup->visible());
  EXPECT_TRUE(tryon()._resizeItem->visible()) << "one Escape, one popup";

  // With no popup open the keys are the screen's again.
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(tryon()._resizeItem->visible());
  app.host.key(platform::Key::Delete);
  EXPECT_TRUE(app.main->deleteLayer->visible());
  // Over the delete-layer popup Ctrl+Z undoes nothing either.
  app.host.key(platform::Key::Z, {.ctrl = true});
  EXPECT_DOUBLE_EQ(tryon().getActivLayer()->bitmap()->scaleX(), resized);
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(app.main->deleteLayer->visible());
  EXPECT_EQ(tryon().layers().size(), 1u);
}

TEST_F(TryonLayers, TheDumpShowsALayersPlaceScaleTurnAndOpacity) {
  Layer& l = add(piece("a.png", 100, 100, kRed));
  l.setPosition(12, -30.5);
  tryon().resizeActivItem(0.25, 0.5);
  // Resizing takes the share to remove, not the scale to keep: 0.25 leaves 0.75 and 0.5 leaves
  // 0.5. Turning takes a share of a full circle, so 0.25 is 90 degrees. The dump prints the
  // resulting scale and angle, not the arguments.
  tryon().rotateActivItem(0.25);
  l.image()->setAlpha(0.5);
  const std::string dump = app.host.dump();
  EXPECT_NE(dump.find("\"layer_0\""), std::string::npos);
  EXPECT_NE(dump.find("layer=12,-30.5 scale=0.75,0.5 rotation=90 opacity=0.5"), std::string::npos)
      << dump;
}

}  // namespace

namespace {

TEST_F(TryonComposite, SavingHandsTheCompositeToTheFavouritesBehindTheOverlay) {
  platform::log::clear();
  tryon().saveComposition("Empty");
  EXPECT_EQ(platform::log::lines().size(), 1u) << "nothing on the canvas: nothing stored";
  EXPECT_FALSE(tryon().preloadShown());

  add(piece("a.png", 120, 160, kRed));
  tryon().saveComposition("Sunday");
  EXPECT_TRUE(tryon().preloadShown());
  // Saving goes on after the call returns, and the overlay stays up until it ends. The loop stops
  // after 200 steps, so a save that does not finish fails the next check instead of hanging the
  // run.
  for (int i = 0; i < 200 && tryon().preloadShown(); ++i) app.advance(50);
  EXPECT_FALSE(tryon().preloadShown());
  const auto folder = app.docs.path() / ".kelmora" / "favorites" / kUser;
  ASSERT_TRUE(app.main->model->favorites_arr);
  ASSERT_EQ(app.main->model->favorites_arr->size(), 1u);
  // The record holds only the file's name; the folder belongs to the user and is joined on here.
  const std::string file = app.main->model->favorites_arr->front().image;
  const platform::DecodedImage saved = platform::decodeImageFile(folder / file);
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(saved.pixels->width(), Model::viewWidth());
  EXPECT_EQ(saved.pixels->height(),
            Model::viewHeight() - tryon().headerHeight() - tryon().footerHeight());
  // A JPEG of the red piece on white.
  const platform::Point m = viewCentre();
  // JPEG does not keep exact colours, so the channels are checked against limits. Near the corner
  // it is blue that is read, because white has it at full and the red piece has almost none.
  const uint32_t centre = saved.pixels->getPixel(m.x, m.y - tryon().headerHeight());
  EXPECT_GT(centre >> 16, 0xE0u);
  EXPECT_LT((centre >> 8) & 0xFF, 0x30u);
  EXPECT_GT(saved.pixels->getPixel(4, 4) & 0xFF, 0xF0u);
}

}  // namespace
