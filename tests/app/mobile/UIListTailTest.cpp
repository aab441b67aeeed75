#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/app/mobile/ListFixture.h"

using namespace list_testing;

namespace {

// A list whose rows are records: `rows` names, made as display rows only when the list asks,
// counted as they are made and let go of. The window holds four rows of 50 pixels.
struct TailTest : ListFixture {
  std::vector<std::string> names;
  std::map<std::string, int> made;
  std::vector<std::string> released;

  void show(int n, int headRows = 0) {
    for (int i = 0; i < n; ++i) names.push_back("r" + std::to_string(i));
    fill(headRows);
    list->setVirtualRows(
        n,
        [this](int i) {
          auto row = makeRow();
          row->setName(names[static_cast<size_t>(i)]);
          ++made[row->name()];
          return row;
        },
        [this](int, const std::shared_ptr<UIListItem>& row) { released.push_back(row->name()); });
  }
  // The tail positions with a display row, and their names in order.
  std::vector<std::string> madeNames() const {
    std::vector<std::string> out;
    for (int i : list->virtualRowsMade()) out.push_back(list->virtualRow(i)->name());
    return out;
  }
  int alive() const { return static_cast<int>(list->virtualRowsMade().size()); }
  // A flick upwards from the window's foot, and the throw after it to its end.
  void flick() {
    drag(kTop + kWindow - 10, kTop + 10, 3);
    settle();
  }
};

}  // namespace

TEST_F(TailTest, OnlyRowsInAndNearTheWindowExistAndAScrollMakesAndLetsGo) {
  show(1000);
  EXPECT_EQ(list->count(), 1000);
  EXPECT_EQ(list->virtualCount(), 1000);
  // The window (4 rows) and half a window below it (2 rows): positions 0 to 5.
  EXPECT_EQ(madeNames(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r5"}));
  EXPECT_TRUE(list->virtualRow(0)->visible());
  EXPECT_FALSE(list->virtualRow(5)->visible()) << "below the window: made, not drawn";
  EXPECT_EQ(list->virtualRow(3)->y(), 3 * kRowHeight);
  EXPECT_EQ(list->virtualRow(3)->index, 3);
  // The content is as tall as a thousand rows: the far end can be reached.
  EXPECT_EQ(list->getItem(999), nullptr);

  for (int k = 0; k < 400 && list->lastNearRow() < 999; ++k) flick();
  ASSERT_EQ(list->lastNearRow(), 999);
  EXPECT_EQ(list->contentY(), kTop - (1000 * kRowHeight - kWindow));
  ASSERT_NE(list->virtualRow(999), nullptr);
  EXPECT_EQ(list->virtualRow(999)->y(), 999 * kRowHeight);
  EXPECT_TRUE(list->virtualRow(999)->visible());
  EXPECT_EQ(list->virtualRow(0), nullptr);
  // Never more than the window and a window either way, wherever the scroll went; every row
  // that went was handed back.
  EXPECT_LE(alive(), 12);
  int madeTotal = 0;
  for (const auto& [name, times] : made) madeTotal += times;
  EXPECT_EQ(madeTotal - static_cast<int>(released.size()), alive());
  EXPECT_GT(made.size(), 900u) << "the scroll made the rows it passed";

  // A tap on a row made by the scroll is a tap on that position.
  tapAt(kTop + kWindow - kRowHeight / 2);
  EXPECT_EQ(changes, std::vector<std::string>{"999:"});
}

TEST_F(TailTest, ARevealedRowIsMadeInTheWindowAndTakesTouches) {
  show(300);
  list->revealVirtualRow(200);
  ASSERT_NE(list->virtualRow(200), nullptr);
  EXPECT_TRUE(list->virtualRow(200)->visible());
  // The least move: the row is the last one in the window.
  EXPECT_EQ(list->contentY(), kTop - (201 * kRowHeight - kWindow));
  tapAt(kTop + kWindow - kRowHeight / 2);
  EXPECT_EQ(changes, std::vector<std::string>{"200:"});
  // Already in the window: nothing moves.
  const double y = list->contentY();
  list->revealVirtualRow(198);
  EXPECT_EQ(list->contentY(), y);
}

TEST_F(TailTest, AfterRowsHeldTheTailContinuesTheLayoutAndTheirPositions) {
  show(100, 3);
  EXPECT_EQ(list->count(), 103);
  EXPECT_EQ(list->firstVirtualIndex(), 3);
  ASSERT_NE(list->virtualRow(0), nullptr);
  EXPECT_EQ(list->virtualRow(0)->y(), 3 * kRowHeight);
  EXPECT_EQ(list->virtualRow(0)->index, 3);
  EXPECT_EQ(list->getItem(3), list->virtualRow(0));
  tapAt(rowCentre(3));
  EXPECT_EQ(changes, std::vector<std::string>{"3:"});
  // Removing the tail leaves the rows held as they were, and the content their height.
  list->setVirtualRows(0, nullptr, nullptr);
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(alive(), 0);
  EXPECT_EQ(released.size(), static_cast<size_t>(made.size()));
}

// One row in or out: the rows after it move one place with their names and positions, the
// rows before it stay the same objects, and the content stays where it was scrolled.
TEST_F(TailTest, InsertAndRemoveInPlaceKeepOrderNamesAndPlaces) {
  show(50);
  list->revealVirtualRow(15);
  const double scrolled = list->contentY();
  const std::vector<int> before = list->virtualRowsMade();
  ASSERT_GE(before.size(), 6u);
  const int at = before[2];
  const auto keep = list->virtualRow(at - 1);

  struct Case {
    const char* what;
    bool insert;
  };
  for (const Case c : {Case{"insert", true}, Case{"remove", false}, Case{"remove again", false}}) {
    SCOPED_TRACE(c.what);
    if (c.insert) {
      names.insert(names.begin() + at, "new");
      list->insertVirtualRow(at);
    } else {
      names.erase(names.begin() + at);
      list->removeVirtualRow(at);
    }
    EXPECT_EQ(list->virtualCount(), static_cast<int>(names.size()));
    EXPECT_EQ(list->contentY(), scrolled);
    EXPECT_EQ(list->virtualRow(at - 1), keep);
    for (int i : list->virtualRowsMade()) {
      const auto row = list->virtualRow(i);
      EXPECT_EQ(row->name(), names[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(row->index, i);
      EXPECT_EQ(row->y(), i * kRowHeight) << i;
    }
    // Positions are consecutive: nothing left a gap.
    const std::vector<int> now = list->virtualRowsMade();
    for (size_t k = 1; k < now.size(); ++k) EXPECT_EQ(now[k], now[k - 1] + 1);
  }
  // A tap lands on the row that now holds the place.
  const double stageY = list->contentY() + at * kRowHeight + kRowHeight / 2;
  tapAt(stageY);
  EXPECT_EQ(changes, std::vector<std::string>{std::to_string(at) + ":"});
  EXPECT_EQ(list->virtualRow(at)->name(), names[static_cast<size_t>(at)]);
}

TEST_F(TailTest, RemovingRowsAtTheEndBringsTheContentBackInside) {
  show(20);
  for (int k = 0; k < 20 && list->lastNearRow() < 19; ++k) flick();
  const double bottom = kTop - (20 * kRowHeight - kWindow);
  ASSERT_EQ(list->contentY(), bottom);
  list->removeVirtualRow(19);
  EXPECT_EQ(list->contentY(), bottom + kRowHeight);
  EXPECT_NE(list->virtualRow(18), nullptr);
  EXPECT_TRUE(list->virtualRow(18)->visible());
}

TEST_F(TailTest, ClearingLetsGoOfEveryRowItMade) {
  show(100);
  const int had = alive();
  ASSERT_GT(had, 0);
  list->clearList();
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(alive(), 0);
  EXPECT_EQ(static_cast<int>(released.size()), had);
  tapAt(rowCentre(0));
  EXPECT_TRUE(changes.empty());
}
