/*
 * Exercises event dispatch over a small display tree and on single boxes, judging each case by
 * what the listeners wrote down or by the dispatch result. The Chain fixture builds three nested
 * objects whose listeners append to a shared log, so one dispatch on the leaf leaves the whole
 * route as a list of strings. Tests add further listeners after the fixture's own and rely on
 * registration order to place them. The later cases change the listener set, the tree or an
 * object's lifetime in mid-dispatch, and the last two do the same through owning handles instead
 * of plain ids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/events/InputEvents.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// root > mid > leaf, with a capture and a bubble listener on each that records
// "<name>:<phase>".
struct Chain {
  // The fixture shares ownership with the tree, so an object taken out of its parent during a test
  // stays alive until the Chain goes.
  std::shared_ptr<Container> root = std::make_shared<Container>();
  std::shared_ptr<Container> mid = std::make_shared<Container>();
  std::shared_ptr<Box> leaf = Box::make(1, 1, "leaf");
  std::vector<std::string> log;

  // The listeners capture this and raw object pointers, so a Chain has to stay where it was built:
  // a copy's objects would still write to the first one's log.
  Chain() {
    root->setName("root");
    mid->setName("mid");
    root->addChild(mid);
    mid->addChild(leaf);
    for (DisplayObject* o :
         {static_cast<DisplayObject*>(root.get()), static_cast<DisplayObject*>(mid.get()),
          static_cast<DisplayObject*>(leaf.get())}) {
      // Two registrations per object, yet the target is expected in the log once: the capture one
      // stays silent on the target, and only the second writes "leaf:target".
      o->addEventListener(
          "ping", [this, o](Event& e) { record(*o, e); }, true);
      o->addEventListener("ping", [this, o](Event& e) { record(*o, e); });
    }
  }
  // The phase's numeric value indexes the table, so the enum has to keep the order none, capture,
  // target, bubble, starting at 0.
  void record(DisplayObject& o, Event& e) {
    static const char* phases[] = {"none", "capture", "target", "bubble"};
    log.push_back(o.name() + ":" + phases[static_cast<int>(e.eventPhase())]);
  }
};

}  // namespace

TEST(EventDispatch, CaptureTargetBubbleInOrder) {
  Chain c;
  Event e("ping", /*bubbles*/ true);
  c.leaf->dispatchEvent(e);
  EXPECT_EQ(c.log, (std::vector<std::string>{"root:capture", "mid:capture", "leaf:target",
                                             "mid:bubble", "root:bubble"}));
  EXPECT_EQ(e.target(), c.leaf.get());
}

TEST(EventDispatch, NonBubblingEventStopsAtTheTarget) {
  Chain c;
  Event e("ping", /*bubbles*/ false);
  c.leaf->dispatchEvent(e);
  // Turning bubbling off removes only the way back up; the ancestors' capture listeners still run
  // before the target.
  EXPECT_EQ(c.log, (std::vector<std::string>{"root:capture", "mid:capture", "leaf:target"}));
}

TEST(EventDispatch, StopPropagationLetsTheCurrentObjectFinish) {
  Chain c;
  // Added after the fixture's recorder, so "mid:bubble" is logged before propagation stops.
  // "mid:second" still follows because it sits on the same object, while root's bubble listener is
  // not reached.
  c.mid->addEventListener("ping", [](Event& e) { e.stopPropagation(); });
  c.mid->addEventListener("ping", [&](Event&) { c.log.push_back("mid:second"); });
  Event e("ping", true);
  c.leaf->dispatchEvent(e);
  EXPECT_EQ(c.log, (std::vector<std::string>{"root:capture", "mid:capture", "leaf:target",
                                             "mid:bubble", "mid:second"}));
}

TEST(EventDispatch, StopImmediatePropagationSkipsLaterListeners) {
  Chain c;
  c.leaf->addEventListener("ping", [](Event& e) { e.stopImmediatePropagation(); });
  c.leaf->addEventListener("ping", [&](Event&) { c.log.push_back("never"); });
  Event e("ping", true);
  c.leaf->dispatchEvent(e);
  // The fixture's recorder was registered first and has already written its line. Anything after
  // it, be it "never" or "mid:bubble", would be the last entry instead.
  EXPECT_EQ(c.log.back(), "leaf:target");
}

TEST(EventDispatch, OnlyCancelableEventsCanBeCancelled) {
  auto b = Box::make(1, 1, "b");
  // One listener serves both events, so the differing results come from the cancelable flag alone.
  // A prevented default makes dispatchEvent return false.
  b->addEventListener("ask", [](Event& e) { e.preventDefault(); });
  Event cancelable("ask", false, true);
  EXPECT_FALSE(b->dispatchEvent(cancelable));
  EXPECT_TRUE(cancelable.isDefaultPrevented());
  Event plain("ask", false, false);
  EXPECT_TRUE(b->dispatchEvent(plain));
}

TEST(EventDispatch, ListenersRemovedByHandleAndDuringDispatch) {
  auto b = Box::make(1, 1, "b");
  std::vector<int> ran;
  // Declared ahead of the first listener, which captures it by reference and reads the id only
  // when it runs, after the real value has been assigned.
  ListenerId second = 0;
  const ListenerId first = b->addEventListener("x", [&](Event&) {
    ran.push_back(1);
    b->removeEventListener(second);  // removed before its turn: does not run
    b->addEventListener("x", [&](Event&) { ran.push_back(3); });  // runs from the next event on
  });
  second = b->addEventListener("x", [&](Event&) { ran.push_back(2); });
  Event e("x");
  b->dispatchEvent(e);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  // Removing the first listener before the next dispatch matters: it would add one more listener
  // on each run. A second removal of the same id reports false, and so does 0, which is no
  // listener's id.
  EXPECT_TRUE(b->removeEventListener(first));
  EXPECT_FALSE(b->removeEventListener(first));
  EXPECT_FALSE(b->removeEventListener(0));
  ran.clear();
  Event again("x");
  b->dispatchEvent(again);
  // Only the listener added during the first dispatch is left, so the second event yields 3 alone.
  EXPECT_EQ(ran, (std::vector<int>{3}));
  b->removeEventListeners("x");
  EXPECT_FALSE(b->hasEventListener("x"));
}

TEST(EventDispatch, PathIsFixedWhenDispatchStarts) {
  Chain c;
  // Taking the leaf out while it handles the event does not cut the bubble path short.
  c.leaf->addEventListener("ping", [&](Event&) { c.mid->removeChild(c.leaf.get()); });
  Event e("ping", true);
  c.leaf->dispatchEvent(e);
  EXPECT_EQ(c.log.back(), "root:bubble");
  // The removal did take effect at once; only the route worked out at the start, leaf to mid to
  // root, was kept.
  EXPECT_EQ(c.leaf->parent(), nullptr);
}

TEST(EventDispatch, ListenerMayDestroyTheObjectItListensOn) {
  auto holder = std::make_shared<Container>();
  auto victim = Box::make(1, 1, "victim");
  // A weak pointer watches the object without owning it. The lock below is a temporary that is
  // gone by the end of its statement, so it does not become an owner that would keep the object
  // alive.
  std::weak_ptr<Box> weak = victim;
  holder->addChild(victim);
  bool laterRan = false;
  victim->addEventListener("x", [&](Event&) {
    holder->removeChildren();
    victim.reset();  // the last owner lets go inside the listener
  });
  victim->addEventListener("x", [&](Event&) { laterRan = true; });
  Event e("x", true);
  // Keep the raw pointer: the object dies while its own dispatch is running.
  DisplayObject* raw = weak.lock().get();
  raw->dispatchEvent(e);
  // Checked after the dispatch has returned: no owner may be left over from it, and the object's
  // remaining listener must have been skipped.
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(laterRan);
}

TEST(EventDispatch, TypedListenersIgnoreOtherEventClasses) {
  // Carries the same type string as the plain event below, so only the C++ class can tell the two
  // apart.
  struct Special : Event {
    Special() : Event("x") {}
    int payload = 7;
  };
  auto b = Box::make(1, 1, "b");
  int got = 0;
  b->on<Special>("x", [&](Special& s) { got = s.payload; });
  Event plain("x");
  b->dispatchEvent(plain);
  EXPECT_EQ(got, 0);
  Special s;
  b->dispatchEvent(s);
  EXPECT_EQ(got, 7);
}

TEST(EventDispatch, CloneKeepsTypeAndFlags) {
  Event e("t", true, true);
  auto copy = e.clone();
  EXPECT_EQ(copy->type(), "t");
  EXPECT_TRUE(copy->bubbles());
  EXPECT_TRUE(copy->cancelable());
}

TEST(ListenerHandles, RemoveTheirListenerWhenTheyGoAndMoveWithoutLosingIt) {
  auto b = Box::make(1, 1, "b");
  int heard = 0;
  // Passed by name to several registrations; each call raises the one counter, so heard is the
  // number of deliveries so far.
  auto count = [&](Event&) { ++heard; };
  auto ping = [&] {
    Event e("x");
    b->dispatchEvent(e);
  };
  {
    // The form with an explicit event class gives an owning handle, where the plain form gives an
    // id that has to be removed by hand.
    ListenerHandle h = b->addEventListener<Event>("x", count);
    EXPECT_TRUE(h.active());
    ping();
    EXPECT_EQ(heard, 1);
  }
  ping();  // the handle went, and its listener with it
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(b->hasEventListener("x"));

  ListenerHandle kept;
  {
    ListenerHandle first = b->addEventListener<Event>("x", count);
    // The moved-from handle is empty, so its destructor at the end of this block removes nothing
    // and the listener lives on in kept.
    kept = std::move(first);
    EXPECT_FALSE(first.active());
  }
  ping();  // moved, not removed
  EXPECT_EQ(heard, 2);
  // Moving another handle in removes the one it held.
  kept = b->addEventListener<Event>("y", count);
  EXPECT_FALSE(b->hasEventListener("x"));
  EXPECT_TRUE(b->hasEventListener("y"));
  kept.reset();
  EXPECT_FALSE(kept.active());
  EXPECT_FALSE(b->hasEventListener("y"));
}

TEST(ListenerHandles, OutlivingTheDispatcherOrGoingDuringItsDispatchIsSafe) {
  ListenerHandle orphan;
  {
    auto b = Box::make(1, 1, "b");
    // The box is destroyed at the end of this block while the handle lives on, so the handle has
    // to notice that its dispatcher is gone.
    orphan = b->addEventListener<Event>("x", [](Event&) {});
  }
  EXPECT_FALSE(orphan.active());
  orphan.reset();  // the dispatcher is gone: nothing to remove, nothing touched

  // A listener that drops the next one's handle before its turn: the next one does not run.
  auto b = Box::make(1, 1, "b");
  std::vector<int> ran;
  // Has to exist before the first listener, which refers to it, and is filled in only afterwards;
  // registration order still puts the first listener ahead.
  ListenerHandle second;
  ListenerHandle first = b->addEventListener<Event>("x", [&](Event&) {
    ran.push_back(1);
    second.reset();
  });
  second = b->addEventListener<Event>("x", [&](Event&) { ran.push_back(2); });
  Event e("x");
  b->dispatchEvent(e);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  // A typed handle hears only its own type of event.
  int touches = 0;
  // The first listener is still on "x", so both dispatches below run it again and reset a handle
  // that is already empty. Of the two events only the TouchEvent raises touches.
  ListenerHandle typed = b->addEventListener<TouchEvent>("x", [&](TouchEvent&) { ++touches; });
  Event plain("x");
  b->dispatchEvent(plain);
  TouchEvent touch("x", {}, {});
  b->dispatchEvent(touch);
  EXPECT_EQ(touches, 1);
}
