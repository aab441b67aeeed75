#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/apputils/Device.h"
#include "app/objects/Layer.h"
#include "app/screens/DistortItem.h"
#include "app/screens/EraseItem.h"
#include "app/screens/MagicWand.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/ToolTable.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;

namespace {

constexpr int kViewW = 640, kViewH = 960;

const char* name(TryonTool::Hold hold) {
  switch (hold) {
    case TryonTool::Hold::Layer:
      return "layer";
    case TryonTool::Hold::All:
      return "all";
    case TryonTool::Hold::None:
      break;
  }
  return "none";
}

// The workspace as the table sees it: an active layer, and a log of what was held.
struct FakeCanvas : ToolTable::Canvas {
  std::shared_ptr<Layer> active;
  std::vector<std::string> log;

  std::shared_ptr<Layer> activeLayer() const override { return active; }
  void holdLayers(TryonTool::Hold hold, Layer& layer) override {
    log.push_back(std::string("hold ") + name(hold) + " " + layer.image_str);
  }
  void releaseLayers(TryonTool::Hold hold, Layer* layer) override {
    log.push_back(std::string("release ") + name(hold) + " " + (layer ? layer->image_str : "-"));
  }
};

// The five tools on a bare stage, in a table over a fake canvas, with layers made here: no
// app, no workspace, no tool bar.
struct ToolTableTest : ::testing::Test {
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::registerAppFonts(KELMORA_ASSETS_DIR "/fonts"));
  }

  testing_support::TempDir dir;
  platform::Stage stage{kViewW, kViewH};
  FakeCanvas canvas;
  std::shared_ptr<ResizeItem> resize;
  std::shared_ptr<RotateItem> rotate;
  std::shared_ptr<EraseItem> erase;
  std::shared_ptr<MagicWand> wand;
  std::shared_ptr<DistortItem> distort;
  std::unique_ptr<ToolTable> table;
  std::vector<std::string> closed;
  std::vector<std::shared_ptr<Layer>> layers;
  double now = 0;

  void SetUp() override {
    platform::log::setEcho(false);
    Device::use(DeviceProfile{"640x960", 1, false}, kViewW, kViewH);
    stage.clock().setWaitsForBackgroundWork(true);
    auto active = [this] { return canvas.active.get(); };
    resize = std::make_shared<ResizeItem>(active, kViewW, kViewH);
    rotate = std::make_shared<RotateItem>(active, kViewW, kViewH);
    erase = std::make_shared<EraseItem>(kViewW, kViewH);
    wand = std::make_shared<MagicWand>(stage, kViewW, kViewH);
    distort = std::make_shared<DistortItem>(kViewW, kViewH);
    table = std::make_unique<ToolTable>(canvas);
    table->add("RESIZE_BUTTON", *resize);
    table->add("DISTORT_BUTTON", *distort);
    table->add("ROTATE_BUTTON", *rotate);
    table->add("ERASE_BUTTON", *erase);
    table->add("MAGIC_BUTTON", *wand);
    table->onClosed = [this](const std::string& id) { closed.push_back(id); };
    for (const auto& panel :
         std::initializer_list<platform::DisplayObjectPtr>{resize, rotate, erase, distort, wand})
      stage.addChild(panel);
  }
  void TearDown() override {
    for (const auto& layer : layers) layer->remove();
    Device::reset();
    platform::log::setEcho(true);
  }

  void tick() {
    now += 16;
    stage.clock().tick(now);
  }
  // A layer for a piece of 60 x 40 (with its margin); loaded unless `wait` is false, in which
  // case its picture is still loading.
  std::shared_ptr<Layer> layer(const std::string& image, bool loaded = true) {
    testing_support::writePiece(dir.path() / image, 80, 60, 10, 10, 60, 40, 0xFF0000);
    auto l = std::make_shared<Layer>(stage.clock(), dir.path() / image, image, kViewW / 2.0,
                                     kViewH / 2.0);
    stage.addChildAt(l, 0);
    layers.push_back(l);
    if (loaded) tick();
    return l;
  }
};

TEST_F(ToolTableTest, APixelToolOnAPieceStillLoadingRefusesAndLeavesNothingOpenOrHeld) {
  const auto loading = layer("a.png", false);
  ASSERT_TRUE(loading->loading());
  for (const char* id : {"DISTORT_BUTTON", "ERASE_BUTTON", "MAGIC_BUTTON"}) {
    SCOPED_TRACE(id);
    for (const auto& on : {std::shared_ptr<Layer>(), loading}) {
      canvas.active = on;
      EXPECT_FALSE(table->toggle(id));
      EXPECT_EQ(table->openTool(), "");
      EXPECT_FALSE(table->find(id)->isOpen());
      EXPECT_TRUE(table->allowsTransparency());
      EXPECT_EQ(table->undoTarget(), id) << "undo still goes to the tool asked for";
    }
  }
  EXPECT_TRUE(canvas.log.empty());
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(loading->image()->visible()) << "distort hid nothing";

  // Loaded, the same tap opens at once and holds every layer.
  tick();
  ASSERT_TRUE(loading->bitmap());
  EXPECT_TRUE(table->toggle("DISTORT_BUTTON"));
  EXPECT_EQ(table->openTool(), "DISTORT_BUTTON");
  EXPECT_FALSE(table->allowsTransparency());
  EXPECT_EQ(canvas.log, std::vector<std::string>{"hold all a.png"});
}

TEST_F(ToolTableTest, EachToolOpensOnTheLayerItIsHandedAndHoldsItAsItAsks) {
  struct Case {
    const char* id;
    const char* hold;
  };
  for (const Case& c : {Case{"RESIZE_BUTTON", nullptr}, Case{"ROTATE_BUTTON", nullptr},
                        Case{"ERASE_BUTTON", "layer"}, Case{"MAGIC_BUTTON", "layer"},
                        Case{"DISTORT_BUTTON", "all"}}) {
    SCOPED_TRACE(c.id);
    canvas.log.clear();
    closed.clear();
    canvas.active = layer(std::string(c.id) + ".png");
    EXPECT_TRUE(table->open(c.id));
    EXPECT_EQ(table->openTool(), c.id);
    ASSERT_TRUE(table->find(c.id)->isOpen());
    // Escape's close: the tool shuts and the layer it opened on is let go.
    EXPECT_EQ(table->closeOpen(), c.id);
    EXPECT_EQ(table->openTool(), "");
    EXPECT_EQ(closed, std::vector<std::string>{c.id});
    const std::string image = std::string(c.id) + ".png";
    const std::vector<std::string> expected =
        c.hold ? std::vector<std::string>{std::string("hold ") + c.hold + " " + image,
                                          std::string("release ") + c.hold + " " + image}
               : std::vector<std::string>{};
    EXPECT_EQ(canvas.log, expected);
  }
  EXPECT_EQ(table->closeOpen(), "") << "nothing open, nothing closed";
}

TEST_F(ToolTableTest, OpeningOneClosesTheOpenOneOnTheLayerItWasOpenedOn) {
  const auto a = layer("a.png"), b = layer("b.png");
  canvas.active = a;
  ASSERT_TRUE(table->toggle("ERASE_BUTTON"));
  // Another layer becomes active while the eraser is open; distort opens on that one.
  canvas.active = b;
  ASSERT_TRUE(table->toggle("DISTORT_BUTTON"));
  EXPECT_FALSE(erase->isOpen());
  EXPECT_EQ(table->openTool(), "DISTORT_BUTTON");
  EXPECT_EQ(closed, std::vector<std::string>{"ERASE_BUTTON"});
  EXPECT_EQ(canvas.log, (std::vector<std::string>{"hold layer a.png", "release layer a.png",
                                                  "hold all b.png"}));
  EXPECT_FALSE(b->image()->visible()) << "the mesh shows the piece";
  // Its own button closes it: the bake goes into the layer it was handed.
  EXPECT_FALSE(table->toggle("DISTORT_BUTTON"));
  EXPECT_TRUE(b->image()->visible());
  EXPECT_TRUE(a->image()->visible());
  EXPECT_EQ(canvas.log.back(), "release all b.png");
  EXPECT_EQ(table->openTool(), "");
}

TEST_F(ToolTableTest, ALayerThatGoesClosesOnlyAToolThatHoldsIt) {
  canvas.active = layer("a.png");
  ASSERT_TRUE(table->open("RESIZE_BUTTON"));
  EXPECT_EQ(table->closeLayerTool(), "");
  EXPECT_TRUE(resize->isOpen());
  ASSERT_TRUE(table->open("MAGIC_BUTTON"));
  EXPECT_FALSE(resize->isOpen());
  EXPECT_EQ(table->closeLayerTool(), "MAGIC_BUTTON");
  EXPECT_EQ(table->openTool(), "");
  // A held layer already gone is released as gone.
  canvas.active = layer("b.png");
  ASSERT_TRUE(table->open("ERASE_BUTTON"));
  canvas.active->remove();
  layers.pop_back();
  canvas.active.reset();
  EXPECT_EQ(table->closeOpen(), "ERASE_BUTTON");
  EXPECT_EQ(canvas.log.back(), "release layer -");
}

TEST_F(ToolTableTest, UndoGoesToTheLastToolAskedForOpenOrClosedUntilTheWandShutsItself) {
  const auto a = layer("a.png");
  canvas.active = a;
  ASSERT_TRUE(table->toggle("RESIZE_BUTTON"));
  // The record was taken on opening: a change, then undo, brings back full size.
  ResizeItem::resizeLayer(*a, 0.5, 0.5);
  table->undo();
  EXPECT_DOUBLE_EQ(a->bitmap()->scaleX(), 1);
  // Closed by its own button, still the target; undo applies the record again.
  EXPECT_FALSE(table->toggle("RESIZE_BUTTON"));
  ResizeItem::resizeLayer(*a, 0.3, 0.3);
  table->undo();
  EXPECT_DOUBLE_EQ(a->bitmap()->scaleY(), 1);

  // The rotate panel turns the layer active at the undo, not the one it opened on.
  ASSERT_TRUE(table->toggle("ROTATE_BUTTON"));
  EXPECT_EQ(table->undoTarget(), "ROTATE_BUTTON");
  const auto b = layer("b.png");
  canvas.active = b;
  RotateItem::turnLayer(*b, 0.25);
  table->undo();
  EXPECT_DOUBLE_EQ(b->image()->rotation(), 0);

  // The wand: closed by another route its record is still reached, by its own button not.
  canvas.active = a;
  ASSERT_TRUE(table->toggle("MAGIC_BUTTON"));
  const uint32_t before = a->bitmap()->buffer()->getPixel(30, 20);
  a->bitmap()->buffer()->setPixel(30, 20, 0);
  EXPECT_EQ(table->closeOpen(), "MAGIC_BUTTON");
  table->undo();
  EXPECT_EQ(a->bitmap()->buffer()->getPixel(30, 20), before);
  ASSERT_TRUE(table->toggle("MAGIC_BUTTON"));
  EXPECT_FALSE(table->toggle("MAGIC_BUTTON"));
  EXPECT_EQ(table->undoTarget(), "");
  a->bitmap()->buffer()->setPixel(30, 20, 0);
  table->undo();
  EXPECT_EQ(a->bitmap()->buffer()->getPixel(30, 20), 0u);
}

TEST_F(ToolTableTest, TheEraserTellsItsOwnerWhenItOpensAndEveryToolHasItsHelp) {
  int opened = 0;
  erase->onOpen = [&] { ++opened; };
  canvas.active = layer("a.png");
  ASSERT_TRUE(table->open("ERASE_BUTTON"));
  EXPECT_EQ(opened, 1);
  for (const char* id : {"ERASE_BUTTON", "MAGIC_BUTTON", "DISTORT_BUTTON"}) {
    const auto& help = table->find(id)->help();
    ASSERT_TRUE(help) << id;
    EXPECT_FALSE(help->text().empty()) << id;
  }
  EXPECT_FALSE(table->find("RESIZE_BUTTON")->help());
  EXPECT_FALSE(table->find("ROTATE_BUTTON")->help());
  EXPECT_EQ(table->find("TRASH_BUTTON"), nullptr) << "one-shot buttons are not tools";
}

}  // namespace

TEST_F(ToolTableTest, ARecordTakenOutsideAPanelTakesTheUndoAndAnUnknownIdIsIgnored) {
  // A tool in the table for its undo alone, as the canvas's gestures are: it never opens.
  struct RecordOnly : TryonTool {
    int undos = 0;
    bool openOn(const std::shared_ptr<Layer>&) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    void undo() override { ++undos; }
    void forgetUndo() override { undos = -1; }
  } gestures;
  table->add("GESTURES", gestures);
  const auto a = layer("a.png");
  canvas.active = a;
  ASSERT_TRUE(table->toggle("ROTATE_BUTTON"));
  table->recordUndo("GESTURES");
  EXPECT_EQ(table->undoTarget(), "GESTURES");
  EXPECT_EQ(table->openTool(), "ROTATE_BUTTON") << "the open panel stays open";
  RotateItem::turnLayer(*a, 0.25);
  table->undo();
  EXPECT_EQ(gestures.undos, 1);
  EXPECT_DOUBLE_EQ(a->image()->rotation(), 90) << "the panel's record is not reached";
  table->recordUndo("NO_SUCH_TOOL");
  EXPECT_EQ(table->undoTarget(), "GESTURES");
  table->recordUndo("ROTATE_BUTTON");
  table->undo();
  EXPECT_DOUBLE_EQ(a->image()->rotation(), 0);
  EXPECT_EQ(table->closeOpen(), "ROTATE_BUTTON");
  EXPECT_EQ(table->closeOpen(), "") << "the record-only tool is never the open one";
  table->forgetAll();
  EXPECT_EQ(gestures.undos, -1);
}
