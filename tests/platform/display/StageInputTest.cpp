#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/time/FrameClock.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// Turns a missing object into text, so a failed lookup appears as a mismatch in the comparison and
// not as a null dereference.
std::string nameOf(DisplayObject* o) {
  return o ? o->name() : "null";
}

// A field that takes focus and records what the stage hands it.
class FakeField : public Box {
 public:
  // The size matters to the focus test, whose presses are chosen to land inside or outside a 50 x
  // 20 field.
  FakeField() : Box(50, 20) {}
  // Ties focus to visibility, which is what the hidden field test relies on.
  bool acceptsFocus() const override { return visible(); }
  void focusChanged(bool f) override { focused = f; }
  void handleKeyDown(const KeyboardEvent& e) override { keys.push_back(e.key); }
  void handleTextInput(const std::string& t) override { text += t; }
  // Holds the last state the stage reported, so it can be checked against the stage's own focus().
  bool focused = false;
  std::vector<Key> keys;
  std::string text;
};

}  // namespace

TEST(HitTest, ThroughScaleAndRotation) {
  auto stage = std::make_shared<Stage>(400, 400);
  auto holder = std::make_shared<Container>();
  holder->setName("holder");
  stage->addChild(holder);
  holder->setPosition(200, 200);
  holder->setScale(2);
  auto bar = Box::make(50, 10, "bar");  // 100 x 20 on the stage before turning
  holder->addChild(bar);
  // A quarter turn with scale 2 takes a bar point (x, y) to (200 - 2y, 200 + 2x), so the bar
  // covers x from 180 to 200 and y from 200 to 300. The probe (190, 250) is the bar's own (25, 5),
  // and (181, 201) is its (0.5, 9.5).
  holder->setRotation(90);  // the bar now hangs down from (200, 200), 20 wide, 100 long

  struct Case {
    double x, y;
    const char* hit;
  } cases[] = {
      {190, 250, "bar"},    // inside the turned bar
      {181, 201, "bar"},    // near its corner
      {210, 250, "Stage"},  // right of it: where the unturned bar would be
      {250, 205, "Stage"},  // the unturned bar's place
      {190, 299, "bar"},    // its far end
      {190, 301, "Stage"},  // past it
  };
  // The stage is the answer where nothing else is hit, so it needs a name the cases can expect.
  stage->setName("Stage");
  for (const Case& c : cases)
    EXPECT_EQ(nameOf(stage->objectUnderPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST(HitTest, FlagsOpacityVisibilityAndClip) {
  auto stage = std::make_shared<Stage>(100, 100);
  stage->setName("Stage");
  auto below = Box::make(100, 100, "below");
  auto group = std::make_shared<Container>();
  group->setName("group");
  auto top = Box::make(100, 100, "top");
  stage->addChild(below);
  stage->addChild(group);
  group->addChild(top);

  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "top");
  top->setAlpha(0);  // transparent objects still take touches
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "top");
  group->setChildrenTakeTouches(false);  // the group stands for its children
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "group");
  group->setTakesTouches(false);  // neither: the touch passes through to what lies below
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "below");
  // Both group flags go back on, so that the next check depends on the leaf's flag alone. The
  // touch then reaches the box below: the group does not take it in place of a child that refused.
  group->setTakesTouches(true);
  group->setChildrenTakeTouches(true);
  top->setTakesTouches(false);  // a leaf that takes no touches lets them through
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "below");
  top->setTakesTouches(true);
  group->setTakesTouches(false);  // a container's own flag does not stop its children
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "top");
  top->setVisible(false);
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "below");
  top->setVisible(true);
  // The group is at the origin, so the clip covers stage points from 0 to 10. At (50, 50) its
  // child is cut away and cannot be hit, although its own area reaches there.
  group->setClipRect(Rect{0, 0, 10, 10});
  EXPECT_EQ(nameOf(stage->objectUnderPoint(5, 5)), "top");
  EXPECT_EQ(nameOf(stage->objectUnderPoint(50, 50)), "below");
  // With the lower box hidden too, nothing is left at this point except the stage.
  below->setVisible(false);
  EXPECT_EQ(nameOf(stage->objectUnderPoint(50, 50)), "Stage");
}

TEST(TouchDispatch, TargetFirstThenAncestorsThenStage) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto button = std::make_shared<Container>();
  auto face = Box::make(40, 40, "face");
  button->addChild(face);
  stage->addChild(button);
  button->setPosition(10, 10);
  std::vector<std::string> order;
  button->addEventListener(TouchEvent::kBegin, [&](Event&) { order.push_back("button"); });
  // The local point is measured in the face's own space: the button's offset of 10 is taken off,
  // so (15, 16) becomes (5, 6).
  face->on<TouchEvent>(TouchEvent::kBegin, [&](TouchEvent& e) {
    order.push_back("face");
    EXPECT_DOUBLE_EQ(e.local.x, 5);
    EXPECT_DOUBLE_EQ(e.local.y, 6);
  });
  stage->addEventListener(TouchEvent::kBegin, [&](Event& e) {
    order.push_back("stage");
    // While the event bubbles, its target remains the object that was hit, not the one now
    // listening.
    EXPECT_EQ(e.target(), face.get());
  });
  stage->pointerDown(15, 16);
  EXPECT_EQ(order, (std::vector<std::string>{"face", "button", "stage"}));
}

TEST(TouchDispatch, StageHearsMovesAndReleaseEverywhereUntilRelease) {
  auto stage = std::make_shared<Stage>(100, 100);
  stage->setName("Stage");
  auto pressed = Box::make(20, 20, "pressed");
  stage->addChild(pressed);
  std::vector<std::string> log;
  stage->on<TouchEvent>(TouchEvent::kMove, [&](TouchEvent& e) {
    // The cast needs the target to be a DisplayObject, which holds here: it is either the pressed
    // box or the stage.
    log.push_back("move " + nameOf(static_cast<DisplayObject*>(e.target())));
  });
  stage->on<TouchEvent>(TouchEvent::kEnd, [&](TouchEvent& e) {
    log.push_back("end " + std::to_string(static_cast<int>(e.stageX())));
  });

  stage->pointerMove(5, 5);  // no press: not a touch
  EXPECT_TRUE(log.empty());
  stage->pointerDown(5, 5);
  stage->pointerMove(6, 6);
  // From here on the moves of this press are targeted at the stage, so the log changes from "move
  // pressed" to "move Stage".
  pressed->removeFromParent();  // the pressed object leaves the display list
  stage->pointerMove(7, 7);
  stage->pointerMove(500, 500);  // outside the view
  stage->pointerUp(90, 90);
  stage->pointerMove(8, 8);  // after the release: hover again
  // Four entries for seven pointer calls: the press has no listener here, and the moves before it
  // and after the release are not touches.
  EXPECT_EQ(log, (std::vector<std::string>{"move pressed", "move Stage", "move Stage", "end 90"}));
  EXPECT_FALSE(stage->pointerPressed());
}

TEST(TouchDispatch, DragWithinRectangleKeepsOffsetAndClamps) {
  auto stage = std::make_shared<Stage>(300, 300);
  auto parent = std::make_shared<Container>();
  parent->setPosition(100, 0);
  stage->addChild(parent);
  auto knob = Box::make(20, 20, "knob");
  parent->addChild(knob);
  knob->setPosition(10, 50);
  const ListenerId grab = knob->addEventListener(TouchEvent::kBegin, [&](Event&) {
    // The limits are in the parent's coordinates: x may run from 0 to 100 and y is fixed at 50.
    knob->startDrag(Rect{0, 50, 100, 0});
  });

  stage->pointerDown(115, 55);  // 5 px into the knob
  stage->pointerMove(145, 90);  // y is held by the rectangle's zero height
  // Stage x 145 less the parent's 100 and the grab offset 5 gives 40. The later moves give 295 and
  // -105, which are clamped to 100 and 0.
  EXPECT_DOUBLE_EQ(knob->x(), 40);
  EXPECT_DOUBLE_EQ(knob->y(), 50);
  stage->pointerMove(400, 55);  // past the right end
  EXPECT_DOUBLE_EQ(knob->x(), 100);
  stage->pointerMove(0, 55);  // past the left end
  EXPECT_DOUBLE_EQ(knob->x(), 0);
  stage->pointerUp(160, 55);  // the drag ends only when its owner stops it
  // The release point moves the knob as well: 160 - 100 - 5 = 55.
  EXPECT_DOUBLE_EQ(knob->x(), 55);
  knob->stopDrag();
  // Without this the next press, which lands on the knob again, would start a new drag and the
  // last check would say nothing about stopDrag().
  knob->removeEventListener(grab);
  stage->pointerDown(160, 55);
  stage->pointerMove(170, 55);
  EXPECT_DOUBLE_EQ(knob->x(), 55);
}

TEST(TouchDispatch, SwipesOnlyInGestureMode) {
  auto stage = std::make_shared<Stage>(640, 960);
  auto screen = Box::make(640, 960, "screen");
  stage->addChild(screen);
  std::vector<std::pair<int, int>> swipes;
  stage->on<SwipeEvent>(SwipeEvent::kSwipe, [&](SwipeEvent& e) {
    EXPECT_EQ(e.target(), screen.get());
    swipes.emplace_back(e.offsetX, e.offsetY);
  });
  // Moves the clock on by ms in two halves between press and release, with one move at the
  // midpoint, so both the distance and the duration of the gesture are set by the caller.
  auto swipe = [&](double x1, double y1, double x2, double y2, double ms) {
    stage->pointerDown(x1, y1);
    stage->advanceFrame(stage->clock().now() + ms / 2);
    stage->pointerMove((x1 + x2) / 2, (y1 + y2) / 2);
    stage->advanceFrame(stage->clock().now() + ms / 2);
    stage->pointerUp(x2, y2);
  };
  swipe(500, 400, 100, 420, 200);  // gesture mode is off: nothing
  EXPECT_TRUE(swipes.empty());

  stage->setInputMode(InputMode::Gesture);
  swipe(500, 400, 100, 420, 200);   // left
  swipe(100, 400, 500, 380, 200);   // right
  swipe(300, 800, 310, 200, 200);   // up
  swipe(300, 200, 290, 800, 200);   // down
  swipe(300, 400, 320, 410, 200);   // too short
  swipe(500, 400, 100, 400, 3000);  // too slow
  // The larger of the two distances decides the axis and its sign the direction. The first swipe
  // moves by (-400, 20) and gives (-1, 0), the third by (10, -600) and gives (0, -1). The short
  // and the slow one add nothing.
  EXPECT_EQ(swipes, (std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}));
}

// A desktop loop that slept through an idle spell handles the press before the tick that
// brings its clock up to date: the press and the release carry their own times, and the
// 800 ms rule measures between those, not from the last tick before the idle spell.
TEST(TouchDispatch, APressCarriesTheTimeOfItsEvent) {
  auto stage = std::make_shared<Stage>(640, 960);
  stage->addChild(Box::make(640, 960, "screen"));
  stage->setInputMode(InputMode::Gesture);
  int swipes = 0;
  stage->on<SwipeEvent>(SwipeEvent::kSwipe, [&](SwipeEvent&) { ++swipes; });
  stage->advanceFrame(100);  // the last tick before four idle seconds

  stage->pointerDown(500, 400, 4100.0);
  EXPECT_DOUBLE_EQ(stage->pressTime(), 4100);
  stage->advanceFrame(4117);  // the ticks start again once the press is in
  stage->pointerMove(300, 400);
  stage->advanceFrame(4300);
  stage->pointerUp(100, 400, 4290.0);
  EXPECT_EQ(swipes, 1);

  // A release made long after its press is still no swipe, whatever the clock says.
  stage->pointerDown(500, 400, 5000.0);
  stage->pointerUp(100, 400, 5900.0);
  EXPECT_EQ(swipes, 1);

  // Without a time the clock's now() counts (the headless back end's exact virtual time).
  stage->pointerDown(500, 400);
  EXPECT_DOUBLE_EQ(stage->pressTime(), stage->clock().now());
  stage->pointerUp(100, 400);
  EXPECT_EQ(swipes, 2);
}

TEST(Focus, FollowsTouchesOnInputFields) {
  auto stage = std::make_shared<Stage>(200, 200);
  auto a = std::make_shared<FakeField>();
  auto b = std::make_shared<FakeField>();
  b->setY(100);
  stage->addChild(a);
  stage->addChild(b);
  std::vector<std::string> log;
  // The listeners copy the pointer f, because the loop variable is gone by the time they run. The
  // log and the fields are captured by reference and outlive the presses.
  for (auto* f : {a.get(), b.get()}) {
    f->addEventListener(FocusEvent::kFocusIn,
                        [&, f](Event&) { log.push_back(f == a.get() ? "a in" : "b in"); });
    f->addEventListener(FocusEvent::kFocusOut,
                        [&, f](Event&) { log.push_back(f == a.get() ? "a out" : "b out"); });
  }
  stage->pointerDown(10, 10);
  stage->pointerUp(10, 10);
  EXPECT_EQ(stage->focus(), a.get());
  EXPECT_TRUE(a->focused);
  stage->pointerDown(10, 110);
  stage->pointerUp(10, 110);
  EXPECT_EQ(stage->focus(), b.get());
  EXPECT_FALSE(a->focused);
  // Past the fields' width of 50 and between their rows. There is no release here: the press alone
  // takes the focus away.
  stage->pointerDown(150, 60);  // outside every field
  EXPECT_EQ(stage->focus(), nullptr);
  // The old field loses focus before the new one gains it.
  EXPECT_EQ(log, (std::vector<std::string>{"a in", "a out", "b in", "b out"}));
}

TEST(Keys, GoToTheFocusedFieldUnlessCancelled) {
  auto stage = std::make_shared<Stage>(200, 200);
  auto field = std::make_shared<FakeField>();
  stage->addChild(field);
  stage->setFocus(field.get());
  int stageHeard = 0;
  stage->on<KeyboardEvent>(KeyboardEvent::kKeyDown, [&](KeyboardEvent& e) {
    ++stageHeard;
    if (e.key == Key::Tab) e.preventDefault();  // the app takes Tab for itself
  });
  // The result tells whether the key's default action was left to happen: true here, false for the
  // Tab that the listener cancels.
  EXPECT_TRUE(stage->keyDown(Key::Backspace));
  EXPECT_FALSE(stage->keyDown(Key::Tab));
  stage->textInput("é");
  // Tab is missing because the listeners run before the field is handed the key, and one of them
  // cancelled it.
  EXPECT_EQ(field->keys, (std::vector<Key>{Key::Backspace}));
  EXPECT_EQ(field->text, "é");
  // The cancelled Tab is counted too, while typed text is not a key event.
  EXPECT_EQ(stageHeard, 2);  // key events bubble from the field to the stage

  stage->setFocus(nullptr);
  stage->textInput("lost");  // nobody has focus: typed text goes nowhere
  EXPECT_EQ(field->text, "é");
  bool backCancelled = false;
  // Added beside the first listener, which is still active but cancels nothing except Tab.
  stage->on<KeyboardEvent>(KeyboardEvent::kKeyDown, [&](KeyboardEvent& e) {
    if (e.key == Key::Back) {
      e.preventDefault();
      backCancelled = true;
    }
  });
  // Without a focused field the key still reaches the stage's listeners, so the app can claim it.
  EXPECT_FALSE(stage->keyDown(Key::Back));
  EXPECT_TRUE(backCancelled);
}

TEST(Keys, HiddenFieldCannotTakeFocus) {
  auto stage = std::make_shared<Stage>(200, 200);
  auto field = std::make_shared<FakeField>();
  stage->addChild(field);
  field->setVisible(false);
  // The field is already hidden, so acceptsFocus() answers false and the request leaves the focus
  // empty.
  stage->setFocus(field.get());
  EXPECT_EQ(stage->focus(), nullptr);
}

TEST(ExitRequest, IsCancelable) {
  auto stage = std::make_shared<Stage>(10, 10);
  EXPECT_TRUE(stage->requestExit());
  const ListenerId id =
      stage->addEventListener(events::kExiting, [](Event& e) { e.preventDefault(); });
  EXPECT_FALSE(stage->requestExit());
  // Once the listener is gone, the same request succeeds again: a cancelled exit leaves no lasting
  // refusal.
  stage->removeEventListener(id);
  EXPECT_TRUE(stage->requestExit());
}

TEST(Wheel, GoesToTheObjectUnderThePointerAndBubbles) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto list = std::make_shared<Container>();
  auto row = Box::make(100, 20, "row");
  list->addChild(row);
  stage->addChild(list);
  double got = 0;
  // Listens on the parent, not on the row that is hit, so the value can only arrive by bubbling.
  list->on<WheelEvent>(WheelEvent::kWheel, [&](WheelEvent& e) {
    EXPECT_EQ(e.target(), row.get());
    got = e.deltaY;
  });
  // The point (10, 10) lies in the 100 x 20 row. The vertical step must arrive with its sign and
  // size unchanged.
  stage->wheel(10, 10, 0, -2);
  EXPECT_EQ(got, -2);
  EXPECT_FALSE(stage->pointerPressed());  // a wheel step is no press
}
