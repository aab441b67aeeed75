/*
 * Drives the popup that names an outfit by taps, typing and keys, and checks what reaches the
 * model's favourites and the disk. Accepting a name closes the popup and shows the preloader; the
 * outfit joins the list only as app time is advanced, so a test has to finish the save before it
 * counts. The second fixture builds on the first and starts with two saved outfits, to try the
 * choice between replacing an opened outfit and saving a new one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "tests/support/JpegFacts.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;
using testing_support::TryonScene;

namespace {

struct SaveFav : TryonScene {
  SaveFavPopup& popup() { return *app.main->saveFavPopup; }
  std::filesystem::path favorites() const {
    return app.docs.path() / ".kelmora" / "favorites" / kUser;
  }
  // The list may not be there yet, which counts as no favourites.
  size_t saved() const {
    const auto& f = app.main->model->favorites_arr;
    return f ? f->size() : 0;
  }
  // The tap has to come first, as it puts the focus into the field. The tests count on the typed
  // name taking the place of the hint or message shown there. A failed tap ends only this helper,
  // not the test.
  void typeName(const std::string& name) {
    ASSERT_TRUE(app.host.tap("favName_tf"));
    app.host.type(name);
  }
  void finishSave() {
    // At most 400 steps of 50, so a save that never ends fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 400 && tryon().preloadShown(); ++i) app.advance(50);
    ASSERT_FALSE(tryon().preloadShown());
  }
};

TEST_F(SaveFav, DoneOnThePlaceholderDoesNothingAndATakenNameIsRefused) {
  // Needed for the save further down: with an empty canvas, Done closes the popup without saving.
  add(piece("a.png", 120, 160, 0xFF0000));
  ASSERT_TRUE(app.host.tap("saveButton"));
  ASSERT_TRUE(popup().visible());
  EXPECT_EQ(popup().name_tf->text(), "Enter Name");

  // The untouched placeholder: nothing happens.
  ASSERT_TRUE(app.host.tap("saveFavDone"));
  EXPECT_TRUE(popup().visible());
  EXPECT_FALSE(tryon().preloadShown());
  EXPECT_EQ(saved(), 0u);

  // Typed exactly, trailing space and case kept.
  typeName("Sunday Best ");
  EXPECT_EQ(popup().name_str, "Sunday Best ");
  // Taken before Done, so the file is compared with the canvas as it was when the save began.
  const platform::PixelBufferPtr composite = tryon().getTryonBitmapdata();
  ASSERT_TRUE(app.host.tap("saveFavDone"));
  EXPECT_FALSE(popup().visible());
  EXPECT_TRUE(tryon().preloadShown());
  // The field is reset as soon as the name is accepted, while the outfit is still being written.
  EXPECT_EQ(popup().name_tf->text(), "Enter Name");
  EXPECT_EQ(popup().name_str, "");
  finishSave();
  ASSERT_EQ(saved(), 1u);
  const FavoriteRecord first = app.main->model->favorites_arr->front();
  EXPECT_EQ(first.name, "Sunday Best ");
  testing_support::expectSavedOutfit(favorites() / first.image, *composite);
  // The home list follows at once, its row named after the outfit.
  Categories& cats = *app.main->mainMenu->catScreen;
  ASSERT_EQ(cats.favlistItems_arr.size(), 1u);
  EXPECT_EQ(cats.favlistItems_arr[0]->name(), "Sunday Best ");

  // The same name is taken; Done again shows the message again.
  ASSERT_TRUE(app.host.tap("saveButton"));
  EXPECT_EQ(popup().name_tf->text(), "Enter Name");
  typeName("Sunday Best ");
  // In the second round the field holds the message instead of a name, so this also shows that the
  // message itself is never saved as one.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(app.host.tap("saveFavDone"));
    EXPECT_TRUE(popup().visible());
    EXPECT_EQ(popup().name_tf->text(), "Name is Taken!");
    EXPECT_FALSE(tryon().preloadShown());
  }
  EXPECT_EQ(saved(), 1u);

  // Differing only in case, or only by the space, the name is free.
  for (const char* name : {"sunday best ", "Sunday Best"}) {
    typeName(name);
    ASSERT_TRUE(app.host.tap("saveFavDone")) << name;
    EXPECT_FALSE(popup().visible()) << name;
    finishSave();
    // Leaves the popup open for the next name and, after the last one, for the Cancel check. The
    // first name uses the popup that the refusal left open.
    ASSERT_TRUE(app.host.tap("saveButton"));
  }
  EXPECT_EQ(saved(), 3u);
  EXPECT_EQ(cats.favlistItems_arr.size(), 3u);
  EXPECT_EQ(cats.favlistItems_arr[0]->name(), "Sunday Best") << "newest first";

  // Cancel closes and resets.
  typeName("half typed");
  ASSERT_TRUE(app.host.tap("saveFavCancel"));
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(popup().name_tf->text(), "Enter Name");
  EXPECT_EQ(popup().name_str, "");
  EXPECT_EQ(saved(), 3u);
}

TEST_F(SaveFav, AnEmptyCanvasSavesNothingAndKeysAnswerLikeTheButtons) {
  ASSERT_TRUE(app.host.tap("saveButton"));
  typeName("Nothing");
  // Enter acts as Done. With no piece on the canvas the popup closes but no save starts, and not
  // even the user's favourites folder is made.
  app.host.key(platform::Key::Enter);
  EXPECT_FALSE(popup().visible());
  EXPECT_FALSE(tryon().preloadShown());
  EXPECT_EQ(saved(), 0u);
  EXPECT_FALSE(std::filesystem::exists(favorites()));

  ASSERT_TRUE(app.host.tap("saveButton"));
  typeName("gone");
  // Escape acts as Cancel and drops the typed name.
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(popup().name_str, "");
}

// Closing the desktop window while an outfit is written quits once the file is whole, and
// its row is there.
TEST_F(SaveFav, ClosingTheWindowWaitsForTheOutfitBeingWritten) {
  FavoriteRecord f;
  f.name = "Tall";
  // Goes straight to the model, without the popup. The picture is 8000 pixels high so that the
  // write is still under way when the exit is requested.
  app.main->model->saveFavorite(f, platform::PixelBuffer::create(64, 8000, false),
                                *app.main->tryon);
  // False holds the window open for now; the app asks to quit by itself once the outfit is
  // written.
  EXPECT_FALSE(app.host.stage().requestExit());
  for (int i = 0; i < 400 && tryon().preloadShown(); ++i) {
    EXPECT_EQ(app.quitRequests, 0);
    // The row comes only with the whole file.
    EXPECT_EQ(saved(), std::filesystem::exists(favorites() / "Tall_0.jpg") ? 1u : 0u);
    // Smaller steps than in finishSave(), to look at the list and the disk more often during the
    // write.
    app.advance(16);
  }
  // Exactly one request: the delayed exit must neither get lost nor be repeated.
  EXPECT_EQ(app.quitRequests, 1);
  EXPECT_EQ(saved(), 1u);
  EXPECT_TRUE(std::filesystem::exists(favorites() / "Tall_0.jpg"));
}

}  // namespace

namespace {

TEST_F(SaveFav, ThePlaceholderIsDrawnInTheHintsGreyAndANameInBlack) {
  add(piece("a.png", 120, 160, 0xFF0000));
  ASSERT_TRUE(app.host.tap("saveButton"));
  EXPECT_EQ(popup().name_tf->text(), "Enter Name");
  EXPECT_EQ(popup().name_tf->textFormat().color, art::colour::kGreyLight);
  typeName("Gym");
  EXPECT_EQ(popup().name_tf->textFormat().color, 0x000000u);
  // Cancelling after a typed name must bring back the hint's colour along with its text, or the
  // reopened popup would show the hint in black.
  ASSERT_TRUE(app.host.tap("saveFavCancel"));
  ASSERT_TRUE(app.host.tap("saveButton"));
  EXPECT_EQ(popup().name_tf->text(), "Enter Name");
  EXPECT_EQ(popup().name_tf->textFormat().color, art::colour::kGreyLight);
  // A name kept after a failed save is the user's, not a hint.
  popup().keepName("Gym");
  EXPECT_EQ(popup().name_tf->textFormat().color, 0x000000u);
}

}  // namespace

namespace {

// The popup of an opened outfit: which names Replace and Save as new take, with two saved
// outfits "A" and "B" and "A" opened.
struct SaveOpened : SaveFav {
  // The base has to run first, since it sets up the app that the saves below use.
  void SetUp() override {
    SaveFav::SetUp();
    add(piece("a.png", 120, 160, 0xFF0000));
    for (const char* name : {"A", "B"}) {
      tryon().saveComposition(name);
      // Each save must end before the next begins, so that the order in the list is certain.
      finishSave();
    }
    ASSERT_EQ(saved(), 2u);
    // The newest outfit stands first, so "A", saved before "B", is at the back.
    opened = app.main->model->favorites_arr->back();
    ASSERT_EQ(opened.name, "A");
  }
  // A copy, so it does not depend on the list staying unchanged.
  FavoriteRecord opened;
};

}  // namespace

TEST_F(SaveOpened, ReplaceTakesAnyNameButAnotherOutfitsAndSaveAsNewOnlyAFreeOne) {
  struct Case {
    const char* button;
    const char* name;
    bool taken;
  };
  // "B" belongs to another outfit and is refused by both buttons. "A" is the opened outfit's own
  // name: Replace may keep it, Save as new may not.
  for (const Case c : {Case{"replaceFavDone", "B", true}, Case{"saveAsNewDone", "A", true},
                       Case{"saveAsNewDone", "B", true}, Case{"replaceFavDone", "A", false},
                       Case{"replaceFavDone", "C", false}, Case{"saveAsNewDone", "D", false}}) {
    SCOPED_TRACE(std::string(c.button) + " " + c.name);
    // Stays "-" unless a callback runs, which tells a refusal from a name handed on. The callbacks
    // only record and save nothing, so each case meets the same two outfits.
    std::string handed = "-";
    bool replaced = false;
    popup().showOpened(
        opened.name, opened.id,
        [&](const std::string& name) {
          handed = name;
          replaced = true;
        },
        [&](const std::string& name) { handed = name; });
    ASSERT_TRUE(popup().visible());
    EXPECT_EQ(popup().name_str, "A");
    // The plain Done gives way to the two choices while an opened outfit is shown.
    EXPECT_FALSE(app.host.findTouchable("saveFavDone"));
    typeName(c.name);
    ASSERT_TRUE(app.host.tap(c.button));
    EXPECT_EQ(popup().visible(), c.taken);
    if (c.taken) {
      EXPECT_EQ(popup().name_tf->text(), SaveFavPopup::kTaken);
      EXPECT_EQ(handed, "-");
      // A refused name leaves the popup open, so it is closed here before the next case shows it
      // again.
      ASSERT_TRUE(app.host.tap("saveFavCancel"));
    } else {
      EXPECT_EQ(handed, c.name);
      EXPECT_EQ(replaced, std::string(c.button) == "replaceFavDone");
    }
  }
  // A new outfit's popup has Done again, and no choice.
  ASSERT_TRUE(app.host.tap("saveButton"));
  // The same popup object serves both uses, so opening it for a new outfit must undo what
  // showOpened() set.
  EXPECT_TRUE(app.host.findTouchable("saveFavDone"));
  EXPECT_FALSE(app.host.findTouchable("replaceFavDone"));
  EXPECT_FALSE(app.host.findTouchable("saveAsNewDone"));
}
