/*
 * Checks the script commands for several fingers and the wheel, first as parsed text and then as
 * events arriving at a stage. The fixture owns a 200 by 200 host and listens on its stage; run()
 * parses a script and plays it on that host, and each event becomes one string in a shared list
 * that the tests compare. The host and the list live through a whole test, so a test that plays
 * several scripts clears the list between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"

using namespace platform;

namespace {

// Rounding to whole pixels lets positions computed with sines and cosines be compared as text:
// 59.9999999 becomes "60".
std::string at(Point p) {
  return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
}

// A host that records the fingers' events, the wheel and the virtual time of each.
struct FingerScript : ::testing::Test {
  HeadlessHost host{200, 200};
  std::vector<std::string> heard;
  // Declared after the host, so the handles are destroyed while the host still exists.
  std::vector<ListenerHandle> listeners;

  void SetUp() override {
    Stage& stage = host.stage();
    for (const char* type : {FingerEvent::kDown, FingerEvent::kMove, FingerEvent::kUp})
      listeners.push_back(stage.addEventListener<FingerEvent>(type, [this](FingerEvent& e) {
        heard.push_back(std::to_string(e.id) + " " + e.type() + " " + at(e.stage) +
                        (e.primary ? " primary" : ""));
      }));
    listeners.push_back(
        stage.addEventListener<WheelEvent>(WheelEvent::kWheel, [this](WheelEvent& e) {
          // std::to_string writes a floating-point delta with six decimals, so -2 is heard as
          // "-2.000000".
          heard.push_back("wheel " + at(e.stage) + " " + std::to_string(e.deltaY) +
                          (e.mods.ctrl ? " ctrl" : "") + (e.mods.shift ? " shift" : ""));
        }));
  }

  // A failed ASSERT leaves only this helper, not the test that called it. An empty optional from
  // Script::run means that every step succeeded.
  void run(const std::string& text) {
    const Script s = Script::parse(text);
    ASSERT_TRUE(s.ok()) << s.error()->message();
    EXPECT_EQ(s.run(host), std::nullopt);
  }
};

}  // namespace

// For touch the count leaves out the word after it, so "touch down 1 2" has 2 arguments. An
// unknown modifier is counted as one argument more, which is why "wheel 1 2 3 alt" has 4.
TEST(ScriptParse, BadFingerAndWheelLinesStopWithTheirReason) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"touch", "line 1: touch takes down ID X Y, move ID X Y or up ID"},
      {"touch press 1 2 3", "line 1: touch takes down ID X Y, move ID X Y or up ID"},
      {"touch down 1 2", "line 1: touch takes down ID X Y (2 arguments given)"},
      {"touch move 1 2 3 4", "line 1: touch takes move ID X Y (4 arguments given)"},
      {"touch up", "line 1: touch takes up ID (0 arguments given)"},
      {"touch up 1.5", "line 1: a finger's ID is a whole number from 0 (\"1.5\" given)"},
      {"touch down -1 5 5", "line 1: a finger's ID is a whole number from 0 (\"-1\" given)"},
      {"touch down one 5 5", "line 1: \"one\" is not a number"},
      {"pinch 1 2 3 4", "line 1: pinch takes X Y R1 R2 MS (4 arguments given)"},
      {"pinch 1 2 3 4 -5", "line 1: a duration cannot be negative"},
      {"twist 1 2 3 4 5", "line 1: twist takes X Y R A1 A2 MS (5 arguments given)"},
      {"twist 1 2 3 4 5 1e9", "line 1: a duration cannot exceed 600000 ms"},
      {"wheel 1 2", "line 1: wheel takes X Y DY [ctrl] [shift] (2 arguments given)"},
      {"wheel 1 2 3 alt", "line 1: wheel takes X Y DY [ctrl] [shift] (4 arguments given)"},
  };
  for (const Case& c : cases) {
    const Script s = Script::parse(c.line);
    ASSERT_FALSE(s.ok()) << c.line;
    EXPECT_EQ(s.error()->message(), c.message) << c.line;
  }
  const Script good = Script::parse(
      "TOUCH DOWN 3 10 20\ntouch move 3 -5 250\ntouch up 3\npinch 100 100 20 60 100\n"
      "twist 100 100 40 0 90 50\nwheel 5 6 -2 shift ctrl\n");
  ASSERT_TRUE(good.ok()) << good.error()->message();
  ASSERT_EQ(good.steps().size(), 6u);
  // Arguments keep the order of the line: for touch move they are ID, X, Y, so index 2 is Y; for
  // twist the duration comes last, at index 5.
  EXPECT_EQ(good.steps()[1].args[2], 250);
  EXPECT_EQ(good.steps()[4].args[5], 50);
  EXPECT_TRUE(good.steps()[5].mods.ctrl && good.steps()[5].mods.shift);
}

TEST_F(FingerScript, TouchStepsDriveFingersByIdAndTheFirstIsThePointer) {
  // Finger 4 stays primary until it lifts, and finger 7 does not take over afterwards. The move to
  // y = 250 lies below the stage and is still reported.
  run("touch down 4 10 10\ntouch down 7 50 50\ntouch move 7 60 250\ntouch up 4\ntouch up 7\n");
  EXPECT_EQ(heard, (std::vector<std::string>{"4 fingerDown 10,10 primary", "7 fingerDown 50,50",
                                             "7 fingerMove 60,250", "4 fingerUp 10,10 primary",
                                             "7 fingerUp 60,250"}));
  EXPECT_FALSE(host.stage().pointerPressed());
  EXPECT_TRUE(host.stage().fingers().empty());
  // Each step is an input step: one frame each.
  EXPECT_NEAR(host.now(), 5 * 1000.0 / 60, 1e-6);
}

TEST_F(FingerScript, PinchAndTwistMoveTwoFingersOncePerFrameToTheirEnds) {
  run("pinch 100 100 20 60 100\n");
  // Down at radius 20, six frames of moves, radius 60 at the end, both lifted there.
  ASSERT_GE(heard.size(), 4u);
  // The two fingers use the IDs -1 and -2, which a touch line cannot name, as its IDs start at 0.
  // They start at 100 - 20 = 80 and 100 + 20 = 120 and end at 100 - 60 = 40 and 100 + 60 = 160.
  EXPECT_EQ(heard[0], "-1 fingerDown 80,100 primary");
  EXPECT_EQ(heard[1], "-2 fingerDown 120,100");
  EXPECT_EQ(heard[heard.size() - 2], "-1 fingerUp 40,100 primary");
  EXPECT_EQ(heard.back(), "-2 fingerUp 160,100");
  // Only one finger's moves are counted: 100 ms at 60 frames a second are six frames, with one
  // move in each.
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                          [](const std::string& s) { return s.starts_with("-2 fingerMove"); }),
            6);
  heard.clear();
  run("twist 100 100 40 0 90 50\n");
  // The second finger stands at the given angle and the first opposite. With y pointing down, 90
  // degrees is below the centre, so the second ends at 100 + 40 = 140 and the first at 100 - 40 =
  // 60.
  EXPECT_EQ(heard[0], "-1 fingerDown 60,100 primary");
  EXPECT_EQ(heard[1], "-2 fingerDown 140,100");
  EXPECT_EQ(heard[heard.size() - 2], "-1 fingerUp 100,60 primary");
  EXPECT_EQ(heard.back(), "-2 fingerUp 100,140");
  heard.clear();
  run("wheel 5 6 -2 ctrl\n");
  EXPECT_EQ(heard, (std::vector<std::string>{"wheel 5,6 -2.000000 ctrl"}));
}
