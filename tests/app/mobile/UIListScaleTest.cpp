#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/app/mobile/ListFixture.h"

using namespace list_testing;

namespace {

// A thousand rows of 150 x 50 in two columns: 500 lines, content 25,000 pixels high, of which
// the window of 200 shows four lines.
struct ScaleTest : ListFixture {
  std::vector<std::shared_ptr<UIListItem>> rows;
  std::vector<std::pair<int, int>> ranges;

  void build(int n = 1000) {
    list->visibleRangeChanged = [this](int first, int last) { ranges.emplace_back(first, last); };
    list->setCollumn(2);
    for (int i = 0; i < n; ++i) {
      rows.push_back(std::make_shared<UIListItem>(solid(150, 50, 0xFF3366CC)));
      rows.back()->index = i;
    }
    list->populate(rows);
  }
  // Every row that overlaps the window is drawn, and no other.
  void expectOnlyRowsInTheWindowDrawn() {
    int drawn = 0;
    for (const auto& r : rows) {
      const platform::Rect b = r->getBounds(stage.get());
      const bool overlaps = b.bottom() > kTop && b.top() < kTop + kWindow;
      EXPECT_EQ(r->visible(), overlaps) << "row " << r->index << " at " << b.top();
      drawn += r->visible();
    }
    EXPECT_LE(drawn, 10);
  }
  void wheel(int notches) {
    for (int i = 0; i < notches; ++i) stage->wheel(100, 150, 0, -1);
  }
};

}  // namespace

TEST_F(ScaleTest, OnlyRowsInTheWindowAreDrawnWhereverTheListStands) {
  build();
  expectOnlyRowsInTheWindowDrawn();
  drag(240, 40, 4);
  for (int i = 0; i < 20; ++i) {
    frame();
    expectOnlyRowsInTheWindowDrawn();
  }
  settle();
  expectOnlyRowsInTheWindowDrawn();
  wheel(1000);  // to the bottom
  EXPECT_EQ(list->contentY(), kTop - (25000 + 10 - kWindow));
  expectOnlyRowsInTheWindowDrawn();
  EXPECT_TRUE(rows.back()->visible());
}

TEST_F(ScaleTest, RowsKeepTheirPlaceIndexAndBehaviourFarDown) {
  build();
  wheel(400);  // 25 pixels a notch: content at 50 - 10,000
  ASSERT_EQ(list->contentY(), kTop - 10000);
  // Stage y 125 is content y 10,075: line 201, the right-hand row 403.
  tapAt(125, 200);
  EXPECT_EQ(changes, std::vector<std::string>{"403:"});
  EXPECT_EQ(rows[403]->y(), 201 * 50);
  EXPECT_EQ(rows[403]->x(), 150);
}

TEST_F(ScaleTest, NearRangeFollowsTheWindowAndIsReportedOnChange) {
  build();
  // At the top, the window is content 0..200 and the rows near it reach down to 400: lines
  // 0 to 7.
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.back(), std::make_pair(0, 15));
  EXPECT_EQ(list->firstNearRow(), 0);
  EXPECT_EQ(list->lastNearRow(), 15);
  wheel(40);  // content at 50 - 1,000: window 1,000..1,200, near 800..1,400, lines 16 to 27
  EXPECT_EQ(ranges.back(), std::make_pair(32, 55));
  // Reported once per change: 40 steps of 25 pixels cross a line boundary at every other.
  for (size_t i = 1; i < ranges.size(); ++i) EXPECT_NE(ranges[i], ranges[i - 1]);
  EXPECT_LE(ranges.size(), 1u + 40u);
  list->clearList();
  EXPECT_EQ(ranges.back(), std::make_pair(-1, -1));
}

TEST_F(ScaleTest, ARowThatGrowsAfterLayoutIsDrawnWhole) {
  build(40);
  // Row 10 (line 5, content 250..300) gets a tall picture: it now reaches content 550.
  auto tall = solid(150, 300, 0xFF00AA00);
  rows[10]->addChild(tall);
  wheel(16);  // content at 50 - 400: the window shows content 400..600
  EXPECT_TRUE(rows[10]->visible());
  EXPECT_FALSE(rows[9]->visible());  // line 4 ends at 250
}

TEST_F(ScaleTest, RowsLeaveTheListShownAsTheyCame) {
  build();
  ASSERT_FALSE(rows[500]->visible());
  list->removeItems(std::vector<std::shared_ptr<UIListItem>>{rows[998], rows[999]});
  EXPECT_TRUE(rows[999]->visible());
  EXPECT_EQ(list->count(), 998);
  list->clearList();
  for (const auto& r : rows) EXPECT_TRUE(r->visible());
}
