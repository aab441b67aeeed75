/*
 * Exercises UIList through simulated fingers, frames and wheel notches: the drag threshold, the
 * pull past an end, throws, selection, filling and removing rows, and the wheel. Input goes to the
 * stage, the list moves its content or raises a change, and the tests read contentY(),
 * listMoving() and the fixture's changes log. Throws run on the stage's tweens, so time passes
 * only when a test advances frames, and settle() lets a throw finish before the resting place is
 * checked. Entries in changes read "index:itemType".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/mobile/ListFixture.h"

using namespace list_testing;
using kelmora::TapEvent;
using kelmora::UIButton;

namespace {

struct ListTest : ListFixture {
  std::vector<std::string> rowEvents;
  // Logs a row's press and tap under a name of the test's choosing, for example "r2 Tap:2", where
  // the last number is the index the event carries. The name is captured by value because the
  // listener outlives this call.
  void record(const std::shared_ptr<UIListItem>& r, const std::string& name) {
    for (const char* t : {TapEvent::PRESS, TapEvent::TAP})
      r->on<TapEvent>(t, [this, name](TapEvent& e) {
        rowEvents.push_back(name + " " + e.type() + ":" + std::to_string(e.index));
      });
  }
};

}  // namespace

// --- the drag threshold -----------------------------------------------------------------------

struct ThresholdCase {
  const char* name;
  double travel;       // finger travel upwards, screen pixels
  bool activated;      // the pressed toggle row was "ACTIV" before the press
  bool moving;         // listMoving after the move
  const char* during;  // the pressed row's status after the move
  bool tapped;         // the release raises the row's "Tap"
};
// GoogleTest finds this overload by argument type and shows the case name in its messages; without
// it a failing case would be printed as raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) {
  *os << c.name;
}

class ListThreshold : public ListTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ListThreshold, PressIsCancelledOnlyPastTwentyPixels) {
  const ThresholdCase& c = GetParam();
  auto rows = fill(10, true);
  // The row is activated before record() is attached and before the finger lands, so the log holds
  // only what the gesture itself raises.
  if (c.activated) rows[2]->activate();
  record(rows[2], "r2");
  down(rowCentre(2));
  move(rowCentre(2) - c.travel);
  EXPECT_EQ(list->listMoving(), c.moving);
  EXPECT_EQ(rows[2]->status, c.during);
  // The content follows the finger from the first pixel, threshold or not.
  EXPECT_EQ(list->contentY(), kTop - c.travel);
  up(rowCentre(2) - c.travel);
  const bool tapped = !rowEvents.empty() && rowEvents.back() == "r2 Tap:2";
  EXPECT_EQ(tapped, c.tapped);
  // The list's change must go with the row's tap: both happen or neither does.
  EXPECT_EQ(changes.empty(), !c.tapped);
}

// 20 pixels still count as a tap and 21 do not. Past the limit a row at rest goes back to "UP" and
// loses its tap, but a row that was already "ACTIV" keeps that status and still raises its tap and
// the list's change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListThreshold,
    ::testing::Values(ThresholdCase{"Exactly20", 20, false, false, "DOWN", true},
                      ThresholdCase{"Past20", 21, false, true, "UP", false},
                      ThresholdCase{"Past20OnActivRow", 21, true, true, "ACTIV", true},
                      ThresholdCase{"Far", 120, false, true, "UP", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, ThresholdIsMeasuredInScreenPixelsWhateverTheListScale) {
  fill(10);
  list->setScale(2);  // list pixels are now two screen pixels
  down(2 * rowCentre(1));
  // 21 screen pixels are only 10.5 list pixels at this scale, so a threshold measured in list
  // pixels would not be passed here.
  move(2 * rowCentre(1) - 21);
  EXPECT_TRUE(list->listMoving());
}

// --- the ends ---------------------------------------------------------------------------------

struct EndCase {
  const char* name;
  double travel;    // finger travel, + downwards
  double pulledTo;  // content y while held
  double restsAt;   // content y after the throw
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class ListEnds : public ListTest, public ::testing::WithParamInterface<EndCase> {};

// Ten rows of 50 in a window of 200: the content may lie between 50 - 300 and 50.
TEST_P(ListEnds, PastAnEndTheContentFollowsAtHalfDistanceAndSpringsBack) {
  const EndCase& c = GetParam();
  fill(10);
  down(200);
  frame(10);
  move(200 + c.travel);
  EXPECT_EQ(list->contentY(), c.pulledTo);
  frame(10);  // held still: the release carries no speed worth a flight
  up(200 + c.travel);
  frame();
  // The spring back to the limit runs as a throw, so the list counts as moving although the finger
  // was held still before it lifted.
  EXPECT_TRUE(list->listMoving());
  settle();
  EXPECT_EQ(list->contentY(), c.restsAt);
  EXPECT_FALSE(list->listMoving());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListEnds,
    ::testing::Values(EndCase{"DownFromTheTop", 100, 100, 50},        // (150 + 50) / 2
                      EndCase{"UpPastTheBottom", -400, -300, -250}),  // (-350 - 250) / 2
    [](const auto& info) { return std::string(info.param.name); });

// With less content than window both limits fall together at 50, so any throw, up or down, has
// just one place to end.
TEST_F(ListTest, ShortContentHasNoOverlapAndEveryThrowReturnsToTheTop) {
  fill(2);  // 100 of a 200 window
  for (double travel : {-150.0, -30.0, 60.0}) {
    drag(150, 150 + travel, 3);
    // The cap of 720 frames, 12 seconds at 60 a second, bounds the loop; a throw still away from
    // the top by then fails the check after it.
    for (int i = 0; i < 12 * 60 && stage->tweens().busy(); ++i) {
      frame();
      EXPECT_EQ(list->contentY(), std::round(list->contentY()));
    }
    EXPECT_EQ(list->contentY(), kTop) << travel;
  }
}

TEST_F(ListTest, ReleaseWithoutMovementStartsAStillThrowOfAtLeastThreeTenths) {
  auto rows = fill(10);
  tapAt(rowCentre(1));
  EXPECT_EQ(changes, std::vector<std::string>{"1:"});
  int framesRunning = 0;
  // Even a plain tap starts a throw, one that covers no distance: the tweens are busy while the
  // content stays put and the list does not report itself as moving.
  for (int i = 0; i < 60 && stage->tweens().busy(); ++i) {
    frame();
    ++framesRunning;
    EXPECT_FALSE(list->listMoving());
    EXPECT_EQ(list->contentY(), kTop);
  }
  EXPECT_GE(framesRunning, 18);  // 0.3 s at 60 frames a second
  // The loop stops at 60 frames at the latest, so reaching 60 would mean that the throw had not
  // ended by itself.
  EXPECT_LT(framesRunning, 60);
}

TEST_F(ListTest, FlickCarriesTheContentOnInWholePixelsAndEndsInsideTheLimits) {
  fill(40);  // limits: 50 - 1800 .. 50
  drag(240, 140, 3);
  const double released = list->contentY();
  // The content has followed the finger's 100 pixels: 50 - 100 = -50.
  EXPECT_EQ(released, -50);
  EXPECT_TRUE(list->listMoving());
  double last = released;
  while (stage->tweens().busy()) {
    frame();
    EXPECT_EQ(list->contentY(), std::round(list->contentY()));
    EXPECT_LE(list->contentY(), last);  // moving on upwards, never back
    last = list->contentY();
  }
  // 100 pixels in 50 ms: 2000 pixels a second, slowing by 500 a second.
  EXPECT_LT(list->contentY(), released - 1000);
  // The lower limit is 50 - 1800 = -1750, which leaves 1700 pixels of travel after the release.
  EXPECT_GE(list->contentY(), kTop - 1800);
  EXPECT_FALSE(list->listMoving());
}

TEST_F(ListTest, VelocityComesFromTheLastSamplesNotTheWholeDrag) {
  fill(40);
  // A quick flick of 100 pixels, then the finger rests for half a second, moving by a pixel
  // now and then: the samples the release sees show almost no speed.
  down(240);
  for (int i = 1; i <= 3; ++i) {
    frame();
    move(240 - 100.0 * i / 3);
  }
  for (int i = 0; i < 30; ++i) {
    frame();
    // The finger alternates between 140 and 139, so samples keep arriving while the position
    // hardly changes. Averaged over the whole drag, the 100 pixels of the flick would still give a
    // clear speed.
    move(140 - (i % 2));
  }
  up(140);
  const double released = list->contentY();
  ASSERT_NEAR(released, -50, 1);
  settle();
  EXPECT_NEAR(list->contentY(), released, 3);
}

TEST_F(ListTest, TouchDuringAThrowStopsItAndPressesNoRow) {
  auto rows = fill(40);
  for (size_t i = 0; i < rows.size(); ++i) record(rows[i], "r" + std::to_string(i));
  drag(240, 140, 3);
  frame(5);
  ASSERT_TRUE(list->listMoving());
  const double stoppedAt = list->contentY();
  // The drag that started the throw had pressed a row before it passed the threshold; that entry
  // is dropped so that the log shows only the stopping touch.
  rowEvents.clear();
  down(150);
  frame(3);
  EXPECT_EQ(list->contentY(), stoppedAt);  // stopped where it was
  for (const auto& r : rows) EXPECT_EQ(r->status, UIButton::UP);
  up(150);
  EXPECT_TRUE(rowEvents.empty());
  EXPECT_TRUE(changes.empty());
  // Still "moving" until the throw of this release is over.
  EXPECT_TRUE(list->listMoving());
  settle();
  EXPECT_FALSE(list->listMoving());
  tapAt(150);
  // With the throw over, a touch at the same spot selects again. It is the only entry, so neither
  // the drag nor the stopping touch has added one.
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ListTest, StopScrollingEndsTheDragWithoutAThrow) {
  fill(10);
  down(200);
  frame();
  move(150);
  ASSERT_TRUE(list->listMoving());
  EXPECT_TRUE(list->scroller().dragging());
  list->stopScrolling();
  EXPECT_FALSE(list->listMoving());
  EXPECT_FALSE(list->scroller().dragging());
  frame();
  move(100);
  // 50 + (150 - 200) = 0 is where stopScrolling() left the content; had the drag gone on, the move
  // to 100 would have taken it to -50.
  EXPECT_EQ(list->contentY(), 0);  // no longer follows
  up(100);
  // The finger lifts after the drag was ended for it, so this release must not start a throw
  // either.
  EXPECT_FALSE(stage->tweens().busy());
  EXPECT_EQ(list->contentY(), 0);
}

TEST_F(ListTest, StopScrollingPastAnEndEasesBackInside) {
  fill(10);
  down(100);
  frame();
  move(200);
  // The content has to be past its upper limit before the stop; otherwise there would be nothing
  // to ease back and the test would prove nothing.
  ASSERT_GT(list->contentY(), kTop);
  list->stopScrolling();
  up(200);
  settle();
  EXPECT_EQ(list->contentY(), kTop);
  EXPECT_FALSE(list->listMoving());
}

// --- taps and selection -----------------------------------------------------------------------

struct SelectCase {
  bool multi;
  const char* afterSecondTap;  // statuses of rows 0..2
};
void PrintTo(const SelectCase& c, std::ostream* os) {
  *os << (c.multi ? "multi" : "single");
}

class ListSelection : public ListTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(ListSelection, SingleSelectReturnsOtherRowsToRest) {
  auto rows = fill(3, true);
  list->multiSelect = GetParam().multi;
  tapAt(rowCentre(0));
  EXPECT_EQ(rows[0]->status, UIButton::ACTIV);
  // Activated in code, not by a tap: it adds no entry to changes, yet in single mode the next tap
  // must put this row to rest as well.
  rows[2]->activate();
  tapAt(rowCentre(1));
  std::string statuses;
  for (const auto& r : rows) statuses += r->status + " ";
  EXPECT_EQ(statuses, GetParam().afterSecondTap);
  // In multi mode too, activIndex names only the row tapped last, although three rows are active.
  EXPECT_EQ(list->activIndex, 1);
  EXPECT_EQ(changes, (std::vector<std::string>{"0:", "1:"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ListSelection,
                         ::testing::Values(SelectCase{false, "UP ACTIV UP "},
                                           SelectCase{true, "ACTIV ACTIV ACTIV "}),
                         [](const auto& info) { return info.param.multi ? "Multi" : "Single"; });

TEST_F(ListTest, ChangeCarriesTheRowAndRunsAfterTheOwnersTap) {
  std::vector<std::string> order;
  auto a = makeRow(), b = makeRow();
  b->itemType = "fav";
  b->on<TapEvent>(TapEvent::TAP, [&](TapEvent&) { order.push_back("owner"); });
  list->addItem(a);
  list->addItem(b);
  std::shared_ptr<UIListItem> reported;
  // Starts as true so that the check below passes only if the listener ran and saw an event that
  // does not bubble.
  bool bubbled = true;
  list->on<kelmora::UIListChangeEvent>(kelmora::UIListChangeEvent::CHANGE,
                                       [&](kelmora::UIListChangeEvent& e) {
                                         order.push_back("change");
                                         reported = e.listItem;
                                         bubbled = e.bubbles();
                                       });
  bool stageHeard = false;
  // The stage is an ancestor of the list, so it would hear the change if the event bubbled.
  stage->addEventListener(kelmora::UIListChangeEvent::CHANGE,
                          [&](platform::Event&) { stageHeard = true; });
  tapAt(rowCentre(1));
  EXPECT_EQ(order, (std::vector<std::string>{"owner", "change"}));
  EXPECT_EQ(changes, std::vector<std::string>{"1:fav"});
  EXPECT_EQ(reported, b);
  EXPECT_FALSE(bubbled);
  EXPECT_FALSE(stageHeard);
}

namespace {
// A row that answers the list's deselection in its own way, as owners' rows do.
struct CountingRow : UIListItem {
  CountingRow() : UIListItem(solid(300, 50, 0xFF3366CC), solid(300, 50, 0xFF99CCFF)) {}
  void deactivate() override {
    ++deactivations;
    // The base call is what returns the row to rest; an override that left it out would count the
    // call but stay pressed.
    UIListItem::deactivate();
  }
  int deactivations = 0;
};
}  // namespace

// The list has to call the virtual deactivate() on the pressed row, and once only: neither the
// rest of the move nor the release may repeat it.
TEST_F(ListTest, ThresholdDeactivatesThePressedRowThroughItsOwnOverride) {
  auto r = std::make_shared<CountingRow>();
  list->addItem(r);
  fill(9);
  down(rowCentre(0));
  move(rowCentre(0) - 21);
  up(rowCentre(0) - 21);
  EXPECT_EQ(r->deactivations, 1);
}

TEST_F(ListTest, AnEndedPressIsNotCancelledByALaterDragOnTheBackground) {
  // One row and, after populate, the hit background under it.
  auto r = std::make_shared<CountingRow>();
  // populate() keeps the index a row already has, so it is set here for the change to read "0:".
  r->index = 0;
  list->populate({r});
  tapAt(rowCentre(0));
  ASSERT_EQ(changes, std::vector<std::string>{"0:"});
  settle();
  down(kTop + 55);  // on the background, below the row
  // 45 pixels of travel pass the threshold, which would cancel a pressed row. The earlier tap has
  // ended, so the list must no longer hold its row as pressed.
  move(kTop + 100);
  up(kTop + 100);
  EXPECT_TRUE(list->listMoving());
  EXPECT_EQ(r->deactivations, 0);
}

// --- filling and removing ---------------------------------------------------------------------

TEST_F(ListTest, LayoutCursorAndGridLines) {
  // Zero columns are not accepted; the count is raised to 1.
  list->setCollumn(0);
  EXPECT_EQ(list->collumn(), 1);
  list->setCollumn(2);
  list->gapX = 7;
  list->gap = 3;
  list->setXDistance(10.5);
  list->setYDistance(4);
  std::vector<std::shared_ptr<UIListItem>> rows;
  for (int w : {100, 120, 80}) {
    rows.push_back(std::make_shared<UIListItem>(solid(w, 40, 0xFF000000)));
    list->addItem(rows.back());
  }
  // Advances are whole-number parts: 100 + 7 -> 107; the first line is 40 + 3 high.
  EXPECT_EQ(rows[0]->x(), 10.5);
  // 10.5 + 107 = 117.5: the fraction of the starting position is kept.
  EXPECT_EQ(rows[1]->x(), 117.5);
  EXPECT_EQ(rows[1]->y(), 4);
  EXPECT_EQ(rows[2]->x(), 10.5);
  // The third row wraps to a new line at 4 + 43 = 47.
  EXPECT_EQ(rows[2]->y(), 47);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i]->index, i);
  EXPECT_EQ(rows[0]->parent_class(), list.get());
  // The cursor stands where the next row would go, after the 80 wide row and its gap of 7.
  EXPECT_EQ(list->xDistance(), 10.5 + 87);
  EXPECT_EQ(list->count(), 3);
}

TEST_F(ListTest, PopulateKeepsOwnerIndexesAndMakesTheWholeContentDraggable) {
  std::vector<std::shared_ptr<UIListItem>> rows;
  for (int i = 0; i < 6; ++i) {
    rows.push_back(std::make_shared<UIListItem>(solid(200, 40, 0xFF3366CC)));
    // addItem() numbers rows by position; the offset of 100 shows that populate() leaves the
    // owner's numbers alone.
    rows.back()->index = 100 + i;
  }
  list->setYDistance(20);
  list->populate(rows);
  EXPECT_EQ(list->count(), 6);
  EXPECT_EQ(rows[5]->index, 105);
  EXPECT_EQ(rows[5]->y(), 20 + 5 * 40);
  // Content 260 high plus a margin of 10: limits 50 - 70 .. 50. A drag starting beside
  // every row (right of the 200-wide rows, above the first) still moves the content.
  stage->pointerDown(250, kTop + 5);
  stage->pointerMove(250, kTop - 200);
  stage->pointerUp(250, kTop - 200);
  settle();
  // The finger travels 205 pixels up, further than the 70 available, so the throw brings the
  // content back to 50 - 70 = -20.
  EXPECT_EQ(list->contentY(), kTop - 70);
  // Stage y 160 is content y 180: the fifth row (180 .. 220).
  tapAt(160);
  // Content y 180 is also where the fourth row (140 .. 180) ends; a point on the shared edge
  // belongs to the lower row.
  EXPECT_EQ(changes, std::vector<std::string>{"104:"});
}

TEST_F(ListTest, RemoveItemsWithARowNotInTheListChangesNothing) {
  auto rows = fill(4);
  auto stranger = makeRow();
  const double cursorY = list->yDistance();
  // A row the list does not hold must leave the count, the layout cursor and the order as they
  // were, and must not itself become tied to the list.
  list->removeItems(std::vector<std::shared_ptr<UIListItem>>{stranger});
  EXPECT_EQ(list->count(), 4);
  EXPECT_EQ(list->yDistance(), cursorY);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->getItem(i), rows[static_cast<size_t>(i)]);
  EXPECT_EQ(stranger->parent_class(), nullptr);
}

TEST_F(ListTest, RemovedTrailingRowsAreReplacedInPlace) {
  auto rows = fill(5);
  list->removeItems(std::vector<std::shared_ptr<UIListItem>>{rows[3], rows[4]});
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(rows[3]->parent(), nullptr);
  EXPECT_EQ(rows[3]->parent_class(), nullptr);
  EXPECT_TRUE(rows[3]->visible());
  auto next = makeRow();
  list->addItem(next);
  EXPECT_EQ(next->index, 3);
  // The cursor has gone back to where the first removed row lay, and that row still has its old y
  // to compare with.
  EXPECT_EQ(next->y(), rows[3]->y());
  EXPECT_EQ(rows[2]->index, 2);
  // The removed rows no longer speak to the list.
  record(rows[4], "gone");
  // On the stage at y 300 the row lies below the list's window, so the tap at 310 reaches it
  // directly. Its own listeners still work and it keeps index 4, but the list must report no
  // change.
  stage->addChild(rows[4]);
  rows[4]->setPosition(0, 300);
  tapAt(310);
  EXPECT_EQ(rowEvents, (std::vector<std::string>{"gone Press:4", "gone Tap:4"}));
  EXPECT_TRUE(changes.empty());
}

TEST_F(ListTest, RemovingTheSecondColumnRowRefillsThatColumn) {
  list->setCollumn(2);
  std::vector<std::shared_ptr<UIListItem>> rows;
  for (int i = 0; i < 4; ++i) {
    rows.push_back(std::make_shared<UIListItem>(solid(100, 40, 0xFF000000)));
    list->addItem(rows.back());
  }
  // The four rows lie at (0, 0), (100, 0), (0, 40) and (100, 40). Taking out the last leaves the
  // second column of line two open: the next row fills it and the one after starts line three at y
  // 80.
  list->removeItems(std::vector<std::shared_ptr<UIListItem>>{rows[3]});
  auto a = std::make_shared<UIListItem>(solid(100, 40, 0xFF000000));
  auto b = std::make_shared<UIListItem>(solid(100, 40, 0xFF000000));
  list->addItem(a);
  list->addItem(b);
  EXPECT_EQ(a->x(), 100);
  EXPECT_EQ(a->y(), 40);
  EXPECT_EQ(b->x(), 0);
  EXPECT_EQ(b->y(), 80);
}

TEST_F(ListTest, DestroyListLeavesNothingShownOrTouchable) {
  list->setYDistance(5);
  auto rows = fill(10);
  drag(200, 100, 3);
  // Two frames into the throw, so destroyList() meets a tween that is still moving the content.
  frame(2);
  list->destroyList();
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->getItem(0), nullptr);
  // The cursor returns to the distance set at the start, 5, and not to 0.
  EXPECT_EQ(list->yDistance(), 5);
  EXPECT_EQ(list->contentY(), kTop);
  EXPECT_FALSE(list->listMoving());
  settle();
  EXPECT_EQ(list->contentY(), kTop);  // the throw that was running is gone
  for (const auto& r : rows) {
    EXPECT_EQ(r->parent(), nullptr);
    EXPECT_EQ(r->parent_class(), nullptr);
  }
  for (double y : {rowCentre(0), rowCentre(2)}) {
    auto* hit = stage->objectUnderPoint(100, y);
    // The point may hit the stage or some other object, but no row may be left to catch a touch.
    EXPECT_TRUE(hit == stage.get() || !dynamic_cast<UIListItem*>(hit)) << y;
  }
  tapAt(rowCentre(0));
  EXPECT_TRUE(changes.empty());
  // Refilled, it starts from the origin again.
  auto fresh = makeRow();
  list->addItem(fresh);
  EXPECT_EQ(fresh->index, 0);
  EXPECT_EQ(fresh->y(), 5);
}

TEST_F(ListTest, ARowMovesToTheListThatTakesIt) {
  auto other = std::make_shared<UIList>(300, 100, 300);
  stage->addChild(other);
  auto rows = fill(2);
  // The row is handed over without being removed first: the new list takes it out of the old one,
  // so that it never counts in both.
  other->addItem(rows[1]);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(other->count(), 1);
  EXPECT_EQ(rows[1]->parent_class(), other.get());
}

// --- the wheel --------------------------------------------------------------------------------

TEST_F(ListTest, WheelScrollsWithinTheLimitsAndNeverSelects) {
  auto rows = fill(10);  // limits 50 - 300 .. 50
  for (size_t i = 0; i < rows.size(); ++i) record(rows[i], "r" + std::to_string(i));
  stage->wheel(100, rowCentre(1), 0, 1);  // towards the top: already there
  EXPECT_EQ(list->contentY(), kTop);
  stage->wheel(100, rowCentre(1), 0, -1);
  // The step is measured, not assumed, so the checks hold for whatever whole number of pixels one
  // notch moves.
  const double step = kTop - list->contentY();
  EXPECT_GT(step, 0);
  EXPECT_EQ(step, std::round(step));
  EXPECT_TRUE(stage->takeImmediateRedraw());
  for (int i = 0; i < 40; ++i) stage->wheel(100, rowCentre(1), 0, -1);
  EXPECT_EQ(list->contentY(), kTop - 300);
  stage->wheel(100, rowCentre(1), 0, 1);
  // The notches spent against the bottom are not saved up: the first one back moves a full step at
  // once.
  EXPECT_EQ(list->contentY(), kTop - 300 + step);
  EXPECT_TRUE(rowEvents.empty());
  EXPECT_TRUE(changes.empty());
  for (const auto& r : rows) EXPECT_EQ(r->status, UIButton::UP);
  EXPECT_FALSE(list->listMoving());
}

TEST_F(ListTest, WheelOutsideTheWindowOrDuringADragLeavesTheListAlone) {
  fill(10);
  stage->wheel(100, kTop - 10, 0, -1);            // above the window: clipped away
  stage->wheel(100, kTop + kWindow + 10, 0, -1);  // below it
  EXPECT_EQ(list->contentY(), kTop);
  down(200);
  // While a finger holds the list the wheel is ignored; otherwise the content would slip from
  // under the finger.
  stage->wheel(100, 200, 0, -1);
  EXPECT_EQ(list->contentY(), kTop);
  up(200);
}

TEST_F(ListTest, WheelStopsACoastingThrowAndTheListIsAtRest) {
  fill(40);
  drag(240, 140, 3);
  frame(3);
  ASSERT_TRUE(list->listMoving());
  stage->wheel(100, 150, 0, 1);
  const double y = list->contentY();
  // The wheel ends the throw outright and starts none of its own, unlike a touch, after which the
  // list counts as moving until the release's throw is over.
  EXPECT_FALSE(list->listMoving());
  frame(10);
  EXPECT_EQ(list->contentY(), y);
  // Because the list is at rest, this touch is an ordinary tap and selects a row; during a throw
  // it would only have stopped the content.
  tapAt(150);
  EXPECT_EQ(changes.size(), 1u);
}
