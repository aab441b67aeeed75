/*
 * Runs the same list drag twice, alone and then with a second finger down, and requires equal
 * content positions and equal change entries from both. run() drives the gesture and gathers a
 * Trail; the test empties the list and the change log between the runs so that nothing from the
 * first counts in the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/mobile/ListFixture.h"

using namespace list_testing;

namespace {

// One finger drags the list (down at 200, up to 130 in steps, released), with or without a
// second finger that lands on a row, moves across the list and lifts meanwhile.
struct SecondFinger : ListFixture {
  struct Trail {
    std::vector<double> contentY;
    // Both flags start at the value the test rejects, so only what run() reads from the scroller
    // can satisfy it.
    bool draggingAfterSecondLifts = false;
    bool draggingAfterRelease = true;
    std::vector<std::string> changes;
  };

  Trail run(bool second) {
    auto rows = fill(20);
    Trail trail;
    stage->fingerDown(1, 100, 200);
    if (second) stage->fingerDown(2, 150, rowCentre(1));
    for (int i = 1; i <= 6; ++i) {
      frame();
      stage->fingerMove(1, 100, 200 - 12 * i);
      if (second) stage->fingerMove(2, 150 + 10 * i, rowCentre(1) + 30 * i);
      trail.contentY.push_back(list->contentY());
    }
    // The second finger lifts where its last move left it: 150 + 10 * 6 = 210 across and 30 * 6 =
    // 180 down.
    if (second) stage->fingerUp(2, 210, rowCentre(1) + 180);
    trail.draggingAfterSecondLifts = list->scroller().dragging();
    stage->fingerUp(1, 100, 128);
    trail.draggingAfterRelease = list->scroller().dragging();
    settle();
    trail.contentY.push_back(list->contentY());
    trail.changes = changes;
    return trail;
  }
};

}  // namespace

TEST_F(SecondFinger, ASecondFingerDuringAListDragChangesNothingAndTheFirstEndsIt) {
  const Trail alone = run(false);
  ASSERT_NE(alone.contentY.front(), alone.contentY.back()) << "the drag moved the list";
  list->clearList();
  changes.clear();
  settle();
  const Trail withSecond = run(true);
  EXPECT_EQ(withSecond.contentY, alone.contentY);
  EXPECT_TRUE(withSecond.draggingAfterSecondLifts) << "lifting the second finger ends nothing";
  EXPECT_FALSE(withSecond.draggingAfterRelease) << "lifting the first ends the drag";
  EXPECT_EQ(withSecond.changes, alone.changes) << "no row was pressed by the second finger";
}
