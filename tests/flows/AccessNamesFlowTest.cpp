// Every control the keyboard reaches has a name a screen reader can say: its words, or the
// description the app gives an icon. The journey passes each screen and popup in turn and
// checks the controls of the top one.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/ListItem.h"
#include "app/popup/NewItem.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/access/Access.h"
#include "platform/access/FocusManager.h"
#include "platform/events/InputEvents.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::Journey;

namespace {

// Fixture for one long journey. The test body starts from the app as SetUp leaves it, and the
// steps share this one harness, so their order matters.
struct AccessNamesFlow : ::testing::Test {
  AppHarness app{640, 960};
  // Declared after app because it is built on app, and members are initialised in the order of
  // their declaration.
  Journey go{app};

  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
  }
  // GoogleTest calls this even when a check in SetUp fails fatally, so the echo switched off there
  // comes back on for the tests that follow.
  void TearDown() override { platform::log::setEcho(true); }

  void tap(const std::string& name) { go.tap(name); }
  void settle() { go.settle(); }
  void back() {
    app.host.key(platform::Key::Escape);
    settle();
  }

  // The display names of the controls of the top screen or popup that have no name.
  std::vector<std::string> unnamed(size_t& count) {
    // The size of this list goes out through count, because an empty result alone could mean that
    // all controls have names or that there were no controls to look at.
    const std::vector<platform::DisplayObject*> controls = app.host.stage().keyFocus().controls();
    count = controls.size();
    // Collects the internal display names, since a control that fails here has no spoken name by
    // which a message could point to it.
    std::vector<std::string> out;
    for (const platform::DisplayObject* c : controls)
      if (platform::accessName(*c).empty()) out.push_back(c->name());
    return out;
  }
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  // The separator goes in only once out holds text: "a" and "b" give "a, b", a single name stands
  // alone and no names give an empty string.
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// A table of steps run in order: the label names the state a step should reach, and the lambda
// holds the taps that lead there from the state before. A new step must leave the app where the
// next one's first tap can find its control.
TEST_F(AccessNamesFlow, EveryControlOfEveryScreenAndPopupHasAName) {
  // Each step goes on from where the one before left the app; the controls are checked after
  // it.
  const std::vector<std::pair<std::string, std::function<void()>>> screens = {
      {"start", [] {}},
      {"registration",
       [&] {
         tap("register_button");
         app.advance(600);
       }},
      {"home",
       [&] {
         for (const auto& [field, text] :
              {std::pair{"userReg_tf", "ada"}, std::pair{"passReg_tf", "pw"},
               std::pair{"passRepeatReg_tf", "pw"}}) {
           tap(field);
           app.host.type(text);
         }
         tap("registerDone");
         settle();
         // A fatal check inside a lambda returns from that lambda only; the loop below asks
         // HasFatalFailure to end the whole test.
         ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
       }},
      {"empty sheet",
       [&] {
         tap("Tops");
         settle();
       }},
      {"add-item form",
       [&] {
         tap("addButton");
         settle();
         tap("name_tf");
         app.host.type("Linen shirt");
         app.host.key(platform::Key::Enter);
       }},
      {"pick list", [&] { tap("selectType"); }},
      {"photo choice",
       [&] {
         // The type list is still open from the step before, which left it so for its controls to
         // be checked. The row is chosen here and the list closed.
         go.tapRow("Shirt");
         tap("filterAddDone");
         for (const auto& [button, row] :
              {std::pair{"selectOccasion", "Work"}, std::pair{"selectSeason", "Summer"}}) {
           tap(button);
           go.tapRow(row);
           tap("filterAddDone");
         }
         tap("photoButton");
       }},
      {"editor",
       [&] {
         tap("newItemChoose");
         app.host.media().pick(std::filesystem::path(KELMORA_FIXTURES_DIR) /
                               "photos/clothes-shirt.jpg");
         // Runs the frames of the picked photo's hand-over, with 150 ms to spare, before the
         // bitmap is asked for.
         app.advance(NewItem::kHandOverMs + 150);
         ASSERT_NE(app.main->addNewItem->processedBitmap(), nullptr);
       }},
      {"eraser", [&] { tap("eraseButton"); }},
      {"sheet with a piece",
       [&] {
         tap("editorDone");
         settle();
         const Items& sheet = *app.main->mainMenu->itemsScreen;
         // Waits for the piece's save to take its overlay away, for at most 400 × 50 ms = 20 s of
         // the app's time, so that a save that never ends cannot hang the test.
         for (int i = 0; i < 400 && sheet.preloader->visible(); ++i) app.advance(50);
         app.advance(200);
       }},
      {"filter popup",
       [&] {
         tap("filterButton");
         app.advance(600);
       }},
      {"piece picked",
       [&] {
         tap("filterCancel");
         app.advance(600);
         // The row is tapped by the name it carries at that moment, so there must be a piece in
         // the grid by now.
         tap(app.main->mainMenu->itemsScreen->rowAt(0)->name());
       }},
      {"piece details",
       [&] {
         tap("editButton");
         settle();
       }},
      {"try-on",
       [&] {
         tap("editCancel");
         settle();
         tap("tryonButton");
         settle();
       }},
      {"tool bar",
       [&] {
         tap("toolButton");
         settle();
       }},
      {"resize panel",
       [&] {
         tap("RESIZE_BUTTON");
         settle();
       }},
      {"rotate panel",
       [&] {
         tap("ROTATE_BUTTON");
         settle();
       }},
      {"eraser panel",
       [&] {
         tap("ERASE_BUTTON");
         settle();
       }},
      {"magic panel",
       [&] {
         tap("MAGIC_BUTTON");
         settle();
       }},
      {"save popup",
       [&] {
         // Second tap on the tool button, after the one in the tool bar step; the panels were
         // visited in between.
         tap("toolButton");
         settle();
         tap("saveButton");
         app.advance(600);
       }},
      {"share popup",
       [&] {
         tap("favName_tf");
         // The outfit's name is also the row that the favourite viewer step looks for, so the two
         // strings must stay the same.
         app.host.type("Monday");
         tap("saveFavDone");
         app.advance(3000);
         tap("shareButton");
         app.advance(600);
       }},
      {"favourite viewer",
       [&] {
         tap("shareCancel");
         app.advance(600);
         // From the try-on screen the way back goes through the items sheet to the home list,
         // where the saved outfit has its row.
         tap("itemTryonButton");
         settle();
         tap("itemButton");
         settle();
         go.tapRow("Monday");
         settle();
       }},
      {"worn popup",
       [&] {
         tap("wornButton");
         app.advance(600);
       }},
      {"calendar",
       [&] {
         tap("wornDone");
         app.advance(600);
         tap("favBack");
         settle();
         tap("calendarButton");
         settle();
       }},
      {"statistics",
       [&] {
         tap("statsButton");
         settle();
       }},
      {"settings",
       [&] {
         // Statistics was opened from the calendar, so the two are left in reverse order before
         // the settings button is within reach.
         tap("statsBack");
         settle();
         tap("calBack");
         settle();
         tap("settings");
         settle();
       }},
      {"help",
       [&] {
         tap("helpButton");
         settle();
       }},
      {"about",
       [&] {
         tap("helpClose");
         settle();
         tap("aboutButton");
         settle();
       }},
      {"profile",
       [&] {
         tap("aboutBack");
         settle();
         tap("itemButton");
         settle();
         tap("header");
         settle();
       }},
  };
  for (const auto& [screen, reach] : screens) {
    reach();
    // Without this stop, later steps would tap at controls of a screen that was never reached and
    // bury the first failure under their own.
    if (HasFatalFailure()) FAIL() << "the journey stops before " << screen;
    size_t count = 0;
    const std::vector<std::string> missing = unnamed(count);
    // Guards the next check, which would pass on a screen with no controls. Both are EXPECTs, so a
    // failure on one screen does not keep the later ones from being checked in the same run.
    EXPECT_GT(count, 0u) << screen << " shows no control";
    EXPECT_TRUE(missing.empty()) << screen << ": no name for " << joined(missing);
  }
}

}  // namespace
