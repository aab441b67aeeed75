/*
 * Sends simulated pointer input through a stage and checks how a press ends: with one tap, or with
 * none when it is cancelled, abandoned or turned into a scroll. The parameterised tests run the
 * same steps on different targets. SetUp builds the target, attaches listeners that log its
 * events, and picks a touch point that the test bodies reuse. The log is shared by all presses
 * within a test, so it has to be cleared before a new sequence is compared. The last test drives a
 * PressMachine directly and compares the order of its hook calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mobile/ui/PressMachine.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/ListItem.h"
#include "app/objects/ListItemOwner.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

using namespace kelmora;

namespace {

std::shared_ptr<platform::Picture> solid(int w, int h, uint32_t argb) {
  return std::make_shared<platform::Picture>(platform::PixelBuffer::create(w, h, true, argb));
}

// The items sheet as a thumbnail row sees it: no thumbnails, a cache on the stage's clock.
struct FakeSheet : ListItemOwner {
  // The cache takes its clock from the constructor's argument, so it needs a stage that already
  // exists and outlives this sheet.
  explicit FakeSheet(platform::Stage& s) : stage(s), cache(s.clock(), 240, 1 << 20) {}
  std::filesystem::path thumbnailFile(const std::string&) const override { return {}; }
  kelmora::ThumbnailCache& thumbnails() override { return cache; }
  // Only counts the calls; the drag test reads the count to see that a scroll reached the row's
  // owner.
  void deactivateItem() override { ++deactivations; }
  platform::Stage& stage;
  kelmora::ThumbnailCache cache;
  int deactivations = 0;
};

// The three users of the press machine: a button on the stage, a row of a list and a
// thumbnail row of a list.
enum class User { Button, ListRow, ThumbnailRow };

std::string userName(const ::testing::TestParamInfo<User>& info) {
  switch (info.param) {
    case User::Button:
      return "Button";
    case User::ListRow:
      return "ListRow";
    case User::ThumbnailRow:
      return "ThumbnailRow";
  }
  // Reached only by a value outside the enumerators, since the switch returns for all three.
  return "";
}

struct PressTest : ::testing::TestWithParam<User> {
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(800, 800);
  // Built from *stage, so it must stay declared after stage: members are initialised in
  // declaration order and destroyed in reverse.
  FakeSheet sheet{*stage};
  std::shared_ptr<UIList> list = std::make_shared<UIList>(600, 600, 0);
  std::shared_ptr<UIButton> target;
  std::vector<std::string> events;
  platform::Point centre;
  double now = 0;

  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }

  void SetUp() override {
    switch (GetParam()) {
      case User::Button:
        target = std::make_shared<UIButton>(solid(200, 60, 0xFF336699), solid(200, 60, 0xFF6699CC));
        target->setPosition(100, 100);
        stage->addChild(target);
        break;
      case User::ListRow: {
        auto row =
            std::make_shared<UIListItem>(solid(300, 80, 0xFF336699), solid(300, 80, 0xFF6699CC));
        stage->addChild(list);
        list->addItem(row);
        target = row;
        break;
      }
      case User::ThumbnailRow: {
        ItemRecord coat;
        coat.id = "7";
        coat.name = "Coat";
        auto row = std::make_shared<ListItem>(coat, sheet);
        stage->addChild(list);
        list->addItem(row);
        target = row;
        break;
      }
    }
    // Both event types go into one log, so a test can compare their order as well as their number.
    for (const char* t : {TapEvent::PRESS, TapEvent::TAP})
      target->on<TapEvent>(t, [this](TapEvent& e) { events.push_back(e.type()); });
    const platform::Rect b = target->getBounds(stage.get());
    // Middle of the width but only 20 pixels below the top edge. The button at (100, 100), 200
    // wide, gives (200, 120).
    centre = {b.x + b.width / 2, b.y + 20};
    // The presses are aimed at this point, so something else lying on top would make the tests
    // meaningless. A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(stage->objectUnderPoint(centre.x, centre.y), target.get());
  }

  void press() { stage->pointerDown(centre.x, centre.y); }
  void frame() {
    now += platform::FrameClock::kFrameMs;
    stage->advanceFrame(now);
  }
  // A row is taken out through its list, which holds it, while the button is a direct child of the
  // stage.
  void removeTarget() {
    if (GetParam() == User::Button)
      stage->removeChild(target.get());
    else
      list->removeItems(std::vector<platform::DisplayObjectPtr>{target});
  }
  int taps() const { return static_cast<int>(std::count(events.begin(), events.end(), "Tap")); }
};

}  // namespace

TEST_P(PressTest, PressAndReleaseOnTheTargetIsOneTap) {
  press();
  EXPECT_EQ(events, std::vector<std::string>{"Press"});
  EXPECT_TRUE(target->pressed());
  EXPECT_EQ(target->status, UIButton::DOWN);
  stage->pointerUp(centre.x, centre.y);
  EXPECT_EQ(events, (std::vector<std::string>{"Press", "Tap"}));
  EXPECT_FALSE(target->pressed());
  EXPECT_FALSE(stage->pointerCaptured());
}

// The app's buttons test neither time, distance nor position: the next release anywhere
// ends the press as a tap (a list row here moves less than the list's drag threshold).
TEST_P(PressTest, AReleaseAwayFromTheTargetStillTaps) {
  press();
  for (int i = 0; i < 10; ++i) frame();
  stage->pointerMove(centre.x + 15, centre.y + 15);
  // x = 790 lies beyond both the button and the 600-wide list. y stays where the move left it, so
  // the release adds no vertical travel that a list could take for a drag.
  stage->pointerUp(790, centre.y + 15);
  EXPECT_EQ(taps(), 1);
  EXPECT_FALSE(target->pressed());
}

TEST_P(PressTest, APressEndedWithoutItsReleaseNeverTapsAndLeavesNoCapture) {
  struct Case {
    const char* what;
    std::function<void(PressTest&)> end;
  };
  // The last case takes the target off the stage.
  const Case cases[] = {
      {"the system cancels the press", [](PressTest& t) { t.stage->pointerCancel(); }},
      {"the owner deactivates it", [](PressTest& t) { t.target->deactivate(); }},
      {"the target leaves the stage",
       [](PressTest& t) {
         t.removeTarget();
         // A move to the unchanged point gives the stage an event after the removal, without any
         // distance that could count as a drag.
         t.stage->pointerMove(t.centre.x, t.centre.y);
       }},
  };
  // The cases share one fixture and run in order. The removal has to stay last because nothing
  // puts the target back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    press();
    ASSERT_TRUE(target->pressed());
    c.end(*this);
    EXPECT_FALSE(target->pressed());
    // Excludes only DOWN, so a case may leave the target in any other status.
    EXPECT_NE(target->status, UIButton::DOWN);
    // The finger's late release must add nothing to the log, as its press is already over.
    stage->pointerUp(centre.x, centre.y);
    EXPECT_EQ(events, std::vector<std::string>{"Press"});
    EXPECT_FALSE(stage->pointerCaptured());
    // The next press is an ordinary one again.
    if (target->stage()) {
      events.clear();
      press();
      stage->pointerUp(centre.x, centre.y);
      EXPECT_EQ(taps(), 1);
    }
  }
}

// A drag of the list that passes its threshold is a scroll: the row's press ends untapped.
using RowPressTest = PressTest;
// The alias gives this test a suite name of its own, so it can be instantiated for the two row
// users alone; a button has no list to scroll.
TEST_P(RowPressTest, ADragOfTheListEndsARowPressWithoutATap) {
  press();
  // Five moves of 10 pixels, one per frame, carry the finger 50 pixels up. The press must already
  // be over before the release below.
  for (int i = 1; i <= 5; ++i) {
    frame();
    stage->pointerMove(centre.x, centre.y - 10 * i);
  }
  EXPECT_TRUE(list->listMoving());
  EXPECT_FALSE(target->pressed());
  stage->pointerUp(centre.x, centre.y - 50);
  EXPECT_EQ(taps(), 0);
  EXPECT_EQ(target->status, UIButton::UP);
  if (GetParam() == User::ThumbnailRow) {
    EXPECT_GE(sheet.deactivations, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Users, PressTest,
                         ::testing::Values(User::Button, User::ListRow, User::ThumbnailRow),
                         userName);
INSTANTIATE_TEST_SUITE_P(Rows, RowPressTest, ::testing::Values(User::ListRow, User::ThumbnailRow),
                         userName);

// The machine on its own, on a bare shape: its hooks in order, and a touch it refuses.
TEST(PressMachineTest, HooksRunInOrderAndARefusedTouchDoesNothing) {
  auto stage = std::make_shared<platform::Stage>(200, 200);
  auto pad = platform::Shape::create();
  pad->graphics().beginFill(0x336699, 1);
  pad->graphics().drawRect(0, 0, 100, 100);
  pad->graphics().endFill();
  stage->addChild(pad);
  std::vector<std::string> heard;
  // The hooks capture these flags by reference, so changing one alters the machine's answer for
  // later touches without building a new machine.
  bool accept = true, tap = true;
  PressMachine m(*pad, {.accepts = [&] { return accept; },
                        .pressed = [&] { heard.push_back("pressed"); },
                        .isTap = [&] { return tap; },
                        .tapped = [&] { heard.push_back("tapped"); },
                        .cancelled = [&] { heard.push_back("cancelled"); }});
  stage->pointerDown(50, 50);
  EXPECT_TRUE(m.pressed());
  // Released outside the 100 x 100 pad, yet it is a tap because isTap says so.
  stage->pointerUp(150, 150);
  // With isTap false, a release on the pad itself ends in cancelled.
  tap = false;
  stage->pointerDown(50, 50);
  stage->pointerUp(50, 50);
  stage->pointerDown(50, 50);
  m.cancel();
  m.cancel();  // nothing to cancel any more
  stage->pointerUp(50, 50);
  stage->pointerDown(50, 50);
  // Unlike cancel(), drop() ends the press without calling a hook, and the release after it is
  // silent too.
  m.drop();
  stage->pointerUp(50, 50);
  accept = false;
  stage->pointerDown(50, 50);
  EXPECT_FALSE(m.pressed());
  stage->pointerUp(50, 50);
  // Five touches give seven entries: pressed and tapped, pressed and cancelled twice, a lone
  // pressed for the dropped one, and nothing for the refused one.
  EXPECT_EQ(heard, (std::vector<std::string>{"pressed", "tapped", "pressed", "cancelled", "pressed",
                                             "cancelled", "pressed"}));
}
