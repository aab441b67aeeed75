#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/FocusRing.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/Layer.h"
#include "app/objects/ListItem.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/NewItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/CanvasGestures.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/access/Access.h"
#include "platform/access/FocusManager.h"
#include "platform/events/InputEvents.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using platform::Key;
using testing_support::AppHarness;

namespace {

// A user with a keyboard and no pointer: after the start every step is a key (and the text
// typed into the field the keys reached); the photo library's pick is answered as the
// desktop's chooser would.
struct KeyboardFlow : ::testing::Test {
  AppHarness app{640, 960};

  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  platform::FocusManager& keys() { return app.host.stage().keyFocus(); }
  std::string focused() {
    platform::DisplayObject* o = keys().current();
    return o ? o->name() : std::string();
  }
  void key(Key k, platform::KeyModifiers mods = {}) {
    app.host.key(k, mods);
    app.advance(50);
  }
  void settle() { app.advance(900); }
  // Tab until the ring is on `name`; fails when a whole round of the controls never reaches it.
  void tabTo(const std::string& name, Key with = Key::Tab) {
    for (int i = 0; i < 80 && focused() != name; ++i) key(with);
    ASSERT_EQ(focused(), name) << "the keys never reach " << name;
    ASSERT_TRUE(keys().ringShown());
  }
  void press(const std::string& name) {
    tabTo(name);
    key(Key::Enter);
  }
  void type(const std::string& field, const std::string& text) {
    tabTo(field);
    app.host.type(text);
  }
  // A pick list's row: Tab into the list, then down until the row comes.
  void pickRow(const std::string& row) {
    auto inList = [this] {
      const platform::DisplayObject* o = keys().current();
      return o && o->accessInfo() && o->accessInfo()->role == platform::AccessRole::ListItem;
    };
    for (int i = 0; i < 80 && !inList(); ++i) key(Key::Tab);
    ASSERT_TRUE(inList()) << "the keys never reach the list";
    for (int i = 0; i < 40 && focused() != row; ++i) key(Key::Down);
    ASSERT_EQ(focused(), row);
    key(Key::Space);
  }
};

TEST_F(KeyboardFlow, RegisterAddAPieceDressItAndSaveTheOutfitWithTheKeysAlone) {
  // Register: the start screen's button, then the form's chain of fields and Enter.
  press("register_button");
  app.advance(300);
  type("userReg_tf", "ada");
  key(Key::Tab);
  app.host.type("pw");
  key(Key::Tab);
  app.host.type("pw");
  key(Key::Enter);
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);

  // A piece: its category, the add button, the form.
  press("Tops");
  settle();
  press("addButton");
  settle();
  type("name_tf", "Linen shirt");
  key(Key::Enter);
  // Each pick list opens from its button, its row is reached by Tab and the arrows.
  for (const auto& [button, row] :
       {std::pair{"selectType", "Shirt"}, std::pair{"selectOccasion", "Work"},
        std::pair{"selectSeason", "Summer"}}) {
    press(button);
    app.advance(300);
    pickRow(row);
    press("filterAddDone");
    app.advance(300);
  }
  press("photoButton");
  app.advance(300);
  press("newItemChoose");
  app.host.media().pick(std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos/clothes-shirt.jpg");
  app.advance(NewItem::kHandOverMs + 150);
  ASSERT_NE(app.main->addNewItem->processedBitmap(), nullptr);
  press("editorDone");
  settle();
  Items& sheet = *app.main->mainMenu->itemsScreen;
  for (int i = 0; i < 400 && sheet.preloader->visible(); ++i) app.advance(50);
  app.advance(200);
  ASSERT_EQ(sheet.items_arr.size(), 1u);
  EXPECT_EQ(sheet.items_arr.front().name, "Linen shirt");

  // Dress it: its row on the sheet, then the try-on button.
  press(sheet.rowAt(0)->name());
  app.advance(400);
  press("tryonButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  Tryon& tryon = *app.main->tryon;
  ASSERT_EQ(tryon.layers().size(), 1u);

  // The piece moves and scales by keys, and the undo takes back the last key.
  const std::shared_ptr<Layer> layer = tryon.layers().front();
  tabTo(layer->name());
  // The ring is drawn round it, on top of everything.
  const platform::Rect around = *app.main->focusRing->drawnAround();
  const platform::Rect piece = layer->getBounds(nullptr);
  EXPECT_LE(around.x, piece.x);
  EXPECT_LE(around.y, piece.y);
  EXPECT_GE(around.x + around.width, piece.x + piece.width);
  EXPECT_GE(around.y + around.height, piece.y + piece.height);
  EXPECT_EQ(app.host.stage().getChildIndex(app.main->focusRing->shape().get()),
            app.host.stage().numChildren() - 1);
  const CanvasGestures::Pose start = CanvasGestures::poseOf(*layer);
  key(Key::Right, {.shift = true});
  key(Key::Down);
  EXPECT_EQ(layer->x(), start.x + 10);
  EXPECT_EQ(layer->y(), start.y + 1);
  key(Key::Minus);
  const CanvasGestures::Pose smaller = CanvasGestures::poseOf(*layer);
  EXPECT_LT(smaller.scaleX, start.scaleX);
  key(Key::BracketRight);
  EXPECT_EQ(CanvasGestures::poseOf(*layer).rotation,
            start.rotation + CanvasGestures::kWheelDegrees);
  // The undo takes back the last key alone.
  key(Key::Z, {.ctrl = true});
  const CanvasGestures::Pose undone = CanvasGestures::poseOf(*layer);
  EXPECT_EQ(undone.rotation, start.rotation);
  EXPECT_EQ(undone.scaleX, smaller.scaleX);
  EXPECT_EQ(undone.x, smaller.x);

  // Save the outfit: the save button, the name, Enter.
  press("saveButton");
  app.advance(300);
  ASSERT_TRUE(app.main->saveFavPopup->visible());
  type("favName_tf", "Monday");
  key(Key::Enter);
  for (int i = 0; i < 400 && tryon.preloadShown(); ++i) app.advance(50);
  EXPECT_FALSE(app.main->saveFavPopup->visible());
  ASSERT_FALSE(app.main->model->favorites_arr->empty());
  EXPECT_EQ(app.main->model->favorites_arr->front().name, "Monday");
}

}  // namespace
