#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/objects/ControlePoint.h"
#include "app/screens/DistortItem.h"
#include "app/screens/ResizeItem.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/EditScene.h"

using namespace kelmora;
using testing_support::EditScene;

namespace {

constexpr uint32_t kRed = 0xFF0000;

struct Distort : EditScene {
  DistortItem& distort() { return *tryon()._distortItem; }
  ControlePoint& cp(int corner) { return *distort().control(corner); }
  // The red pixels of a composite and their bounds.
  struct Red {
    long count = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  static Red red(const platform::PixelBuffer& b) {
    Red r;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        const uint32_t p = b.getPixel(x, y);
        if (((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) > 60) continue;
        ++r.count;
        r.left = std::min(r.left, x), r.right = std::max(r.right, x);
        r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
      }
    return r;
  }
  static bool same(const DistortItem::Record& a, const DistortItem::Record& b) {
    for (size_t i = 0; i < 4; ++i)
      if (a[i].at != b[i].at || a[i].anchorH != b[i].anchorH || a[i].anchorV != b[i].anchorV)
        return false;
    return true;
  }
};

TEST_F(Distort, OpeningAndClosingWithoutAMoveKeepsTheLookAtTheShownSize) {
  add(piece("a.png", 300, 200, kRed));
  tryon().resizeActivItem(0.5, 0.5);
  const platform::PixelBufferPtr before = tryon().getTryonBitmapdata();
  tapTool("DISTORT_BUTTON");
  ASSERT_TRUE(distort().visible());
  EXPECT_FALSE(layer().image()->visible());
  EXPECT_EQ(distort().undoValue().size(), 1u) << "the first record holds the initial controls";
  tapTool("DISTORT_BUTTON");
  EXPECT_FALSE(distort().visible());
  EXPECT_TRUE(layer().image()->visible());
  // The picture is now the size it was shown at, at scale 1, centred on the frame.
  EXPECT_DOUBLE_EQ(layer().bitmap()->scaleX(), 1);
  EXPECT_DOUBLE_EQ(layer().bitmap()->scaleY(), 1);
  EXPECT_NEAR(pixels().width(), 150, 2);
  EXPECT_NEAR(pixels().height(), 100, 2);
  const platform::Rect b = layer().bitmap()->getBounds(&app.host.stage());
  EXPECT_NEAR(b.x + b.width / 2, viewCentre().x, 0.5);
  EXPECT_NEAR(b.y + b.height / 2, viewCentre().y, 0.5);
  // The look, apart from resampling at the edges.
  const platform::PixelBufferPtr after = tryon().getTryonBitmapdata();
  const Red r0 = red(*before), r1 = red(*after);
  EXPECT_NEAR(r1.count, r0.count, 0.03 * r0.count);
  EXPECT_NEAR(r1.left, r0.left, 1);
  EXPECT_NEAR(r1.right, r0.right, 1);
  EXPECT_NEAR(r1.top, r0.top, 1);
  EXPECT_NEAR(r1.bottom, r0.bottom, 1);
  // So the resize panel opens at full size.
  tapTool("RESIZE_BUTTON");
  EXPECT_DOUBLE_EQ(tryon()._resizeItem->ratioH, 0);
  EXPECT_DOUBLE_EQ(tryon()._resizeItem->ratioV, 0);
}

TEST_F(Distort, SixPressesAndFiveUndosComeBackToBeforeTheSecondPress) {
  add(piece("a.png", 300, 300, kRed));
  tapTool("DISTORT_BUTTON");
  std::vector<DistortItem::Record> beforePress;
  const int corners[6] = {EnvelopeMesh::TL, EnvelopeMesh::TR, EnvelopeMesh::BL,
                          EnvelopeMesh::BR, EnvelopeMesh::TL, EnvelopeMesh::BR};
  for (int i = 0; i < 6; ++i) {
    beforePress.push_back(distort().controls());
    // Corners and handles alike record before they move.
    ControlePoint& c = cp(corners[i]);
    dragBy(i % 2 ? *c.anchorH() : *c.cornerSquare(), 20 + i, -15);
    ASSERT_FALSE(same(distort().controls(), beforePress.back())) << i;
  }
  EXPECT_EQ(distort().undoValue().size(), 5u);
  for (int i = 0; i < 5; ++i) tapTool("UNDO_BUTTON");
  EXPECT_TRUE(same(distort().controls(), beforePress[1]));
  tapTool("UNDO_BUTTON");
  EXPECT_TRUE(same(distort().controls(), beforePress[1])) << "a sixth undo changes nothing";
  // A corner drags its handles along; a handle moves alone.
  const EnvelopeMesh::Corner tl = cp(EnvelopeMesh::TL).corner();
  dragBy(*cp(EnvelopeMesh::TL).cornerSquare(), -30, -40);
  const EnvelopeMesh::Corner moved = cp(EnvelopeMesh::TL).corner();
  EXPECT_NEAR(moved.at.x, tl.at.x - 30, 0.5);
  EXPECT_NEAR(moved.at.y, tl.at.y - 40, 0.5);
  EXPECT_EQ(moved.anchorH, tl.anchorH);
  EXPECT_EQ(moved.anchorV, tl.anchorV);
}

TEST_F(Distort, TheMeshFollowsEveryMoveAndABentCornerGrowsTheBakedPicture) {
  add(piece("a.png", 200, 200, kRed));
  tapTool("DISTORT_BUTTON");
  const platform::Rect start = distort().mesh()->getBounds(&app.host.stage());
  EXPECT_NEAR(start.width, 200, 1);
  // Mid-drag, before the release, the mesh reaches the finger's corner.
  const platform::Point c = centreOf(*cp(EnvelopeMesh::BR).cornerSquare());
  app.host.touchDown(c.x, c.y);
  app.host.touchMove(c.x + 30, c.y + 20);
  app.advance(20);
  app.host.touchMove(c.x + 60, c.y + 40);
  app.advance(20);
  const platform::Rect mid = distort().mesh()->getBounds(&app.host.stage());
  EXPECT_NEAR(mid.x + mid.width, start.x + start.width + 60, 1);
  EXPECT_NEAR(mid.y + mid.height, start.y + start.height + 40, 1);
  // The moving mesh is drawn with nearest sampling, the one after the release smoothed.
  EXPECT_EQ(app.host.stage().quality(), platform::RenderQuality::Low);
  app.host.touchUp(c.x + 60, c.y + 40);
  EXPECT_EQ(app.host.stage().quality(), platform::RenderQuality::High);
  tapTool("DISTORT_BUTTON");
  EXPECT_NEAR(pixels().width(), 260, 2);
  EXPECT_NEAR(pixels().height(), 240, 2);
  // Centred on the piece's old centre.
  const platform::Rect b = layer().bitmap()->getBounds(&app.host.stage());
  EXPECT_NEAR(b.x + b.width / 2, viewCentre().x, 0.5);
  EXPECT_NEAR(b.y + b.height / 2, viewCentre().y, 0.5);
  // The top-left corner stayed: its pixel is red, the new outline's far corner is clear.
  EXPECT_EQ(pixels().getPixel(3, 3), kRed);
  EXPECT_EQ(pixels().getPixel32(pixels().width() - 1, 2) >> 24, 0u);
}

TEST_F(Distort, TheCompositeLeavesTheBentPieceOutWhileTheScreenShowsTheMesh) {
  add(piece("a.png", 200, 200, kRed));
  tapTool("DISTORT_BUTTON");
  EXPECT_EQ(red(*tryon().getTryonBitmapdata()).count, 0);
  const auto shot = app.docs.path() / "distort.png";
  ASSERT_TRUE(app.host.screenshot(shot));
  // The mesh in the overlay, less what the controls' squares cover at its corners.
  const platform::DecodedImage frame = platform::decodeImageFile(shot);
  ASSERT_TRUE(frame.ok());
  EXPECT_GT(red(*frame.pixels).count, 150 * 150);
  EXPECT_EQ(frame.pixels->getPixel(viewCentre().x, viewCentre().y), kRed);
  tapTool("DISTORT_BUTTON");
  EXPECT_GT(red(*tryon().getTryonBitmapdata()).count, 190 * 190);
}

// The help is read on the first opening only; scripts find every square by its name.
TEST_F(Distort, TheHelpFadesOnceAndTheDumpNamesEveryControlSquare) {
  add(piece("a.png", 200, 200, kRed));
  tapTool("DISTORT_BUTTON");
  const std::string dump = app.host.dump();
  for (const char* control : {"cpTL", "cpTR", "cpBL", "cpBR"}) {
    // The control's line, then its three squares one level deeper.
    const size_t at = dump.find(std::string("\"") + control + "\"");
    ASSERT_NE(at, std::string::npos) << control;
    const size_t lineStart = dump.rfind('\n', at) + 1;
    const size_t indent = dump.find_first_not_of(' ', lineStart) - lineStart;
    size_t next = dump.find('\n', at) + 1;
    std::vector<std::string> children;
    while (next < dump.size() && dump.find_first_not_of(' ', next) - next > indent) {
      const size_t q = dump.find('"', next) + 1;
      children.push_back(dump.substr(q, dump.find('"', q) - q));
      next = dump.find('\n', next) + 1;
    }
    for (const char* square : {"corner", "anchorH", "anchorV"})
      EXPECT_NE(std::find(children.begin(), children.end(), square), children.end())
          << control << " " << square;
  }

  ASSERT_TRUE(distort().help()->visible());
  // The overlay spans the whole view; its help stands below the header, not under it.
  EXPECT_GE(distort().help()->getBounds(nullptr).y, tryon().headerHeight());
  app.advance(4400);  // 4.8 s after the opening (tapTool waits 400 ms)
  EXPECT_TRUE(distort().help()->visible());
  EXPECT_DOUBLE_EQ(distort().help()->alpha(), 1);
  app.advance(1300);
  EXPECT_FALSE(distort().help()->visible());
  tapTool("DISTORT_BUTTON");
  tapTool("DISTORT_BUTTON");
  ASSERT_TRUE(distort().visible());
  EXPECT_FALSE(distort().help()->visible()) << "shown on the first opening only";
  app.advance(6000);
  EXPECT_FALSE(distort().help()->visible());
}

TEST_F(Distort, ATurnedPieceIsBentUnturnedAndTurnedAgainAfterwards) {
  add(piece("a.png", 200, 100, kRed));
  tryon().rotateActivItem(0.25);
  tapTool("DISTORT_BUTTON");
  const platform::Rect m = distort().mesh()->getBounds(&app.host.stage());
  EXPECT_NEAR(m.width, 200, 1);
  EXPECT_NEAR(m.height, 100, 1);
  tapTool("DISTORT_BUTTON");
  EXPECT_DOUBLE_EQ(layer().image()->rotation(), 90);
  const platform::Rect b = layer().bitmap()->getBounds(&app.host.stage());
  EXPECT_NEAR(b.width, 100, 2);
  EXPECT_NEAR(b.height, 200, 2);
}

}  // namespace
