/*
 * Checks how the list popup passes a picked type, occasion or season to the add-item screen. The
 * popup is opened with a kind, its entries and the screen's answer; a row tap writes the entry's
 * id into the piece at once, while the popup stays open. Closing it by Done, Cancel or Escape
 * takes nothing back, and it is on closing that the screen checks whether the piece is complete
 * enough for the photo button. Some tests open the list directly, others through the form's own
 * buttons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Model.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/popup/FilterAdd.h"
#include "app/screens/AddNewItem.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "tests/app/popup/WardrobeFixture.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using popup_testing::WardrobeFixture;
using testing_support::findIn;

namespace {

// On the add-item screen with a fresh piece, as the items sheet's add button leaves it.
struct FilterAddTest : WardrobeFixture {
  // A failed ASSERT in the base SetUp only returns from that function, so the failure is checked
  // here before going on. The order of the taps matters: the add button is on the sheet that the
  // item button opens.
  void SetUp() override {
    WardrobeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(app.host.tap("itemButton"));
    settle();
    ASSERT_TRUE(app.host.tap("addButton"));
    settle();
  }

  FilterAdd& popup() { return *app.main->filterAdd; }
  AddNewItem& screen() { return *app.main->addNewItem; }
  // The ASSERT ends only this helper: after a missed tap the test is marked as failed but runs on.
  void tap(const std::string& name) { ASSERT_TRUE(app.host.tap(name)) << name; }

  // Typed text goes to the focused field, so the tap comes first; the focus is dropped at the end
  // so that the rest of the test runs with no field being edited.
  void nameThePiece(const std::string& name) {
    tap("name_tf");
    app.host.type(name);
    app.host.stage().setFocus(nullptr);
  }
  // The photo button, usable or not.
  bool photoUsable() {
    // EXPECT does not stop the function, so the return guards against null itself. A button that
    // takes touches but is faded counts as not usable.
    const platform::DisplayObject* photo = findIn(screen(), "photoButton");
    EXPECT_NE(photo, nullptr);
    return photo && photo->takesTouches() && photo->alpha() == 1;
  }
  std::vector<std::string> rowNames() {
    std::vector<std::string> names;
    for (const platform::DisplayObjectPtr& row : popup().filterList()->listItems_arr())
      names.push_back(row->name());
    return names;
  }
  std::vector<std::string> selectedRows() {
    std::vector<std::string> names;
    for (const platform::DisplayObjectPtr& obj : popup().filterList()->listItems_arr()) {
      // The list holds its rows as plain display objects; a row that is not a UIButton has no
      // status and is passed over.
      const auto* row = dynamic_cast<const UIButton*>(obj.get());
      if (row && row->status == UIButton::ACTIV) names.push_back(row->name());
    }
    return names;
  }
};

TEST_F(FilterAddTest, TheKindDecidesWhatARowTapPasses) {
  struct Case {
    PickKind kind;
    const char* heading;
    ChoiceRecords entries;
    const char* tapped;
    std::string type, occasion, season;  // the piece's ids afterwards
  };
  // Ids are looked up by name, so the expectations do not depend on the numbers the database gave
  // the entries.
  const std::string shirt = typeId("Shirt"), formal = occId("Formal");
  const std::string summer = seasonId("Summer");
  // The cases share one piece and build on each other: after the first only the type is set, after
  // the second also the occasion, after the third all three. Their order therefore matters, and
  // each case also checks that a pick leaves the earlier ones alone.
  for (const Case& c :
       {Case{PickKind::Type, "Select Type", model().getType(), "Shirt", shirt, "", ""},
        Case{PickKind::Occasion, "Select Occasion", model().occasion_arr, "Formal", shirt, formal,
             ""},
        Case{PickKind::Season, "Select Season", model().season_arr, "Summer", shirt, formal,
             summer}}) {
    SCOPED_TRACE(c.heading);
    popup().createList(c.kind, c.entries, screen().pickAnswer());
    EXPECT_EQ(popup().kind(), c.kind);
    EXPECT_EQ(popup().title(), c.heading);
    EXPECT_EQ(FilterAdd::heading(c.kind), std::string(c.heading));
    std::vector<std::string> names;
    for (const ChoiceRecord& r : c.entries) names.push_back(r.name);
    // Rows must appear in the order of the entries, not just be the same set.
    EXPECT_EQ(rowNames(), names);
    tap(c.tapped);
    // The tap passes its entry at once and leaves the popup open.
    EXPECT_TRUE(popup().visible());
    EXPECT_EQ(screen().item.typeId(), c.type);
    EXPECT_EQ(screen().item.occasionId(), c.occasion);
    EXPECT_EQ(screen().item.seasonId(), c.season);
    // Cancel closes the list but keeps the pick, which the next case still expects in the piece.
    tap("filterAddCancel");
    EXPECT_FALSE(popup().visible());
    // Closing also empties the list, so no rows of one kind are left for the next opening.
    EXPECT_EQ(popup().filterList()->count(), 0);
  }
}

// The title is only words: whatever it says, the kind the list was opened with decides.
TEST_F(FilterAddTest, ATitleOfOtherWordsChangesNothingAPickPasses) {
  struct Case {
    PickKind kind;
    const char* title;  // set after the opening
    ChoiceRecords entries;
    const char* tapped;
    std::string type, occasion, season;  // the piece's ids afterwards
  };
  const std::string polo = typeId("Polo"), casual = occId("Casual");
  const std::string autumn = seasonId("Autumn");
  // The first title names another kind, the second differs from a real heading in case as well,
  // and the third names no kind at all. If the title decided, Polo's id would land in the season.
  for (const Case& c :
       {Case{PickKind::Type, "Select Season", model().getType(), "Polo", polo, "", ""},
        Case{PickKind::Occasion, "select type", model().occasion_arr, "Casual", polo, casual, ""},
        Case{PickKind::Season, "Select Colour", model().season_arr, "Autumn", polo, casual,
             autumn}}) {
    SCOPED_TRACE(c.title);
    popup().createList(c.kind, c.entries, screen().pickAnswer());
    // The title has to be set after createList, which puts the kind's own heading there.
    popup().setText(c.title);
    EXPECT_EQ(popup().title(), c.title);
    EXPECT_EQ(popup().kind(), c.kind);
    tap(c.tapped);
    EXPECT_EQ(screen().item.typeId(), c.type);
    EXPECT_EQ(screen().item.occasionId(), c.occasion);
    EXPECT_EQ(screen().item.seasonId(), c.season);
    tap("filterAddCancel");
  }
}

// Each tap overwrites the type passed before it, and the mark moves along: after Blouse and then
// Shirt, only Shirt is selected. Done then closes the popup without changing the pick.
TEST_F(FilterAddTest, OfTwoTypesTappedTheSecondCounts) {
  nameThePiece("linen");
  tap("selectType");
  ASSERT_TRUE(popup().visible());
  EXPECT_EQ(popup().title(), "Select Type");
  EXPECT_EQ(popup().list_arr, model().getType());
  tap("Blouse");
  tap("Shirt");
  EXPECT_EQ(screen().item.typeId(), typeId("Shirt"));
  EXPECT_EQ(selectedRows(), std::vector<std::string>{"Shirt"});
  tap("filterAddDone");
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(screen().item.typeId(), typeId("Shirt"));
}

// The last pick completes the piece, yet the photo button stays unusable until Done closes the
// popup: a row tap stores the id but does not start the check.
TEST_F(FilterAddTest, DoneLetsTheScreenCheckThePiece) {
  nameThePiece("linen");
  tap("selectType");
  tap("Shirt");
  tap("filterAddDone");
  tap("selectOccasion");
  tap("Formal");
  tap("filterAddDone");
  tap("selectSeason");
  tap("Summer");
  // Every field is given, but the screen has not been asked yet.
  EXPECT_FALSE(photoUsable());
  tap("filterAddDone");
  EXPECT_FALSE(popup().visible());
  EXPECT_TRUE(photoUsable());
}

// The season list is cancelled twice, first without a pick and then with one. Both closings lead
// to the same check, and only the piece's contents decide the result, so Cancel after a pick works
// like Done.
TEST_F(FilterAddTest, CancelAfterTheLastEntryStillReachesThePhoto) {
  nameThePiece("linen");
  tap("selectType");
  tap("Shirt");
  tap("filterAddDone");
  tap("selectOccasion");
  tap("Formal");
  tap("filterAddDone");
  tap("selectSeason");
  // Nothing passed yet: Cancel leaves the piece incomplete.
  tap("filterAddCancel");
  EXPECT_FALSE(photoUsable());
  tap("selectSeason");
  tap("Summer");
  tap("filterAddCancel");
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(screen().item.seasonId(), seasonId("Summer"));
  EXPECT_TRUE(photoUsable());
}

// While the popup is open the name field below cannot be touched, and it can again after closing.
// Escape acts as Cancel does: the popup closes and the type already tapped stays in the piece.
TEST_F(FilterAddTest, BackdropBlocksTheFormAndEscapeCancels) {
  nameThePiece("linen");
  tap("selectType");
  EXPECT_FALSE(app.host.findTouchable("name_tf").has_value());
  tap("Polo");
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(screen().item.typeId(), typeId("Polo"));
  EXPECT_TRUE(app.host.findTouchable("name_tf").has_value());
}

}  // namespace
