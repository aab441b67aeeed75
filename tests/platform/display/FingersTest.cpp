/*
 * Drives a stage with several fingers at once and checks how they share the single pointer. The
 * fixture's listeners and capture handlers append strings to one log, so a test compares both what
 * was heard and in which order. A finger that goes down while nothing holds the press becomes
 * primary and also produces the button's touches, while the others raise finger events only.
 * Captures are tied to a finger's id, and the later tests end them by release, by cancelling, by
 * removing the owner and by dropping the stage.
 */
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

// The casts drop fractions toward zero, so 20.9 is logged as 20.
std::string at(Point p) {
  return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// A 100 x 100 stage with a 40 x 40 button at (10, 10) that hears the primary pointer's
// touches, and a record of everything heard: the button's touches ("button touchBegin 20,20"),
// the fingers' events on the stage ("finger 2 fingerDown 20,20 primary") and captures.
struct Fingers : ::testing::Test {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(100, 100);
  std::shared_ptr<Box> button = Box::make(40, 40, "button");
  std::vector<std::string> heard;
  // Declared after the log, so the handles are destroyed before the strings their callbacks write
  // to.
  std::vector<ListenerHandle> listeners;

  void SetUp() override {
    stage->addChild(button);
    button->setPosition(10, 10);
    for (const char* type : {TouchEvent::kBegin, TouchEvent::kMove, TouchEvent::kEnd})
      listeners.push_back(button->addEventListener<TouchEvent>(type, [this](TouchEvent& e) {
        heard.push_back("button " + e.type() + " " + at(e.stage));
      }));
    for (const char* type : {FingerEvent::kDown, FingerEvent::kMove, FingerEvent::kUp})
      listeners.push_back(stage->addEventListener<FingerEvent>(type, [this](FingerEvent& e) {
        heard.push_back("finger " + std::to_string(e.id) + " " + e.type() + " " + at(e.stage) +
                        (e.primary ? " primary" : "") + (e.cancelled ? " cancelled" : ""));
      }));
  }

  // The handlers copy the name because the reference may be to a temporary string, built from a
  // literal at the call, that is gone before they run.
  PointerCapture capture(DisplayObject& owner, FingerId id, const std::string& who) {
    return stage->captureFinger(
        owner, id,
        {.move = [this,
                  who](const TouchEvent& e) { heard.push_back(who + " move " + at(e.stage)); },
         .release =
             [this, who](const TouchEvent& e) { heard.push_back(who + " release " + at(e.stage)); },
         .lost = [this, who] { heard.push_back(who + " lost"); }});
  }
};

}  // namespace

TEST_F(Fingers, TheFirstFingerIsThePointerAndASecondNeverReachesItsButton) {
  stage->fingerDown(1, 20, 20);
  stage->fingerDown(2, 30, 30);  // on the same button
  EXPECT_TRUE(stage->pointerPressed());
  EXPECT_EQ(stage->primaryFinger(), 1);
  ASSERT_EQ(stage->fingers().size(), 2u);
  // The list keeps the order of going down, so index 1 is the second finger.
  EXPECT_EQ(stage->fingers()[1].id, 2);
  stage->fingerMove(2, 35, 35);
  stage->fingerMove(1, 25, 25);
  stage->fingerUp(2, 35, 35);
  stage->fingerUp(1, 25, 25);
  // For the primary finger the button's touch is logged before the stage's finger event. Finger 2
  // adds no button lines although it is on the button.
  EXPECT_EQ(heard,
            (std::vector<std::string>{
                "button touchBegin 20,20", "finger 1 fingerDown 20,20 primary",
                "finger 2 fingerDown 30,30", "finger 2 fingerMove 35,35", "button touchMove 25,25",
                "finger 1 fingerMove 25,25 primary", "finger 2 fingerUp 35,35",
                "button touchEnd 25,25", "finger 1 fingerUp 25,25 primary"}));
  EXPECT_FALSE(stage->pointerPressed());
  EXPECT_TRUE(stage->fingers().empty());
}

TEST_F(Fingers, LiftingTheFirstFingerEndsThePressAndTheSecondDoesNotTakeItOver) {
  stage->fingerDown(1, 20, 20);
  stage->fingerDown(2, 30, 30);
  stage->fingerUp(1, 20, 20);
  EXPECT_FALSE(stage->pointerPressed()) << "the press ends as with one finger";
  // Drops the lines of the first three calls, so that the move below is compared alone.
  heard.clear();
  stage->fingerMove(2, 40, 40);
  EXPECT_EQ(heard, (std::vector<std::string>{"finger 2 fingerMove 40,40"}));
  // A new finger while the second is still down starts a new press.
  stage->fingerDown(3, 20, 20);
  EXPECT_TRUE(stage->pointerPressed());
  // Finger 3 becomes primary although finger 2 has been down longer: a finger that was secondary
  // is not promoted.
  EXPECT_EQ(stage->primaryFinger(), 3);
  stage->fingerUp(2, 40, 40);
  EXPECT_TRUE(stage->pointerPressed()) << "the second finger's lift is not the press's";
}

TEST_F(Fingers, AMouseThatHoldsThePressLeavesEveryFingerSecondary) {
  stage->pointerDown(20, 20);
  stage->fingerDown(1, 30, 30);
  // While the mouse has the press the result is empty, which converts to false.
  EXPECT_FALSE(stage->primaryFinger());
  stage->fingerUp(1, 30, 30);
  EXPECT_TRUE(stage->pointerPressed()) << "the mouse still holds the press";
  stage->pointerUp(20, 20);
}

TEST_F(Fingers, EachFingerHasItsOwnCaptures) {
  auto holder = std::make_shared<Container>();
  stage->addChild(holder);
  stage->fingerDown(1, 20, 20);
  // Point 80,80 is outside the button, which spans 10 to 50 on both axes, and the holder is empty:
  // a capture does not need the finger to be over its owner.
  stage->fingerDown(2, 80, 80);
  PointerCapture first = capture(*button, 1, "first");
  PointerCapture second = capture(*holder, 2, "second");
  ASSERT_TRUE(first.active());
  ASSERT_TRUE(second.active());
  EXPECT_TRUE(stage->pointerCaptured()) << "the primary finger's capture is the pointer's";
  EXPECT_FALSE(capture(*holder, 9, "nobody").active()) << "finger 9 is not down";
  heard.clear();
  stage->fingerMove(2, 90, 120);  // past the window's edge
  stage->fingerMove(1, 30, 30);
  stage->fingerUp(2, 95, 130);
  // Finger 1 moves again after finger 2's release, to show that the release ended only the second
  // capture.
  stage->fingerMove(1, 31, 31);
  EXPECT_FALSE(second.active());
  EXPECT_TRUE(first.active());
  // Leaves just the capture lines, which begin with "first" or "second".
  std::erase_if(heard, [](const std::string& s) {
    return s.starts_with("finger") || s.starts_with("button");
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"second move 90,120", "first move 30,30",
                                             "second release 95,130", "first move 31,31"}));
  stage->fingerUp(1, 31, 31);
}

TEST_F(Fingers, ACancelledFingerLosesItsCapturesAndSaysSo) {
  auto holder = std::make_shared<Container>();
  stage->addChild(holder);
  stage->fingerDown(1, 20, 20);
  stage->fingerDown(2, 80, 80);
  PointerCapture first = capture(*button, 1, "first");
  PointerCapture second = capture(*holder, 2, "second");
  heard.clear();
  stage->cancelFingers();
  // The later finger is cancelled first, and a finger's capture hears its loss before the stage
  // hears fingerUp at the last known point. No button touchEnd appears, so a cancelled press is
  // not taken for a tap.
  EXPECT_EQ(heard,
            (std::vector<std::string>{"second lost", "finger 2 fingerUp 80,80 cancelled",
                                      "first lost", "finger 1 fingerUp 20,20 primary cancelled"}));
  EXPECT_FALSE(stage->pointerPressed());
  EXPECT_TRUE(stage->fingers().empty());
}

TEST_F(Fingers, AnOwnerThatLeavesTheStageLosesItsFingerAndTheStageMayGoMidGesture) {
  auto holder = std::make_shared<Container>();
  stage->addChild(holder);
  stage->fingerDown(1, 20, 20);
  stage->fingerDown(2, 80, 80);
  PointerCapture second = capture(*holder, 2, "second");
  holder->removeFromParent();
  // Cleared after the removal, so the "second lost" expected below must come from the next move of
  // that finger, not from leaving the stage.
  heard.clear();
  stage->fingerMove(2, 70, 70);
  EXPECT_EQ(heard, (std::vector<std::string>{"second lost", "finger 2 fingerMove 70,70"}));
  // The stage goes with two fingers down and a capture held; the handle outlives it.
  PointerCapture first = capture(*button, 1, "first");
  // The fixture still holds the button, so the handle turns inactive because the stage is gone,
  // not its owner.
  stage.reset();
  EXPECT_FALSE(first.active());
}
