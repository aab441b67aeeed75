/*
 * Checks the child order of a display container in two ways. The first drives a real container and
 * a plain list of names through the same scripted steps, comparing order, places and parents after
 * each one, so an error shows at the step that caused it. The second puts rows with leaves on a
 * stage, empties the list in one call and compares what listeners and a pointer capture recorded
 * with an expected sequence. Steps change both sides of the model together, and the stage is
 * rebuilt for each listener case so that no records carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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

// A container of named boxes beside a plain list of the names that the same steps give.
// After every step the children, their places and their parents must agree with the list.
struct Model {
  std::shared_ptr<Container> box = std::make_shared<Container>();
  // Stays untouched by a clear of `box`, so an adopted child keeps its parent and its place here.
  std::shared_ptr<Container> other = std::make_shared<Container>();
  std::map<std::string, std::shared_ptr<Box>> objects;
  // The index is the child's place, 0 being the bottom; a name stands here at most once, because
  // the steps erase it before they insert it again.
  std::vector<std::string> names;

  // The first call for a name makes its box and later calls return the same one, so adding a name
  // again moves an existing object instead of adding a twin.
  std::shared_ptr<Box> obj(const std::string& n) {
    auto& o = objects[n];
    if (!o) o = Box::make(1, 1, n.c_str());
    return o;
  }
  int place(const std::string& n) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return static_cast<int>(i);
    // The same value the container is expected to give for an object that is not its child, so the
    // two can be compared directly.
    return -1;
  }
};

using Step = std::function<void(Model&)>;

Step addStep(std::string n) {
  return [n](Model& m) {
    m.box->addChild(m.obj(n));
    // Adding a child that is already here moves it to the top: a, b, c with a added again becomes
    // b, c, a.
    if (const int i = m.place(n); i >= 0) m.names.erase(m.names.begin() + i);
    m.names.push_back(n);
  };
}
Step addAtStep(std::string n, int at) {
  return [n, at](Model& m) {
    const bool here = m.place(n) >= 0;
    m.box->addChildAt(m.obj(n), at);
    if (here) {
      m.names.erase(m.names.begin() + m.place(n));
      // The place counts in the list without the moved child, so the erase must come before the
      // clamp. With c, b, a, putting b at 1 leaves c, a and then gives c, b, a again.
      const int to = std::clamp(at, 0, static_cast<int>(m.names.size()));
      m.names.insert(m.names.begin() + to, n);
    } else {
      // A place out of range goes to the nearest end: with four children 99 becomes 4, the top,
      // and -3 becomes 0.
      m.names.insert(m.names.begin() + std::clamp(at, 0, static_cast<int>(m.names.size())), n);
    }
  };
}
Step removeStep(std::string n) {
  return [n](Model& m) {
    // The result must say whether the child was here. The name "zz" was not added before, so its
    // box is made on the spot and the call must return false.
    EXPECT_EQ(m.box->removeChild(m.obj(n).get()), m.place(n) >= 0) << n;
    if (const int i = m.place(n); i >= 0) m.names.erase(m.names.begin() + i);
  };
}
Step removeAtStep(int i) {
  return [i](Model& m) {
    DisplayObjectPtr gone = m.box->removeChildAt(i);
    ASSERT_TRUE(gone);
    // The list is read before its entry is erased, and `i` must be a valid place since the index
    // is unchecked. From a, b, c, d, removing at 1 takes b, and then at 2 takes d.
    EXPECT_EQ(gone->name(), m.names[static_cast<size_t>(i)]);
    m.names.erase(m.names.begin() + i);
  };
}
Step setIndexStep(std::string n, int to) {
  return [n, to](Model& m) {
    ASSERT_TRUE(m.box->setChildIndex(m.obj(n).get(), to));
    // The name must be in the list, or the place of -1 would erase before its start.
    m.names.erase(m.names.begin() + m.place(n));
    // Clamped against the shortened list, so 99 means the last place. From a, b, c, d, e, moving a
    // to 3 gives b, c, d, a, e.
    m.names.insert(m.names.begin() + std::clamp(to, 0, static_cast<int>(m.names.size())), n);
  };
}
Step swapStep(std::string a, std::string b) {
  return [a, b](Model& m) {
    ASSERT_TRUE(m.box->swapChildren(m.obj(a).get(), m.obj(b).get()));
    // Both names must be present, as a place of -1 would turn into a huge index. Swapping a child
    // with itself must succeed and change nothing.
    std::swap(m.names[static_cast<size_t>(m.place(a))], m.names[static_cast<size_t>(m.place(b))]);
  };
}
Step swapAtStep(int i, int j) {
  return [i, j](Model& m) {
    ASSERT_TRUE(m.box->swapChildrenAt(i, j));
    std::swap(m.names[static_cast<size_t>(i)], m.names[static_cast<size_t>(j)]);
  };
}
// Adopted by another container: it leaves this one.
Step adoptStep(std::string n) {
  return [n](Model& m) {
    m.other->addChild(m.obj(n));
    if (const int i = m.place(n); i >= 0) m.names.erase(m.names.begin() + i);
  };
}
Step clearStep() {
  return [](Model& m) {
    m.box->removeChildren();
    // The boxes stay in `objects`, so a refill after the clear brings back the same objects and
    // would show a place left over from before.
    m.names.clear();
  };
}

struct OrderCase {
  const char* name;
  std::vector<Step> steps;
};

}  // namespace

TEST(ChildOrder, PlacesStayRightThroughMixedInsertsRemovalsAndReorders) {
  const std::vector<OrderCase> cases = {
      {"appends", {addStep("a"), addStep("b"), addStep("c"), addStep("d")}},
      {"inserts in front and in the middle",
       {addStep("a"), addStep("b"), addAtStep("c", 0), addAtStep("d", 2), addAtStep("e", 99),
        addAtStep("f", -3)}},
      {"removes from the middle, the top and the bottom",
       {addStep("a"), addStep("b"), addStep("c"), addStep("d"), addStep("e"), removeStep("c"),
        removeStep("e"), removeStep("a"), removeStep("zz")}},
      {"removes by place",
       {addStep("a"), addStep("b"), addStep("c"), addStep("d"), removeAtStep(1), removeAtStep(2)}},
      {"moves a child with setChildIndex both ways",
       {addStep("a"), addStep("b"), addStep("c"), addStep("d"), addStep("e"), setIndexStep("a", 3),
        setIndexStep("e", 0), setIndexStep("c", 99), setIndexStep("b", -1)}},
      {"re-adding a child moves it",
       {addStep("a"), addStep("b"), addStep("c"), addStep("a"), addAtStep("c", 0),
        addAtStep("b", 1)}},
      {"swaps by object and by place",
       {addStep("a"), addStep("b"), addStep("c"), addStep("d"), swapStep("a", "d"),
        swapAtStep(1, 2), swapStep("b", "b")}},
      {"a child adopted elsewhere leaves",
       {addStep("a"), addStep("b"), addStep("c"), adoptStep("b"), addStep("d"), adoptStep("a"),
        addStep("b")}},
      {"everything mixed, a clear and a refill",
       {addStep("a"), addStep("b"), addStep("c"), addAtStep("d", 1), swapStep("a", "c"),
        setIndexStep("d", 3), removeStep("b"), addAtStep("e", 0), swapAtStep(0, 2), clearStep(),
        addStep("c"), addAtStep("a", 0), addStep("f"), setIndexStep("f", 1), removeStep("a")}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      // Steps count from 0 in the failure text.
      SCOPED_TRACE("after step " + std::to_string(s));
      c.steps[s](m);
      std::vector<std::string> shown;
      for (const DisplayObjectPtr& k : m.box->children()) shown.push_back(k->name());
      ASSERT_EQ(shown, m.names);
      // Goes through all boxes named so far, including removed ones, which must report -1 and
      // another parent or none.
      for (const auto& [n, o] : m.objects) {
        EXPECT_EQ(m.box->getChildIndex(o.get()), m.place(n)) << n;
        if (m.place(n) >= 0) {
          EXPECT_EQ(o->parent(), m.box.get()) << n;
          EXPECT_EQ(m.box->getChildAt(m.place(n)), o) << n;
        } else {
          EXPECT_NE(o->parent(), m.box.get()) << n;
        }
        // Its place in another container is that container's, not a stale one from here.
        if (o->parent() == m.other.get()) {
          // Once b and then a are adopted, taking b back moves a from 1 to 0 in the other
          // container, and a's stored place must follow.
          const auto& kids = m.other->children();
          const auto at = std::find(kids.begin(), kids.end(), o) - kids.begin();
          EXPECT_EQ(m.other->getChildIndex(o.get()), at) << n;
        }
      }
    }
  }
}

TEST(ChildOrder, ChildrenNobodyElseHoldsGoWithTheClear) {
  auto box = std::make_shared<Container>();
  // Watches the box without owning it; when the inner block ends, the container holds the last
  // owning pointer, so the clear must destroy it.
  std::weak_ptr<Box> held;
  {
    auto b = Box::make(1, 1, "b");
    held = b;
    box->addChild(b);
    box->addChild(Box::make(1, 1, "c"));
  }
  auto kept = Box::make(1, 1, "kept");
  box->addChildAt(kept, 0);
  box->removeChildren();
  EXPECT_EQ(box->numChildren(), 0);
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_EQ(box->getChildIndex(kept.get()), -1);
}

namespace {

// A stage holding a list of rows; each row a container with a leaf.
struct RowsOnStage : ::testing::Test {
  using Listener = EventDispatcher::Listener;
  std::shared_ptr<Stage> stage;
  std::shared_ptr<Container> list;
  std::vector<std::shared_ptr<Container>> rows;
  std::vector<std::shared_ptr<Box>> leaves;
  std::vector<std::string> heard;

  void SetUp() override { build(); }

  // A fresh stage, list and rows, nothing heard yet.
  void build() {
    stage = std::make_shared<Stage>(100, 100);
    list = std::make_shared<Container>();
    rows.clear();
    leaves.clear();
    heard.clear();
    stage->addChild(list);
    for (int i = 0; i < 5; ++i) {
      auto row = std::make_shared<Container>();
      row->setName("row" + std::to_string(i));
      auto leaf = Box::make(20, 20, "");
      leaf->setName("leaf" + std::to_string(i));
      row->addChild(leaf);
      // Rows are stacked 20 apart with leaves 20 high, so row 2 starts at y 40 and a press at (5,
      // 45) lands on its leaf.
      row->setY(i * 20);
      list->addChild(row);
      rows.push_back(row);
      leaves.push_back(leaf);
    }
  }

  // Records who heard, the event type and the target's name, as in "list removed row4". The
  // listener keeps `this`, so the fixture must outlive it.
  Listener note(const std::string& who) {
    return [this, who](Event& e) {
      auto* target = dynamic_cast<DisplayObject*>(e.target());
      heard.push_back(who + " " + e.type() + " " + (target ? target->name() : "?"));
    };
  }
};

}  // namespace

TEST_F(RowsOnStage, ABatchClearLosesTheCaptureOfARemovedRow) {
  PointerCapture c;
  ListenerHandle down =
      leaves[2]->addEventListener<TouchEvent>(TouchEvent::kBegin, [&](TouchEvent&) {
        c = stage->capturePointer(
            *leaves[2], {.move = [&](const TouchEvent&) { heard.push_back("move"); },
                         .release = [&](const TouchEvent&) { heard.push_back("release"); },
                         .lost = [&] { heard.push_back("lost"); }});
      });
  stage->pointerDown(5, 45);
  ASSERT_TRUE(c.active());
  stage->pointerMove(6, 46);
  // The captured leaf is a grandchild of the list and goes with its row. The capture must end here
  // with "lost", so the later move and release add nothing to `heard`.
  list->removeChildren();
  stage->pointerMove(7, 47);
  stage->pointerUp(7, 47);
  EXPECT_EQ(heard, (std::vector<std::string>{"move", "lost"}));
  EXPECT_FALSE(c.active());
  EXPECT_FALSE(stage->pointerCaptured());
}

TEST_F(RowsOnStage, EveryListenerOfARemovalIsToldInTheOrderOfOneRemovalAfterAnother) {
  struct Case {
    const char* name;
    std::function<void(RowsOnStage&)> listen;
    std::vector<std::string> expected;
  };
  // Rows go from the top down, and a row is told before its leaf.
  const std::vector<Case> cases = {
      {"nobody listens", [](RowsOnStage&) {}, {}},
      {"one row hears its own removal",
       [](RowsOnStage& f) { f.rows[1]->addEventListener(events::kRemoved, f.note("row1")); },
       {"row1 removed row1"}},
      {"a leaf hears it leaves the stage",
       [](RowsOnStage& f) {
         f.leaves[3]->addEventListener(events::kRemovedFromStage, f.note("leaf3"));
       },
       {"leaf3 removedFromStage leaf3"}},
      {"the list hears every row leave, top first",
       [](RowsOnStage& f) { f.list->addEventListener(events::kRemoved, f.note("list")); },
       {"list removed row4", "list removed row3", "list removed row2", "list removed row1",
        "list removed row0"}},
      {"the stage's capture listener hears every object leave the stage",
       [](RowsOnStage& f) {
         f.stage->addEventListener(events::kRemovedFromStage, f.note("stage"), true);
       },
       {"stage removedFromStage row4", "stage removedFromStage leaf4",
        "stage removedFromStage row3", "stage removedFromStage leaf3",
        "stage removedFromStage row2", "stage removedFromStage leaf2",
        "stage removedFromStage row1", "stage removedFromStage leaf1",
        "stage removedFromStage row0", "stage removedFromStage leaf0"}},
      {"a row told of its removal makes a lower row listen, and that one is told too",
       [](RowsOnStage& f) {
         // Row 4 is already gone and row 0 still has its turn, so a listener added now must be
         // heard: listeners cannot be gathered once before the clear starts.
         f.rows[3]->addEventListener(events::kRemoved, [&f](Event& e) {
           f.note("row3")(e);
           f.leaves[0]->addEventListener(events::kRemovedFromStage, f.note("leaf0"));
         });
       },
       {"row3 removed row3", "leaf0 removedFromStage leaf0"}},
      {"a row told of its removal takes a lower row away first",
       [](RowsOnStage& f) {
         // Row 1 leaves in the middle of the clear, which must then go on with the rest and not
         // tell row 1 a second time.
         f.rows[4]->addEventListener(events::kRemoved, [&f](Event& e) {
           f.note("row4")(e);
           f.list->removeChild(f.rows[1].get());
         });
         f.rows[1]->addEventListener(events::kRemoved, f.note("row1"));
       },
       {"row4 removed row4", "row1 removed row1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    c.listen(*this);
    list->removeChildren();
    EXPECT_EQ(heard, c.expected);
    EXPECT_EQ(list->numChildren(), 0);
    for (const auto& r : rows) EXPECT_EQ(r->parent(), nullptr) << r->name();
    // The leaf still belongs to its row, but the row has left the stage, so the leaf must have
    // none either, even when nobody listens.
    for (const auto& l : leaves) EXPECT_EQ(l->stage(), nullptr) << l->name();
  }
}
