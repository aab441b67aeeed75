#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// A 100 x 100 stage with a 20 x 20 knob at (10, 10) inside a holder, and a record of what
// each capture heard: "move x,y", "release x,y" (stage points) and "lost".
struct Captures : ::testing::Test {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(100, 100);
  std::shared_ptr<Container> holder = std::make_shared<Container>();
  std::shared_ptr<Box> knob = Box::make(20, 20, "knob");
  std::vector<std::string> heard;

  void SetUp() override {
    stage->addChild(holder);
    holder->addChild(knob);
    knob->setPosition(10, 10);
  }

  PointerCapture capture(DisplayObject& owner, const std::string& who) {
    auto at = [](const TouchEvent& e) {
      return std::to_string(static_cast<int>(e.stage.x)) + "," +
             std::to_string(static_cast<int>(e.stage.y));
    };
    return stage->capturePointer(
        owner,
        {.move = [this, who, at](const TouchEvent& e) { heard.push_back(who + " move " + at(e)); },
         .release = [this, who,
                     at](const TouchEvent& e) { heard.push_back(who + " release " + at(e)); },
         .lost = [this, who] { heard.push_back(who + " lost"); }});
  }
};

}  // namespace

TEST_F(Captures, ACapturedDragHearsEveryMoveAndTheReleaseOutsideTheWindow) {
  std::vector<std::string> stageHeard;
  ListenerHandle onStage = stage->addEventListener<TouchEvent>(
      TouchEvent::kEnd, [&](TouchEvent& e) { stageHeard.push_back(e.type()); });
  PointerCapture c;
  ListenerHandle down = knob->addEventListener<TouchEvent>(
      TouchEvent::kBegin, [&](TouchEvent&) { c = capture(*knob, "knob"); });

  stage->pointerDown(15, 15);
  ASSERT_TRUE(c.active());
  EXPECT_TRUE(stage->pointerCaptured());
  stage->pointerMove(60, 15);
  stage->pointerMove(-40, 250);  // past the window's edges, over nothing
  stage->pointerUp(-50, 300);
  EXPECT_EQ(heard, (std::vector<std::string>{"knob move 60,15", "knob move -40,250",
                                             "knob release -50,300"}));
  // The release reached the stage's own listeners first, and the capture is over.
  EXPECT_EQ(stageHeard, (std::vector<std::string>{TouchEvent::kEnd}));
  EXPECT_FALSE(c.active());
  EXPECT_FALSE(stage->pointerCaptured());
  // The next press is not the captured one.
  stage->pointerDown(80, 80);
  stage->pointerMove(81, 81);
  stage->pointerUp(81, 81);
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(Captures, TheLocalPointIsInTheOwnersSpaceAndStoppedPropagationDoesNotHideTheRelease) {
  holder->setPosition(30, 0);
  holder->setScale(2);
  Point local;
  PointerCapture c;
  ListenerHandle stop = knob->addEventListener<TouchEvent>(
      TouchEvent::kEnd, [](TouchEvent& e) { e.stopPropagation(); });
  stage->pointerDown(60, 40);
  c = stage->capturePointer(*knob, {.release = [&](const TouchEvent& e) { local = e.local; }});
  stage->pointerUp(60, 40);      // over the knob, whose own listener stops the event there
  EXPECT_DOUBLE_EQ(local.x, 5);  // (60 - 30) / 2 - 10
  EXPECT_DOUBLE_EQ(local.y, 10);
}

TEST_F(Captures, AnOwnerRemovedMidDragLosesItsCaptureAndTheOthersKeepTheirs) {
  stage->pointerDown(15, 15);
  PointerCapture knobCapture = capture(*knob, "knob");
  PointerCapture holderCapture = capture(*holder, "holder");
  stage->pointerMove(20, 20);
  holder->removeChild(knob.get());
  stage->pointerMove(30, 30);
  stage->pointerMove(40, 40);
  stage->pointerUp(40, 40);
  EXPECT_EQ(heard, (std::vector<std::string>{"knob move 20,20", "holder move 20,20", "knob lost",
                                             "holder move 30,30", "holder move 40,40",
                                             "holder release 40,40"}));
  EXPECT_FALSE(knobCapture.active());

  // Put back during the same press, it stays without a capture.
  heard.clear();
  stage->pointerDown(15, 15);
  knobCapture = capture(*knob, "knob");
  EXPECT_FALSE(knobCapture.active());  // not on the stage: refused
  holder->addChild(knob);
  stage->pointerUp(15, 15);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Captures, ASecondPressEndsTheFirstWithAReleaseAtItsLastPoint) {
  stage->pointerDown(15, 15);
  PointerCapture first = capture(*knob, "first");
  stage->pointerMove(25, 25);
  stage->pointerDown(70, 70);  // the first press's release was lost
  PointerCapture second = capture(*knob, "second");
  stage->pointerMove(75, 75);
  stage->pointerUp(75, 75);
  EXPECT_EQ(heard, (std::vector<std::string>{"first move 25,25", "first release 25,25",
                                             "second move 75,75", "second release 75,75"}));
}

TEST_F(Captures, CancelGivingUpAndRefusalsEndCapturesWithoutARelease) {
  int ends = 0;
  ListenerHandle onStage =
      stage->addEventListener<TouchEvent>(TouchEvent::kEnd, [&](TouchEvent&) { ++ends; });
  // Without a press nothing can be captured.
  PointerCapture none = capture(*knob, "none");
  EXPECT_FALSE(none.active());

  stage->pointerDown(15, 15);
  PointerCapture a = capture(*knob, "a");
  PointerCapture b = capture(*holder, "b");
  b.reset();  // given up: b hears nothing more, not even lost
  stage->pointerCancel();
  EXPECT_EQ(heard, (std::vector<std::string>{"a lost"}));
  EXPECT_EQ(ends, 0);  // a cancelled press dispatches no release
  EXPECT_FALSE(stage->pointerPressed());
  EXPECT_FALSE(a.active());
  stage->pointerMove(50, 50);
  stage->pointerUp(50, 50);
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Captures, HandlersMayDropCapturesAndHandlesMayOutliveTheStage) {
  stage->pointerDown(15, 15);
  PointerCapture later;
  // The first capture drops the second, which then hears nothing of this move.
  PointerCapture first = stage->capturePointer(*knob, {.move = [&](const TouchEvent&) {
    heard.push_back("first");
    later.reset();
  }});
  later = capture(*holder, "later");
  stage->pointerMove(20, 20);
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
  // A capture that drops itself while its handler runs finishes that handler safely.
  PointerCapture self;
  self = stage->capturePointer(*knob, {.move = [&](const TouchEvent&) {
    self.reset();
    heard.push_back("self");
  }});
  stage->pointerMove(25, 25);
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "self"}));

  PointerCapture orphan = capture(*knob, "orphan");
  holder.reset();
  knob.reset();
  stage.reset();  // the stage goes mid-press: its captures end silently
  EXPECT_FALSE(orphan.active());
  orphan.reset();
  EXPECT_EQ(heard.size(), 3u);
}
