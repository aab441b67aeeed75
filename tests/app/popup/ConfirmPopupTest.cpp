/*
 * Drives the two delete confirmations through real pointer and key input on a stage of their own.
 * Opening a popup hands it an action and puts it on the stage's stack of modal layers; its buttons
 * or Escape close it and take it off again. The tests follow both the action, counted by the
 * openers, and the keys, logged by a stage listener only when no popup has taken them. The last
 * test renders each popup and checks its words, layout and contrast.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/apputils/Device.h"
#include "app/mobile/ui/UIButton.h"
#include "app/popup/DeleteLayerPopup.h"
#include "app/popup/DeletePopup.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/render/Renderer.h"
#include "platform/text/Fonts.h"
#include "tests/support/Contrast.h"

using namespace kelmora;
using platform::Key;

namespace {

// The two delete confirmations on a bare stage, without the app: a fake opener counts the
// actions it handed them, and a listener on the stage stands for the screen below.
struct ConfirmPopupTest : ::testing::Test {
  // Both popups are built from a reference to the stage, so it is declared first: members are
  // destroyed in reverse order, and the fixture lets go of its stage last.
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(640, 960);
  std::shared_ptr<DeletePopup> deletePopup;
  std::shared_ptr<DeleteLayerPopup> layerPopup;
  // One entry for each key that got past the popups. Only Escape is told by name, so the Back key
  // is logged as "other".
  std::vector<std::string> screenKeys;
  platform::ListenerHandle screen;

  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }
  void SetUp() override {
    // Device is shared by the whole process, so it is set before the popups are built, with the
    // same size as the stage, and reset in TearDown so that the profile does not reach later
    // tests.
    Device::use(DeviceProfile{"test", 1, false}, 640, 960);
    deletePopup = std::make_shared<DeletePopup>(*stage);
    layerPopup = std::make_shared<DeleteLayerPopup>(*stage);
    stage->addChild(deletePopup);
    stage->addChild(layerPopup);
    screen = stage->addEventListener<platform::KeyboardEvent>(
        platform::KeyboardEvent::kKeyDown, [this](platform::KeyboardEvent& e) {
          screenKeys.push_back(e.key == Key::Escape ? "Escape" : "other");
        });
  }
  void TearDown() override { Device::reset(); }

  // Presses and releases at the button's centre in stage coordinates instead of calling the
  // button, so the stage decides what is hit. After the popup has closed, the same call touches
  // whatever is there now.
  void tap(const UIButton& button) {
    const platform::Rect r = button.getBounds(stage.get());
    stage->pointerDown(r.x + r.width / 2, r.y + r.height / 2);
    stage->pointerUp(r.x + r.width / 2, r.y + r.height / 2);
  }
};

}  // namespace

TEST_F(ConfirmPopupTest, DeleteRunsTheOpenersActionOnceAndCloses) {
  int deleted = 0;
  deletePopup->showPopup(DeletePopup::kFavorite, [&] { ++deleted; });
  EXPECT_TRUE(deletePopup->visible());
  EXPECT_EQ(deletePopup->deleteType, DeletePopup::kFavorite);
  EXPECT_EQ(stage->topModal(), deletePopup.get());

  // Held as a reference so that the second tap can aim at the same place once the popup is closed.
  const UIButton& confirm = *deletePopup->deleteButton();
  tap(confirm);
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(deletePopup->visible());
  EXPECT_EQ(stage->topModal(), nullptr);
  EXPECT_EQ(deletePopup->deleteType, DeletePopup::kFavorite) << "the mode stays";
  // Where the button was, nothing of the popup takes a touch any more.
  tap(confirm);
  EXPECT_EQ(deleted, 1);

  // The next opening runs its own action, not the one before.
  int cleared = 0;
  deletePopup->showPopup(DeletePopup::kTryonCanvas, [&] { ++cleared; });
  tap(*deletePopup->deleteButton());
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(cleared, 1);
}

TEST_F(ConfirmPopupTest, CancelAndEscapeCloseWithoutTheAction) {
  for (const char* how : {"Cancel", "Escape"}) {
    SCOPED_TRACE(how);
    // The casts give both pointers the type of their common base, which the list needs. Opening
    // still has to branch below, since the two showPopup functions take different arguments.
    for (ConfirmPopup* popup : {static_cast<ConfirmPopup*>(deletePopup.get()),
                                static_cast<ConfirmPopup*>(layerPopup.get())}) {
      // The action refers to this local, so each round must close its popup before the counter
      // goes out of scope.
      int calls = 0;
      if (popup == deletePopup.get())
        deletePopup->showPopup(DeletePopup::kSelectedPiece, [&] { ++calls; });
      else
        layerPopup->showPopup([&] { ++calls; });
      ASSERT_TRUE(popup->visible());
      if (std::string(how) == "Cancel") {
        tap(*popup->cancelButton());
      } else {
        EXPECT_FALSE(stage->keyDown(Key::Escape)) << "the popup takes the key";
      }
      EXPECT_FALSE(popup->visible());
      EXPECT_EQ(calls, 0);
      EXPECT_EQ(stage->topModal(), nullptr);
    }
  }
  EXPECT_TRUE(screenKeys.empty()) << "the screen heard no Escape a popup took";
  // Closed, the popups hear no key: Escape is the screen's again.
  stage->keyDown(Key::Escape);
  // Four Escapes closed popups and one came after them; a single entry shows that only the last
  // got through.
  EXPECT_EQ(screenKeys, std::vector<std::string>{"Escape"});
}

TEST_F(ConfirmPopupTest, APopupOpenedAboveAnotherHearsTheKeysFirst) {
  int deleted = 0, removed = 0;
  deletePopup->showPopup(DeletePopup::kTryonCanvas, [&] { ++deleted; });
  layerPopup->showPopup([&] { ++removed; });
  // The stack runs from the bottom up in the order of opening, so the layer popup is on top.
  EXPECT_EQ(stage->modalLayers(),
            (std::vector<platform::DisplayObject*>{deletePopup.get(), layerPopup.get()}));

  // Keys for the screen below stop at the popups; the device's Back key does not.
  stage->keyDown(Key::Delete);
  stage->keyDown(Key::Z, {.ctrl = true});
  EXPECT_TRUE(screenKeys.empty());
  // Back reaches the screen while both popups stay open, as the Escapes below show by closing them
  // one at a time.
  stage->keyDown(Key::Back);
  EXPECT_EQ(screenKeys, std::vector<std::string>{"other"});
  screenKeys.clear();

  // One Escape closes one popup, the top one first.
  stage->keyDown(Key::Escape);
  EXPECT_FALSE(layerPopup->visible());
  EXPECT_TRUE(deletePopup->visible());
  stage->keyDown(Key::Escape);
  EXPECT_FALSE(deletePopup->visible());
  EXPECT_TRUE(screenKeys.empty());
  stage->keyDown(Key::Escape);
  EXPECT_EQ(screenKeys, std::vector<std::string>{"Escape"});
  // Both counters start at zero and only go up, so a sum of zero means that neither action ran.
  EXPECT_EQ(deleted + removed, 0);
}

TEST_F(ConfirmPopupTest, APopupGoesWithItsPlaceOnTheStack) {
  deletePopup->showPopup(DeletePopup::kSelectedPiece, [] {});
  layerPopup->showPopup([] {});
  // The popup is taken away while still open, without hidePopup. Its entry must leave the modal
  // stack all the same, or the stack would go on naming a popup that is gone and the next Escape
  // would not reach the one below.
  layerPopup->removeFromParent();
  layerPopup.reset();
  EXPECT_EQ(stage->topModal(), deletePopup.get());
  stage->keyDown(Key::Escape);
  EXPECT_FALSE(deletePopup->visible());
}

TEST_F(ConfirmPopupTest, EachConfirmationSaysWhatGoesAboveARedDelete) {
  struct Case {
    int mode;  // -1: the layer popup
    const char* sentence;
  };
  for (const Case& c :
       {Case{DeletePopup::kSelectedPiece, "Delete this piece?"},
        Case{DeletePopup::kFavorite, "Delete this outfit?"},
        Case{DeletePopup::kTryonCanvas, "Clear the canvas?"}, Case{-1, "Remove this layer?"}}) {
    SCOPED_TRACE(c.sentence);
    ConfirmPopup* popup = nullptr;
    if (c.mode < 0) {
      layerPopup->showPopup([] {});
      popup = layerPopup.get();
    } else {
      deletePopup->showPopup(c.mode, [] {});
      popup = deletePopup.get();
    }
    ASSERT_TRUE(popup->visible());
    EXPECT_EQ(popup->message(), c.sentence);
    ASSERT_NE(popup->messageField(), nullptr);
    const platform::TextField& field = *popup->messageField();
    EXPECT_EQ(field.name(), c.mode < 0 ? "deleteLayerMessage" : "deleteMessage");
    const platform::Rect said = field.getBounds(stage.get());
    const platform::Rect del = popup->deleteButton()->getBounds(stage.get());
    // Stage y grows downwards, so the sentence's bottom edge must have the smaller value.
    EXPECT_LT(said.bottom(), del.y) << "the sentence stands above the buttons";
    // The middle of the 640-wide stage is 320; one unit is allowed for rounding.
    EXPECT_NEAR(said.x + said.width / 2, 320, 1);

    // The frame below is a reference into this renderer, so the renderer has to live until the
    // last measurement of the round.
    platform::Renderer renderer;
    renderer.render(*stage, true);
    const platform::PixelBuffer& frame = *renderer.frame();
    // The face at the left end of the pill, clear of the label, is the destructive red, and
    // the label on it keeps 4.5:1.
    const uint32_t face = frame.getPixel(static_cast<int>(del.x + del.height / 2 + 4),
                                         static_cast<int>(del.y + del.height / 2));
    // Red sits in bits 16 to 23 and green in bits 8 to 15. A face of 0xFFC62828, for example,
    // passes with red 0xC6 and green 0x28.
    EXPECT_GT((face >> 16) & 0xFF, 0x90u);
    EXPECT_LT((face >> 8) & 0xFF, 0x50u);
    const testing_support::TextContrast label =
        testing_support::measure(frame, *popup->deleteButton()->textField());
    EXPECT_GE(label.worst, 4.5);
    const testing_support::TextContrast words = testing_support::measure(frame, field);
    EXPECT_GT(words.background, 50);
    EXPECT_GE(words.worst, 4.5);
    // Three of the four cases use the same popup, so each round closes it before the next one
    // opens it in another mode.
    popup->hidePopup();
  }
}
