#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/objects/Layer.h"
#include "app/objects/ListItem.h"
#include "app/objects/SelectionOutline.h"
#include "app/screens/DistortItem.h"
#include "app/screens/EraseItem.h"
#include "app/screens/Items.h"
#include "app/screens/MagicWand.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

// A user lays a piece on a photo of theirself, bends it to the pose, rubs away a corner and
// takes a colour out, undoing one step of each, all by touch; the composite that would be
// saved is then exactly the strip of canvas on the screen.
struct EditPieceFlow : ::testing::Test {
  AppHarness app{640, 960};
  // Built from `app`, so it must stay declared after it: members are initialised in declaration
  // order.
  testing_support::Journey go{app};

  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  Tryon& tryon() { return *app.main->tryon; }
  Layer& piece() { return *tryon().getActivLayer(); }
  // A snapshot held by value, so later edits leave it alone; the buffer is looked up anew at each
  // call.
  std::vector<uint32_t> pixels() {
    const platform::PixelBuffer& b = *piece().bitmap()->buffer();
    return b.getPixels(b.rect());
  }
  // Taps `toolButton` only while it is not active, then the tool itself. A second call with the
  // same id closes the tool again.
  void tool(const char* id) {
    if (!tryon().toolButton().activState) {
      go.tap("toolButton");
      app.advance(400);
    }
    go.tap(id);
    app.advance(400);
  }
  // The handle is looked up by name at each call, so a second drag starts from where the first
  // left it.
  void dragNamed(const std::string& name, double dx, double dy) {
    const auto p = app.host.findTouchable(name);
    ASSERT_TRUE(p) << name;
    app.host.drag(p->x, p->y, p->x + dx, p->y + dy, 300);
    app.advance(50);
  }
  // Takes fractions of the piece's current bounds on the stage, so points still fit after bending:
  // with x 100 and width 200, `fx` 0.1 gives 120.
  platform::Point onPiece(double fx, double fy) {
    const platform::Rect b = piece().bitmap()->getBounds(&app.host.stage());
    return {b.x + b.width * fx, b.y + b.height * fy};
  }
};

TEST_F(EditPieceFlow, APieceBentErasedAndCleanedEachUndoneOnceIsWhatTheCompositeShows) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  Items& sheet = *app.main->mainMenu->itemsScreen;
  go.tap(sheet.rowAt(0)->name());
  app.advance(400);
  go.tap("tryonButton");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), 2);
  ASSERT_EQ(tryon().layers().size(), 1u);
  ASSERT_NE(piece().bitmap(), nullptr);
  go.tap("camButton");
  go.tap("imageChooseChoose");
  app.host.media().pick(fs::path(KELMORA_FIXTURES_DIR) / "photos/person-13mp.jpg");
  app.advance(100);
  ASSERT_NE(tryon().userImage(), nullptr);

  // Bend: the bottom-right corner out twice, the second undone; closing bakes the first.
  tool("DISTORT_BUTTON");
  DistortItem& distort = *tryon()._distortItem;
  ASSERT_TRUE(distort.visible());
  const int width0 = piece().bitmap()->buffer()->width();
  dragNamed("corner", 40, 30);
  const DistortItem::Record bent = distort.controls();
  dragNamed("corner", 80, 0);
  tool("UNDO_BUTTON");
  const DistortItem::Record back = distort.controls();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back[i].at, bent[i].at) << i;
  dragNamed("anchorH", 0, 50);
  tool("DISTORT_BUTTON");
  ASSERT_FALSE(distort.visible());
  EXPECT_GT(piece().bitmap()->buffer()->width(), width0);

  // Erase: two strokes, the second undone.
  tool("ERASE_BUTTON");
  ASSERT_TRUE(tryon()._eraseItems->visible());
  dragNamed("eraseSize", 60, 0);
  const std::vector<uint32_t> unerased = pixels();
  const platform::Point a = onPiece(0.1, 0.5), b = onPiece(0.5, 0.6);
  app.host.drag(a.x, a.y, a.x + 60, a.y + 20, 200);
  app.advance(50);
  const std::vector<uint32_t> firstStroke = pixels();
  EXPECT_NE(firstStroke, unerased);
  app.host.drag(b.x, b.y, b.x + 60, b.y, 200);
  app.advance(50);
  EXPECT_NE(pixels(), firstStroke);
  tool("UNDO_BUTTON");
  EXPECT_EQ(pixels(), firstStroke);
  tool("ERASE_BUTTON");

  // Clean: two colours taken out with the wand at its widest threshold, the second undone.
  tool("MAGIC_BUTTON");
  ASSERT_TRUE(tryon()._magicWand->visible());
  dragNamed("wandThreshold", Model::viewWidth(), 0);
  EXPECT_EQ(tryon()._magicWand->threshold, MagicWand::kMaxThreshold);
  const platform::Point c = onPiece(0.5, 0.4), d = onPiece(0.7, 0.8);
  app.host.tap(c.x, c.y);
  app.advance(200);
  const std::vector<uint32_t> firstFill = pixels();
  EXPECT_NE(firstFill, firstStroke);
  app.host.tap(d.x, d.y);
  app.advance(200);
  tool("UNDO_BUTTON");
  EXPECT_EQ(pixels(), firstFill);
  tool("MAGIC_BUTTON");
  EXPECT_FALSE(tryon()._magicWand->visible());

  // What would be saved is the canvas strip of the screen.
  const platform::PixelBufferPtr composite = tryon().getTryonBitmapdata();
  ASSERT_NE(composite, nullptr);
  const fs::path shot = app.docs.path() / "edited.png";
  ASSERT_TRUE(app.host.screenshot(shot));
  const platform::DecodedImage frame = platform::decodeImageFile(shot);
  ASSERT_TRUE(frame.ok()) << frame.error;
  const int top = tryon().headerHeight();
  // The screen also shows the active piece's outline, which the composite leaves out: the
  // pixels along it are not compared.
  const auto outline = tryon().selectionOutline()->corners();
  ASSERT_TRUE(outline.has_value());
  auto nearOutline = [&](double px, double py) {
    for (size_t i = 0; i < 4; ++i) {
      const platform::Point a = (*outline)[i], b = (*outline)[(i + 1) % 4];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double t =
          len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      if (std::hypot(px - (a.x + t * dx), py - (a.y + t * dy)) < 6) return true;
    }
    return false;
  };
  double sum = 0;
  long n = 0;
  for (int y = 0; y < composite->height(); y += 2)
    for (int x = 0; x < composite->width(); x += 2) {
      if (nearOutline(x + 0.5, y + top + 0.5)) continue;
      const uint32_t p = composite->getPixel(x, y), q = frame.pixels->getPixel(x, y + top);
      for (int s = 0; s < 24; s += 8)
        sum += std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF));
      n += 3;
    }
  EXPECT_LT(sum / n, 2.0);
}

}  // namespace
