#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/popup/FilterChange.h"
#include "app/screens/Items.h"
#include "platform/events/InputEvents.h"
#include "tests/app/popup/WardrobeFixture.h"

using namespace kelmora;
using popup_testing::WardrobeFixture;

namespace {

constexpr const char* kNotReloaded = "(not reloaded)";

// Four tops of the user's, one pair of jeans, and a top of somebody else's that no filter of
// this user may list.
struct FilterChangeTest : WardrobeFixture {
  void SetUp() override {
    WardrobeFixture::SetUp();
    if (HasFatalFailure()) return;
    addPiece("white tee", "1", typeId("T-Shirt"), occId("Casual"), seasonId("Summer"));
    addPiece("oxford", "1", typeId("Shirt"), occId("Work"), seasonId("Spring"));
    addPiece("knit", "1", typeId("Sweater"), occId("Casual"), seasonId("Winter"));
    addPiece("silk", "1", typeId("Blouse"), occId("Formal"), seasonId("Summer"));
    addPiece("jeans", "2", typeId("Jeans"), occId("Casual"), seasonId("Summer"));
    addPiece("borrowed", "1", typeId("Blouse"), occId("Formal"), seasonId("Summer"), "999");
    // The sheet in view, as the user sees it before the filter button.
    ASSERT_TRUE(app.host.tap("itemButton"));
    settle();
    ASSERT_TRUE(sheet().listActive());
  }

  FilterChange& popup() { return *app.main->filterChange; }

  void openFilter() {
    ASSERT_TRUE(app.host.tap("filterButton"));
    ASSERT_TRUE(popup().visible());
  }
  void tap(const std::string& name) { ASSERT_TRUE(app.host.tap(name)) << name; }

  std::vector<std::string> rowNames() {
    std::vector<std::string> names;
    for (const platform::DisplayObjectPtr& row : popup().filterList()->listItems_arr())
      names.push_back(row->name());
    return names;
  }
  static std::vector<std::string> withAllItems(const ChoiceRecords& rows) {
    std::vector<std::string> names{"All Items"};
    for (const ChoiceRecord& r : rows) names.push_back(r.name);
    return names;
  }
  // The rows that show as selected.
  std::vector<std::string> selectedRows() {
    std::vector<std::string> names;
    for (const platform::DisplayObjectPtr& obj : popup().filterList()->listItems_arr()) {
      const auto* row = dynamic_cast<const UIButton*>(obj.get());
      if (row && row->status == UIButton::ACTIV) names.push_back(row->name());
    }
    return names;
  }
  // The status of the Type, Season and Occasion buttons, in that order.
  std::vector<std::string> kindStatus() {
    return {popup().typeButton()->status, popup().seasonButton()->status,
            popup().occasionButton()->status};
  }
};

// --- the id rules, row tap by row tap, and what Done loads with them ------------------------

struct IdCase {
  const char* what;
  std::vector<std::string> taps;  // in the open popup, in order
  std::string kind;
  // Entry names of the ids expected set; at most one is.
  std::optional<std::string> type, occasion, season;
  std::string label;
  std::vector<std::string> loaded;
  std::vector<std::string> selected;
};

void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.what;
}

struct FilterIdRules : FilterChangeTest, ::testing::WithParamInterface<IdCase> {};

TEST_P(FilterIdRules, RowTapsSetOneIdAndDoneLoadsWithIt) {
  const IdCase& c = GetParam();
  openFilter();
  for (const std::string& name : c.taps) tap(name);

  EXPECT_EQ(popup().activFilter_str, c.kind);
  auto expected = [](const std::optional<std::string>& name, auto idOfName) {
    return name ? std::optional<std::string>(idOfName(*name)) : std::nullopt;
  };
  EXPECT_EQ(popup().activTypeId, expected(c.type, [&](auto& n) { return typeId(n); }));
  EXPECT_EQ(popup().activOccId, expected(c.occasion, [&](auto& n) { return occId(n); }));
  EXPECT_EQ(popup().activSasonId, expected(c.season, [&](auto& n) { return seasonId(n); }));
  // The sheet's label follows each row tap at once, before Done.
  EXPECT_EQ(filterLabel(), c.label);
  EXPECT_EQ(selectedRows(), c.selected);

  markLoaded();
  tap("filterDone");
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(popup().filterList()->count(), 0);
  EXPECT_EQ(loadedNames(), c.loaded);
  EXPECT_EQ(sheet().items_arr.size(), c.loaded.size());
  EXPECT_EQ(filterLabel(), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterIdRules,
    ::testing::Values(
        IdCase{"a type", {"Blouse"}, "Type", "Blouse", {}, {}, "Blouse", {"silk"}, {"Blouse"}},
        IdCase{"an occasion",
               {"occasionButton", "Casual"},
               "Occasion",
               {},
               "Casual",
               {},
               "Casual",
               {"white tee", "knit"},
               {"Casual"}},
        IdCase{"the second season",
               {"seasonButton", "Summer"},
               "Season",
               {},
               {},
               "Summer",
               "Summer",
               {"white tee", "silk"},
               {"Summer"}},
        IdCase{"All Items after a season",
               {"seasonButton", "Summer", "All Items"},
               "Season",
               {},
               {},
               {},
               "All Items",
               {"white tee", "oxford", "knit", "silk"},
               {"All Items"}},
        IdCase{"an occasion after a type drops the type",
               {"Shirt", "occasionButton", "Formal"},
               "Occasion",
               {},
               "Formal",
               {},
               "Formal",
               {"silk"},
               {"Formal"}},
        IdCase{"a later row of the same kind replaces the earlier",
               {"Shirt", "Blouse"},
               "Type",
               "Blouse",
               {},
               {},
               "Blouse",
               {"silk"},
               {"Blouse"}},
        IdCase{"switching the kind alone keeps the id",
               {"occasionButton", "Casual", "seasonButton"},
               "Season",
               {},
               "Casual",
               {},
               "Casual",
               {"white tee", "knit"},
               {}},
        IdCase{"Done without a tap lists everything",
               {},
               "Type",
               {},
               {},
               {},
               "All Items",
               {"white tee", "oxford", "knit", "silk"},
               {}}),
    [](const ::testing::TestParamInfo<IdCase>& info) {
      std::string name;
      for (const char ch : std::string(info.param.what))
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      return name;
    });

// --- the kind buttons ------------------------------------------------------------------------

TEST_F(FilterChangeTest, KindButtonsSwitchTheListAndEveryOpeningStartsWithType) {
  openFilter();
  EXPECT_EQ(popup().title(), "Tops");
  EXPECT_EQ(popup().activFilter_str, "Type");
  EXPECT_EQ(kindStatus(), (std::vector<std::string>{"ACTIV", "UP", "UP"}));
  EXPECT_EQ(rowNames(), withAllItems(model().getType()));

  struct Switch {
    const char* button;
    const char* kind;
    std::vector<std::string> status;  // Type, Season, Occasion
    ChoiceRecords entries;
  };
  for (const Switch& s :
       {Switch{"seasonButton", "Season", {"UP", "ACTIV", "UP"}, model().season_arr},
        Switch{"occasionButton", "Occasion", {"UP", "UP", "ACTIV"}, model().occasion_arr},
        Switch{"typeButton", "Type", {"ACTIV", "UP", "UP"}, model().getType()},
        Switch{"occasionButton", "Occasion", {"UP", "UP", "ACTIV"}, model().occasion_arr},
        // The kind already shown: its button returns to rest, the list
        // is that kind's again.
        Switch{"occasionButton", "Occasion", {"UP", "UP", "UP"}, model().occasion_arr}}) {
    SCOPED_TRACE(s.button);
    tap(s.button);
    EXPECT_EQ(popup().activFilter_str, s.kind);
    EXPECT_EQ(kindStatus(), s.status);
    EXPECT_EQ(rowNames(), withAllItems(s.entries));
    EXPECT_EQ(popup().list_arr, s.entries);
  }

  // Cancel, and Done, each make the next opening start with the types.
  for (const char* closer : {"filterCancel", "filterDone"}) {
    SCOPED_TRACE(closer);
    tap("seasonButton");
    tap(closer);
    EXPECT_FALSE(popup().visible());
    EXPECT_EQ(popup().filterList()->count(), 0);
    EXPECT_TRUE(popup().firstShow_bool);
    openFilter();
    EXPECT_EQ(popup().activFilter_str, "Type");
    EXPECT_EQ(kindStatus(), (std::vector<std::string>{"ACTIV", "UP", "UP"}));
    EXPECT_EQ(rowNames(), withAllItems(model().getType()));
  }
}

// --- Cancel, Escape and the backdrop -----------------------------------------------------------

TEST_F(FilterChangeTest, CancelKeepsTheRowsLabelAndIdAndReloadsNothing) {
  openFilter();
  tap("occasionButton");
  tap("Formal");
  markLoaded();
  tap("filterCancel");
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(loadedNames(), std::vector<std::string>{kNotReloaded});
  EXPECT_EQ(filterLabel(), "Formal");
  EXPECT_EQ(popup().activOccId, occId("Formal"));

  // The next Done applies the id the Cancel kept, although the Type kind is shown.
  openFilter();
  EXPECT_EQ(popup().activFilter_str, "Type");
  tap("filterDone");
  EXPECT_EQ(loadedNames(), std::vector<std::string>{"silk"});
}

TEST_F(FilterChangeTest, BackdropBlocksTheSheetAndEscapeCancels) {
  openFilter();
  // Nothing of the sheet below can be touched, not even its header outside the panel.
  EXPECT_FALSE(app.host.findTouchable("itemButton").has_value());
  app.host.tap(5, 5);
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(sheet().listActive());

  tap("Blouse");
  markLoaded();
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup().visible());
  EXPECT_TRUE(popup().firstShow_bool);
  EXPECT_EQ(loadedNames(), std::vector<std::string>{kNotReloaded});
  EXPECT_EQ(filterLabel(), "Blouse");
  EXPECT_TRUE(app.host.findTouchable("itemButton").has_value());

  // A hidden popup leaves the key alone.
  popup().firstShow_bool = false;
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup().firstShow_bool);
}

// --- a new category ----------------------------------------------------------------------------

TEST_F(FilterChangeTest, ANewCategoryStartsUnfilteredAndDoneListsAllOfIt) {
  openFilter();
  tap("Blouse");
  tap("filterDone");
  ASSERT_EQ(loadedNames(), std::vector<std::string>{"silk"});

  // Back to the categories, and into the bottoms.
  tap("itemButton");
  settle();
  tap("Bottoms");
  settle();
  ASSERT_EQ(model().activCatId, "2");
  EXPECT_EQ(filterLabel(), "All Items");
  EXPECT_EQ(popup().title(), "Bottoms");
  EXPECT_EQ(popup().activTypeId, std::nullopt);

  // Done without a row tap shows what the label says: every piece of the category, not
  // the bottoms of the tops' type (there are none).
  openFilter();
  EXPECT_EQ(rowNames(), withAllItems(model().getType()));
  markLoaded();
  tap("filterDone");
  EXPECT_EQ(loadedNames(), std::vector<std::string>{"jeans"});
  EXPECT_EQ(sheet().items_arr.size(), 1u);
  EXPECT_EQ(filterLabel(), "All Items");
}

TEST_F(FilterChangeTest, TitleFollowsSetTextAndSetCategory) {
  FilterChange fresh(app.host.stage(), *app.main->model);
  EXPECT_EQ(fresh.title(), "Select Filter");
  EXPECT_FALSE(fresh.visible());
  fresh.setText("Pick a filter");
  EXPECT_EQ(fresh.title(), "Pick a filter");
  fresh.activSasonId = "2";
  fresh.setCategory("Shoes");
  EXPECT_EQ(fresh.title(), "Shoes");
  EXPECT_EQ(fresh.activSasonId, std::nullopt);
}

}  // namespace
