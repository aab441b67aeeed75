#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/access/Access.h"
#include "platform/access/FocusManager.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// A bare 400x400 stage and controls placed on it by their stage rectangles.
struct KeyFocus : ::testing::Test {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(400, 400);
  FocusManager& keys = stage->keyFocus();

  std::shared_ptr<Box> control(Container& parent, const std::string& name, Rect r) {
    auto b = Box::make(r.width, r.height, name.c_str());
    b->setPosition(r.x, r.y);
    b->access().role = AccessRole::PushButton;
    b->access().focusable = true;
    parent.addChild(b);
    return b;
  }
  std::shared_ptr<Box> control(const std::string& name, Rect r) { return control(*stage, name, r); }

  std::vector<std::string> order() const {
    std::vector<std::string> names;
    for (DisplayObject* o : keys.controls()) names.push_back(o->name());
    return names;
  }
  std::string focused() const { return keys.current() ? keys.current()->name() : "(none)"; }
  // The names the focus stops on over `n` presses of `key`.
  std::vector<std::string> walk(Key key, int n, KeyModifiers mods = {}) {
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      stage->keyDown(key, mods);
      seen.push_back(focused());
    }
    return seen;
  }
};

struct Placed {
  const char* name;
  Rect r;
};
struct OrderCase {
  const char* what;
  std::vector<Placed> controls;
  std::vector<std::string> order;
};

TEST_F(KeyFocus, ControlsComeInReadingOrderWhateverTheirOrderInTheTree) {
  const std::vector<OrderCase> cases = {
      {"one column, added bottom first",
       {{"c", {10, 300, 100, 40}}, {"a", {10, 10, 100, 40}}, {"b", {10, 150, 100, 40}}},
       {"a", "b", "c"}},
      {"one line, added right first",
       {{"right", {300, 10, 50, 40}}, {"left", {10, 10, 50, 40}}, {"mid", {150, 10, 50, 40}}},
       {"left", "mid", "right"}},
      {"a line whose controls are not quite level stays one line",
       {{"b", {150, 14, 50, 40}}, {"a", {10, 20, 50, 40}}, {"c", {300, 10, 50, 40}}},
       {"a", "b", "c"}},
      {"a grid: line by line, each from the left",
       {{"d", {200, 200, 80, 80}},
        {"b", {200, 100, 80, 80}},
        {"c", {100, 200, 80, 80}},
        {"a", {100, 100, 80, 80}}},
       {"a", "b", "c", "d"}},
      {"a tall control on the left, two short ones beside it",
       {{"tall", {10, 10, 80, 200}}, {"top", {100, 10, 80, 40}}, {"low", {100, 160, 80, 40}}},
       {"top", "tall", "low"}},
      {"a header bar above a list",
       {{"row2", {0, 160, 400, 60}},
        {"back", {10, 10, 60, 60}},
        {"row1", {0, 90, 400, 60}},
        {"done", {330, 10, 60, 60}}},
       {"back", "done", "row1", "row2"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    stage->removeChildren();
    for (const Placed& p : c.controls) control(p.name, p.r);
    EXPECT_EQ(order(), c.order);
  }
}

TEST_F(KeyFocus, OnlyControlsATapWouldReachCount) {
  control("shown", {10, 10, 50, 50});
  control("hidden", {100, 10, 50, 50})->setVisible(false);
  control("disabled", {200, 10, 50, 50})->access().enabled = false;
  control("offStage", {500, 10, 50, 50});
  control("covered", {10, 200, 50, 50});
  // A plain picture over "covered" takes its touches.
  auto cover = Box::make(80, 80, "cover");
  cover->setPosition(0, 190);
  stage->addChild(cover);
  // A list window: one row inside the clip, one beyond it.
  auto list = std::make_shared<Container>();
  list->setPosition(200, 100);
  list->setClipRect(Rect{0, 0, 100, 100});
  stage->addChild(list);
  control(*list, "rowIn", {0, 0, 100, 50});
  control(*list, "rowOut", {0, 120, 100, 50});
  // A part whose children are not touch targets of their own.
  auto face = std::make_shared<Container>();
  face->setChildrenTakeTouches(false);
  stage->addChild(face);
  control(*face, "inFace", {300, 300, 50, 50});
  // A decoration that is no control.
  stage->addChild(Box::make(30, 30, "plain"));
  // A hidden container hides its controls.
  auto gone = std::make_shared<Container>();
  gone->setVisible(false);
  stage->addChild(gone);
  control(*gone, "inHidden", {300, 200, 50, 50});

  EXPECT_EQ(order(), (std::vector<std::string>{"shown", "rowIn"}));
}

TEST_F(KeyFocus, TabGoesRoundAndShiftTabGoesBack) {
  control("a", {10, 10, 50, 50});
  control("b", {100, 10, 50, 50});
  control("c", {10, 100, 50, 50});
  EXPECT_EQ(walk(Key::Tab, 4), (std::vector<std::string>{"a", "b", "c", "a"}));
  EXPECT_EQ(walk(Key::Tab, 2, {.shift = true}), (std::vector<std::string>{"c", "b"}));

  // From nothing focused, Shift+Tab starts at the last control.
  auto fresh = std::make_shared<Stage>(400, 400);
  control(*fresh, "x", {10, 10, 50, 50});
  control(*fresh, "y", {10, 100, 50, 50});
  EXPECT_TRUE(fresh->keyDown(Key::Tab, {.shift = true}));
  EXPECT_EQ(fresh->keyFocus().current()->name(), "y");
}

TEST_F(KeyFocus, WithoutControlsTheKeysAreLeftToTheListeners) {
  std::vector<Key> heard;
  ListenerHandle screen = stage->addEventListener<KeyboardEvent>(
      KeyboardEvent::kKeyDown, [&](KeyboardEvent& e) { heard.push_back(e.key); });
  stage->keyDown(Key::Tab);
  stage->keyDown(Key::Enter);
  stage->keyDown(Key::Right);
  EXPECT_EQ(heard, (std::vector<Key>{Key::Tab, Key::Enter, Key::Right}));
  EXPECT_FALSE(keys.ringShown());
}

TEST_F(KeyFocus, TheTopModalLayerTakesTheFocusAndGivesItBackWhenItCloses) {
  control("screenButton", {10, 10, 50, 50});
  auto popup = std::make_shared<Container>();
  stage->addChild(popup);
  control(*popup, "ok", {200, 300, 80, 40});
  control(*popup, "cancel", {100, 300, 80, 40});

  stage->keyDown(Key::Tab);
  EXPECT_EQ(focused(), "screenButton");
  {
    ModalHandle open = stage->openModal(*popup, [](KeyboardEvent&) { return false; });
    EXPECT_EQ(order(), (std::vector<std::string>{"cancel", "ok"}));
    // The screen's control is out of the scope: the focus is nowhere until a Tab.
    EXPECT_EQ(focused(), "(none)");
    EXPECT_EQ(walk(Key::Tab, 3), (std::vector<std::string>{"cancel", "ok", "cancel"}));
  }
  EXPECT_EQ(order(), (std::vector<std::string>{"screenButton", "cancel", "ok"}));
}

// Records the touches a control hears, with where they came on the stage.
struct TouchLog {
  std::vector<std::string> lines;
  ListenerHandle begin, end;
  TouchLog(DisplayObject& obj, Stage& stage) {
    begin = obj.addEventListener<TouchEvent>(TouchEvent::kBegin, [this](TouchEvent& e) {
      lines.push_back("begin " + std::to_string(int(e.stage.x)) + "," +
                      std::to_string(int(e.stage.y)));
    });
    end = stage.addEventListener<TouchEvent>(TouchEvent::kEnd, [this](TouchEvent& e) {
      lines.push_back("end " + std::to_string(int(e.stage.x)) + "," +
                      std::to_string(int(e.stage.y)));
    });
  }
};

TEST_F(KeyFocus, EnterAndSpaceTapTheControlAtItsCentre) {
  auto button = control("button", {100, 40, 80, 40});
  control("other", {10, 200, 50, 50});
  TouchLog log(*button, *stage);

  // A finger's tap at the centre, then the keys.
  stage->pointerDown(140, 60);
  stage->pointerUp(140, 60);
  const std::vector<std::string> tap = log.lines;
  ASSERT_EQ(tap, (std::vector<std::string>{"begin 140,60", "end 140,60"}));

  for (Key key : {Key::Enter, Key::Space}) {
    log.lines.clear();
    stage->keyDown(Key::Tab);  // shows the ring where the touch left the focus, or moves on
    while (focused() != "button") stage->keyDown(Key::Tab);
    EXPECT_TRUE(stage->keyDown(key));
    EXPECT_EQ(log.lines, tap);
    // The tap of a key leaves the ring shown.
    EXPECT_TRUE(keys.ringShown());
  }
}

TEST_F(KeyFocus, EnterWithoutTheRingIsLeftToTheScreen) {
  auto button = control("button", {100, 40, 80, 40});
  TouchLog log(*button, *stage);
  int enters = 0;
  ListenerHandle screen = stage->addEventListener<KeyboardEvent>(
      KeyboardEvent::kKeyDown, [&](KeyboardEvent& e) { enters += e.key == Key::Enter; });
  stage->keyDown(Key::Enter);
  EXPECT_EQ(enters, 1);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(KeyFocus, ATouchHidesTheRingAndTheNextKeyShowsItWhereItWas) {
  control("a", {10, 10, 50, 50});
  control("b", {100, 10, 50, 50});
  int told = 0;
  ListenerHandle changes =
      stage->addEventListener<Event>(FocusManager::kFocusRingChange, [&](Event&) { ++told; });
  stage->keyDown(Key::Tab);
  stage->keyDown(Key::Tab);
  ASSERT_EQ(focused(), "b");
  EXPECT_TRUE(keys.ringShown());
  const int beforeTouch = told;

  stage->pointerDown(300, 300);
  stage->pointerUp(300, 300);
  EXPECT_FALSE(keys.ringShown());
  EXPECT_EQ(told, beforeTouch + 1);

  stage->keyDown(Key::Tab);
  EXPECT_TRUE(keys.ringShown());
  EXPECT_EQ(focused(), "b");
}

TEST_F(KeyFocus, ArrowsMoveToTheNearestControlThatWay) {
  // A 3x3 grid of cells, named by line and column.
  for (int line = 0; line < 3; ++line)
    for (int col = 0; col < 3; ++col)
      control(std::string(1, char('a' + line)) + std::to_string(col),
              {10.0 + col * 100, 10.0 + line * 100, 80, 80});
  stage->keyDown(Key::Tab);
  ASSERT_EQ(focused(), "a0");
  struct Step {
    Key key;
    const char* to;
  };
  const std::vector<Step> steps = {
      {Key::Right, "a1"}, {Key::Down, "b1"}, {Key::Down, "c1"},  {Key::Down, "c1"},
      {Key::Left, "c0"},  {Key::Up, "b0"},   {Key::Right, "b1"}, {Key::Right, "b2"},
      {Key::Right, "b2"}, {Key::Up, "a2"},
  };
  for (const Step& s : steps) {
    stage->keyDown(s.key);
    EXPECT_EQ(focused(), s.to);
  }
}

TEST_F(KeyFocus, AnArrowPastAListsWindowScrollsTheNextRowIn) {
  auto list = std::make_shared<Container>();
  list->setPosition(0, 100);
  list->setClipRect(Rect{0, 0, 400, 100});
  auto content = std::make_shared<Container>();
  list->addChild(content);
  stage->addChild(list);
  for (int i = 0; i < 4; ++i) control(*content, "row" + std::to_string(i), {0, i * 50.0, 400, 50});
  list->access().reveal = [&](DisplayObject& row) {
    const Rect r = row.getBounds(list.get());
    if (r.y + r.height > 100) content->setY(content->y() - (r.y + r.height - 100));
    row.setVisible(true);
  };
  // The rows beyond the window are hidden, as a list hides the rows it does not draw.
  content->getChildAt(2)->setVisible(false);
  content->getChildAt(3)->setVisible(false);

  EXPECT_EQ(order(), (std::vector<std::string>{"row0", "row1"}));
  stage->keyDown(Key::Tab);
  stage->keyDown(Key::Down);
  EXPECT_EQ(focused(), "row1");
  EXPECT_EQ(content->y(), 0);
  stage->keyDown(Key::Down);
  EXPECT_EQ(focused(), "row2");
  EXPECT_EQ(content->y(), -50);
  EXPECT_EQ(order(), (std::vector<std::string>{"row1", "row2"}));
}

TEST_F(KeyFocus, TheFocusedControlHearsItsKeysFirst) {
  auto layer = control("layer", {100, 100, 80, 80});
  std::vector<Key> own;
  layer->access().keys = [&](const KeyboardEvent& e) {
    if (e.key != Key::Right && e.key != Key::Plus) return false;
    own.push_back(e.key);
    return true;
  };
  control("next", {300, 100, 50, 50});
  stage->keyDown(Key::Tab);
  stage->keyDown(Key::Right);
  stage->keyDown(Key::Plus);
  EXPECT_EQ(own, (std::vector<Key>{Key::Right, Key::Plus}));
  EXPECT_EQ(focused(), "layer");
  // A key it leaves goes on to the navigation.
  stage->keyDown(Key::Tab);
  EXPECT_EQ(focused(), "next");
}

// A text field that takes the input focus and types the keys the stage hands it.
class Field : public Box {
 public:
  Field() : Box(100, 30) {}
  bool acceptsFocus() const override { return visible(); }
  void handleKeyDown(const KeyboardEvent& e) override { keys.push_back(e.key); }
  std::vector<Key> keys;
};

TEST_F(KeyFocus, AFocusedFieldsOwnChainHasTheKeysFirst) {
  auto first = std::make_shared<Field>();
  first->setName("first");
  first->setPosition(10, 10);
  auto second = std::make_shared<Field>();
  second->setName("second");
  second->setPosition(10, 60);
  stage->addChild(first);
  stage->addChild(second);
  control("button", {10, 200, 80, 40});

  // Tab reaches a field and gives it the input focus.
  stage->keyDown(Key::Tab);
  EXPECT_EQ(stage->focus(), first.get());
  // The field's keys are its own: the arrows edit, Space types.
  stage->keyDown(Key::Right);
  stage->keyDown(Key::Space);
  EXPECT_EQ(first->keys, (std::vector<Key>{Key::Right, Key::Space}));
  EXPECT_EQ(focused(), "first");

  // A chain that takes Tab keeps it.
  std::vector<Key> chain;
  ListenerHandle form =
      stage->addEventListener<KeyboardEvent>(KeyboardEvent::kKeyDown, [&](KeyboardEvent& e) {
        if (e.key != Key::Tab) return;
        chain.push_back(e.key);
        stage->setFocus(second.get());
        e.preventDefault();
      });
  stage->keyDown(Key::Tab);
  EXPECT_EQ(chain.size(), 1u);
  EXPECT_EQ(focused(), "second");

  // Without a chain, a Tab that nobody takes moves on from the field, and the field lets go.
  form.reset();
  stage->keyDown(Key::Tab);
  EXPECT_EQ(focused(), "button");
  EXPECT_EQ(stage->focus(), nullptr);
}

TEST(AccessName, AnIconControlIsNamedByItsDescription) {
  // A box with no words and no description has no name; a description names it.
  auto icon = Box::make(10, 10, "icon");
  EXPECT_EQ(accessName(*icon), "");
  icon->access().description = "Undo";
  EXPECT_EQ(accessName(*icon), "Undo");
}

}  // namespace
