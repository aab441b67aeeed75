/*
 * Exercises the display tree without a window: child order and ownership, stage events,
 * transforms, bounds, change tracking and teardown. Plain boxes of known size stand in for drawn
 * content, so expected rectangles can be worked out by hand. Containers share ownership of their
 * children, while a child's parent pointer has to be cleared when either side lets go. Geometry is
 * checked by passing from an object's own space through its parents' transforms to the stage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Changes.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/time/Timer.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// Joins the names from index 0 upwards, so the last letter is the topmost child.
std::string order(const Container& c) {
  std::string s;
  for (const auto& k : c.children()) s += k->name();
  return s;
}

// Compares with a tolerance, since the bounds pass through floating-point transforms.
void expectRect(const Rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

}  // namespace

// One container is carried through the whole test, so each expected string depends on the steps
// before it.
TEST(DisplayTree, ChildOrderOperations) {
  auto c = std::make_shared<Container>();
  auto a = Box::make(1, 1, "a"), b = Box::make(1, 1, "b"), d = Box::make(1, 1, "d");
  c->addChild(a);
  c->addChild(b);
  c->addChildAt(d, 0);
  EXPECT_EQ(order(*c), "dab");
  c->addChildAt(Box::make(1, 1, "e"), 99);  // clamped to the end
  EXPECT_EQ(order(*c), "dabe");
  c->addChild(a);  // re-adding moves to the top
  EXPECT_EQ(order(*c), "dbea");
  EXPECT_TRUE(c->setChildIndex(a.get(), 0));
  EXPECT_EQ(order(*c), "adbe");
  // An index past the end is clamped here as in addChildAt, whereas swapChildrenAt below refuses
  // one.
  EXPECT_TRUE(c->setChildIndex(a.get(), 100));
  EXPECT_EQ(order(*c), "dbea");
  EXPECT_TRUE(c->swapChildren(d.get(), a.get()));
  EXPECT_EQ(order(*c), "abed");
  EXPECT_TRUE(c->swapChildrenAt(1, 2));
  EXPECT_EQ(order(*c), "aebd");
  // Four children give indices 0 to 3, so 4 is refused and the order stays "aebd".
  EXPECT_FALSE(c->swapChildrenAt(0, 4));
  EXPECT_EQ(c->getChildIndex(b.get()), 2);
  EXPECT_EQ(c->getChildByName("d"), d);
  EXPECT_EQ(c->getChildAt(9), nullptr);

  EXPECT_TRUE(c->removeChild(b.get()));
  // Removing an object that is no longer a child reports false and changes nothing.
  EXPECT_FALSE(c->removeChild(b.get()));
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(order(*c), "aed");
  EXPECT_EQ(c->removeChildAt(0), a);
  EXPECT_EQ(order(*c), "ed");
  c->removeChildren();
  EXPECT_EQ(c->numChildren(), 0);
  EXPECT_EQ(d->parent(), nullptr);
}

// A child has at most one parent, so adding it elsewhere takes it out of the old container first.
// An add that would close a loop, including adding a container to itself, leaves the tree as it
// was.
TEST(DisplayTree, AddingMovesBetweenParentsAndRefusesCycles) {
  auto p1 = std::make_shared<Container>(), p2 = std::make_shared<Container>();
  auto child = Box::make(1, 1, "x");
  p1->addChild(child);
  p2->addChild(child);
  EXPECT_EQ(p1->numChildren(), 0);
  EXPECT_EQ(child->parent(), p2.get());

  p1->addChild(p2);
  p2->addChild(p1);  // p1 holds p2: p1 may not go inside it
  EXPECT_EQ(p1->parent(), nullptr);
  p1->addChild(p1);
  EXPECT_EQ(p1->numChildren(), 1);
  // The box sits in p2, which sits in p1, so contains() looks through the whole subtree and not
  // just at direct children.
  EXPECT_TRUE(p1->contains(child.get()));
  EXPECT_FALSE(p2->contains(p1.get()));
}

// A weak pointer watches the box without keeping it alive, which shows who owns it at each step:
// first the container alone, then the local pointer alone.
TEST(DisplayTree, RemovedChildLivesOnWithItsOwner) {
  auto c = std::make_shared<Container>();
  std::weak_ptr<Box> weak;
  {
    auto b = Box::make(1, 1, "kept");
    weak = b;
    c->addChild(b);
  }
  ASSERT_FALSE(weak.expired());  // the container holds it
  auto held = weak.lock();
  c->removeChild(held.get());
  EXPECT_FALSE(weak.expired());
  held.reset();
  EXPECT_TRUE(weak.expired());
}

// The box outlives its container, so its parent pointer must be cleared or it would dangle.
TEST(DisplayTree, ParentDestroyedFirstLeavesChildWithoutParent) {
  auto b = Box::make(1, 1, "b");
  {
    auto c = std::make_shared<Container>();
    c->addChild(b);
  }
  EXPECT_EQ(b->parent(), nullptr);
}

TEST(DisplayTree, StageEventsReachTheWholeSubtree) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto branch = std::make_shared<Container>();
  auto leaf = Box::make(1, 1, "leaf");
  branch->addChild(leaf);
  std::vector<std::string> seen;
  leaf->addEventListener(events::kAddedToStage, [&](Event&) { seen.push_back("leaf+"); });
  // The target check keeps an event that was aimed at the leaf from being counted as the branch's
  // own.
  branch->addEventListener(events::kAddedToStage, [&](Event& e) {
    if (e.target() == branch.get()) seen.push_back("branch+");
  });
  leaf->addEventListener(events::kRemovedFromStage, [&](Event&) { seen.push_back("leaf-"); });
  int added = 0;
  branch->addEventListener(events::kAdded, [&](Event&) { ++added; });

  stage->addChild(branch);
  EXPECT_EQ(leaf->stage(), stage.get());
  stage->removeChild(branch.get());
  EXPECT_EQ(leaf->stage(), nullptr);
  // The parent hears of the stage before its child does. The branch has no removal listener, so
  // the leaf's entry stands alone at the end.
  EXPECT_EQ(seen, (std::vector<std::string>{"branch+", "leaf+", "leaf-"}));
  EXPECT_EQ(added, 1);  // "added" on the leaf happened before the listener existed
}

TEST(DisplayTree, TransformOrderIsScaleThenRotateThenMove) {
  auto b = std::make_shared<Box>(10, 20);
  b->setPosition(100, 50);
  b->setScaleX(2);
  b->setRotation(90);
  // (10, 0) scaled to (20, 0), turned a quarter clockwise on screen to (0, 20), moved.
  const Point p = b->transform().transformPoint({10, 0});
  // Turning before scaling would give (100, 60) instead, because the point would have no x left
  // for the horizontal scale to stretch.
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 70, 1e-9);
}

// Angles are brought into the range above -180 up to and including 180. So -180 becomes 180, and
// 190 becomes 190 - 360 = -170.
TEST(DisplayTree, RotationIsKeptInHalfOpenRange) {
  auto b = std::make_shared<Box>();
  const std::pair<double, double> cases[] = {{0, 0},    {180, 180}, {-180, 180}, {190, -170},
                                             {360, 0},  {540, 180}, {-90, -90},  {725, 5},
                                             {-360, 0}, {-190, 170}};
  for (auto [in, out] : cases) {
    b->setRotation(in);
    EXPECT_NEAR(b->rotation(), out, 1e-9) << in;
  }
}

TEST(DisplayTree, WidthAndHeightAreParentSpaceBoundsAndSettersScale) {
  auto b = std::make_shared<Box>(100, 50);
  b->setScaleX(0.5);
  EXPECT_DOUBLE_EQ(b->width(), 50);
  // The setter works from the content's size, not the current width: 300 / 100 gives a scale of 3.
  b->setWidth(300);
  EXPECT_DOUBLE_EQ(b->scaleX(), 3);
  b->setHeight(25);
  EXPECT_DOUBLE_EQ(b->scaleY(), 0.5);

  // Turned a quarter, the width is the unturned height.
  b->setScale(1);
  b->setRotation(90);
  EXPECT_NEAR(b->width(), 50, 1e-9);
  EXPECT_NEAR(b->height(), 100, 1e-9);
  b->setWidth(100);  // at a quarter turn the width comes from the content's height
  EXPECT_NEAR(b->width(), 100, 1e-9);
  EXPECT_NEAR(b->scaleY(), 2, 1e-9);
  b->setScale(1);
  // At 30 degrees the width mixes both sides of the box, about 86.6 + 25 = 111.6 at scale 1, so
  // the check is on the resulting bounds and not on a particular scale.
  b->setRotation(30);
  b->setWidth(120);
  EXPECT_NEAR(b->width(), 120, 1e-9);
  b->setHeight(90);
  EXPECT_NEAR(b->height(), 90, 1e-9);
  // A negative scale (a mirrored object) stays mirrored.
  b->setRotation(0);
  b->setScaleX(-1);
  b->setWidth(50);
  EXPECT_DOUBLE_EQ(b->scaleX(), -0.5);

  auto empty = std::make_shared<Container>();
  // The width is 0 here, so a ratio would divide by zero; the scale has to stay at 1.
  empty->setWidth(40);  // nothing to scale
  EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
}

TEST(DisplayTree, ContainerBoundsUniteChildrenInAnySpace) {
  auto stage = std::make_shared<Stage>(500, 500);
  auto outer = std::make_shared<Container>();
  auto inner = std::make_shared<Container>();
  stage->addChild(outer);
  outer->addChild(inner);
  outer->setPosition(100, 100);
  outer->setScale(2);
  auto a = std::make_shared<Box>(10, 10);
  auto b = std::make_shared<Box>(10, 10);
  a->setPosition(-5, 0);
  b->setPosition(20, 30);
  inner->addChild(a);
  inner->addChild(b);
  b->setVisible(false);  // invisible children still count for bounds

  // Box a spans x from -5 to 5 and b from 20 to 30, hence 35 wide; y runs from 0 to 40.
  expectRect(inner->getBounds(inner.get()), -5, 0, 35, 40);
  expectRect(inner->getBounds(outer.get()), -5, 0, 35, 40);
  // With nullptr the result is in stage coordinates: x is -5 * 2 + 100 = 90, and the size doubles
  // to 70 by 80.
  expectRect(inner->getBounds(nullptr), 90, 100, 70, 80);
  // Siblings are related through their common parent: -5 - 20 = -25 and 0 - 30 = -30.
  expectRect(a->getBounds(b.get()), -25, -30, 10, 10);
  EXPECT_DOUBLE_EQ(outer->width(), 70);

  // A clip rectangle limits the bounds.
  inner->setClipRect(Rect{0, 0, 8, 10});
  expectRect(inner->getBounds(inner.get()), 0, 0, 8, 10);
  // The clip is in the container's own space, so the outer scale and position apply to it too: 8
  // by 10 becomes 16 by 20 at (100, 100).
  expectRect(inner->getBounds(nullptr), 100, 100, 16, 20);
}

TEST(DisplayTree, CoordinateSpaceConversionsRoundTrip) {
  auto stage = std::make_shared<Stage>(500, 500);
  auto c = std::make_shared<Container>();
  auto b = std::make_shared<Box>(10, 10);
  stage->addChild(c);
  c->addChild(b);
  c->setPosition(40, 60);
  c->setRotation(30);
  c->setScale(1.5);
  b->setPosition(7, -3);
  b->setRotation(-75);
  b->setScaleY(0.25);
  const Point local{3.5, 8};
  const Point global = b->localToGlobal(local);
  const Point back = b->globalToLocal(global);
  EXPECT_NEAR(back.x, local.x, 1e-9);
  EXPECT_NEAR(back.y, local.y, 1e-9);
  // Towards the direct parent, the conversion must equal the object's own transform, with nothing
  // of the container's rotation or scale mixed in.
  const Point inC = b->transformTo(c.get()).transformPoint(local);
  const Point expected = b->transform().transformPoint(local);
  EXPECT_NEAR(inC.x, expected.x, 1e-9);
  EXPECT_NEAR(inC.y, expected.y, 1e-9);
}

TEST(DisplayTree, VisibleChangesMoveTheGenerationAndNoOpsDoNot) {
  auto b = std::make_shared<Box>();
  // The generation is one counter for all objects. The three calls that follow set values the box
  // already has, so it must stand still.
  uint64_t g = displayGeneration();
  b->setX(0);
  b->setAlpha(1);
  b->setVisible(true);
  EXPECT_EQ(displayGeneration(), g);
  b->setX(1);
  EXPECT_NE(displayGeneration(), g);
  g = displayGeneration();
  // Name and touch handling do not alter the picture, so they must not count as a visible change.
  b->setName("not drawn");
  b->setTakesTouches(false);
  EXPECT_EQ(displayGeneration(), g);
}

TEST(DisplayTree, AlphaIsClampedToUnitRange) {
  auto b = std::make_shared<Box>();
  b->setAlpha(2);
  // Out-of-range values go to the nearest end and are not ignored; the -1 below shows this, as it
  // moves alpha from 1 to 0.
  EXPECT_EQ(b->alpha(), 1);
  b->setAlpha(-1);
  EXPECT_EQ(b->alpha(), 0);
}

TEST(DisplayTree, ChildrenGoBeforeTheStageClockTheyUse) {
  // A child that holds a timer of the stage's clock and listens on the stage lets go of both
  // in its destructor; destroying the stage must keep both alive until then.
  struct Holder : Container {
    // Holds the stage by reference, since a shared pointer from child to stage would form an
    // ownership cycle and neither would be freed.
    Holder(Stage& s, bool& gone)
        : stage(s), timer(std::make_unique<Timer>(s.clock(), 100)), destroyed(gone) {
      timer->start();
      listener = s.addEventListener("x", [](Event&) {});
    }
    ~Holder() override {
      timer.reset();
      stage.removeEventListener(listener);
      // Set last, so a true flag means the timer and the listener were both released first.
      destroyed = true;
    }
    Stage& stage;
    std::unique_ptr<Timer> timer;
    bool& destroyed;
    ListenerId listener = 0;
  };
  bool destroyed = false;
  auto stage = std::make_shared<Stage>(10, 10);
  // The stage's child list is the sole owner of the holder, so resetting the stage also destroys
  // the holder.
  stage->addChild(std::make_shared<Holder>(*stage, destroyed));
  stage.reset();  // under the sanitizers a use of the freed clock is reported here
  EXPECT_TRUE(destroyed);
}
