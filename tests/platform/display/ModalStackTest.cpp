#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// A field that takes focus and records the keys the stage hands it.
class FakeField : public Box {
 public:
  FakeField() : Box(50, 20) {}
  bool acceptsFocus() const override { return visible(); }
  void handleKeyDown(const KeyboardEvent& e) override { keys.push_back(e.key); }
  std::vector<Key> keys;
};

// A bare stage with a "screen" listening on the stage, as the app's screens do, and layers to
// open on it. Every handler and listener writes what it heard into one log.
struct ModalStack : ::testing::Test {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(200, 200);
  std::vector<std::string> log;
  ListenerHandle screen;

  void SetUp() override {
    screen =
        stage->addEventListener<KeyboardEvent>(KeyboardEvent::kKeyDown, [this](KeyboardEvent& e) {
          log.push_back("screen " + keyName(e.key));
          if (e.key == Key::Back) e.preventDefault();
        });
  }

  static std::string keyName(Key k) {
    switch (k) {
      case Key::Escape:
        return "Escape";
      case Key::Enter:
        return "Enter";
      case Key::Back:
        return "Back";
      case Key::Backspace:
        return "Backspace";
      default:
        return "other";
    }
  }

  std::shared_ptr<Container> layer(const char* name) {
    auto c = std::make_shared<Container>();
    c->setName(name);
    stage->addChild(c);
    return c;
  }

  // A layer that takes every key but Back and cancels Escape.
  ModalHandle open(Container& c) {
    const std::string name = c.name();
    return stage->openModal(c, [this, name](KeyboardEvent& e) {
      log.push_back(name + " " + keyName(e.key));
      if (e.key == Key::Back) return false;
      if (e.key == Key::Escape) e.preventDefault();
      return true;
    });
  }

  std::vector<std::string> take() { return std::exchange(log, {}); }
};

}  // namespace

TEST_F(ModalStack, KeysGoToTheScreenWhileNoLayerIsOpen) {
  EXPECT_EQ(stage->topModal(), nullptr);
  EXPECT_TRUE(stage->keyDown(Key::Escape));
  EXPECT_FALSE(stage->keyDown(Key::Back));
  EXPECT_EQ(take(), (std::vector<std::string>{"screen Escape", "screen Back"}));
}

TEST_F(ModalStack, TheTopLayerHearsFirstAndATakenKeyGoesNoFurther) {
  auto a = layer("a");
  ModalHandle ha = open(*a);
  EXPECT_TRUE(ha.active());
  EXPECT_EQ(stage->topModal(), a.get());

  EXPECT_FALSE(stage->keyDown(Key::Escape));  // taken and cancelled
  EXPECT_TRUE(stage->keyDown(Key::Enter));    // taken, not cancelled
  EXPECT_FALSE(stage->keyDown(Key::Back));    // not taken: on to the screen, which cancels it
  EXPECT_EQ(take(), (std::vector<std::string>{"a Escape", "a Enter", "a Back", "screen Back"}));
}

TEST_F(ModalStack, OnlyTheTopOfSeveralHearsAndClosingOneUncoversTheNext) {
  auto a = layer("a"), b = layer("b"), c = layer("c");
  ModalHandle ha = open(*a);
  ModalHandle hb = open(*b);
  ModalHandle hc = open(*c);
  EXPECT_EQ(stage->modalLayers(), (std::vector<DisplayObject*>{a.get(), b.get(), c.get()}));

  // A key the top layer does not take goes to the screen, never to a layer below.
  stage->keyDown(Key::Escape);
  stage->keyDown(Key::Back);
  EXPECT_EQ(take(), (std::vector<std::string>{"c Escape", "c Back", "screen Back"}));

  // One in the middle leaves: the top stays the top.
  hb.reset();
  EXPECT_FALSE(hb.active());
  EXPECT_EQ(stage->modalLayers(), (std::vector<DisplayObject*>{a.get(), c.get()}));
  stage->keyDown(Key::Escape);
  EXPECT_EQ(take(), (std::vector<std::string>{"c Escape"}));

  // The top goes with its handle: the one below hears next.
  { ModalHandle gone = std::move(hc); }
  EXPECT_EQ(stage->topModal(), a.get());
  stage->keyDown(Key::Escape);
  EXPECT_EQ(take(), (std::vector<std::string>{"a Escape"}));

  // The same layer opened again is on top again, above one opened in between.
  ModalHandle hb2 = open(*b);
  ModalHandle ha2 = open(*a);
  EXPECT_EQ(stage->modalLayers(), (std::vector<DisplayObject*>{a.get(), b.get(), a.get()}));
  ha2.reset();
  EXPECT_EQ(stage->topModal(), b.get());

  ha.reset();
  hb2.reset();
  EXPECT_EQ(stage->topModal(), nullptr);
  stage->keyDown(Key::Escape);
  EXPECT_EQ(take(), (std::vector<std::string>{"screen Escape"}));
}

TEST_F(ModalStack, AFocusedFieldStillEditsWithATakenKeyUnlessItWasCancelled) {
  auto a = layer("a");
  auto field = std::make_shared<FakeField>();
  a->addChild(field);
  int fieldHeard = 0;
  field->on<KeyboardEvent>(KeyboardEvent::kKeyDown, [&](KeyboardEvent&) { ++fieldHeard; });
  stage->setFocus(field.get());
  ASSERT_EQ(stage->focus(), field.get());

  ModalHandle ha = open(*a);
  stage->keyDown(Key::Backspace);  // taken, not cancelled: the field edits
  stage->keyDown(Key::Escape);     // taken and cancelled: the field does nothing with it
  EXPECT_EQ(field->keys, (std::vector<Key>{Key::Backspace}));
  EXPECT_EQ(fieldHeard, 0);  // a taken key is not dispatched, not even on the field
  EXPECT_EQ(take(), (std::vector<std::string>{"a Backspace", "a Escape"}));

  // Not taken, the key is dispatched as without a layer: the field hears it, then the screen.
  stage->keyDown(Key::Back);
  EXPECT_EQ(fieldHeard, 1);
  EXPECT_EQ(take(), (std::vector<std::string>{"a Back", "screen Back"}));
  EXPECT_EQ(field->keys, (std::vector<Key>{Key::Backspace}));  // the screen cancelled Back
}

TEST_F(ModalStack, LayersOffTheStageArePassedOver) {
  auto a = layer("a"), b = layer("b");
  ModalHandle ha = open(*a);
  ModalHandle hb = open(*b);
  stage->removeChild(b.get());
  EXPECT_EQ(stage->topModal(), a.get());
  stage->keyDown(Key::Escape);
  EXPECT_EQ(take(), (std::vector<std::string>{"a Escape"}));

  // A layer that is gone altogether counts no more either.
  ha.reset();
  auto c = layer("c");
  ModalHandle hc = open(*c);
  c->removeFromParent();
  c.reset();
  EXPECT_EQ(stage->topModal(), nullptr);
  stage->addChild(b);
  EXPECT_EQ(stage->topModal(), b.get());
}

TEST_F(ModalStack, ALayerMayCloseItselfAndOthersInItsHandler) {
  auto a = layer("a"), b = layer("b");
  ModalHandle ha = open(*a);
  ModalHandle hb;
  hb = stage->openModal(*b, [&](KeyboardEvent& e) {
    log.push_back("b closes");
    hb.reset();
    ha.reset();
    e.preventDefault();
    return true;
  });
  EXPECT_FALSE(stage->keyDown(Key::Escape));
  EXPECT_EQ(stage->topModal(), nullptr);
  stage->keyDown(Key::Escape);
  EXPECT_EQ(take(), (std::vector<std::string>{"b closes", "screen Escape"}));
}

TEST(ModalHandleLife, MayOutliveTheStage) {
  ModalHandle handle;
  {
    auto stage = std::make_shared<Stage>(100, 100);
    auto c = std::make_shared<Container>();
    stage->addChild(c);
    handle = stage->openModal(*c, [](KeyboardEvent&) { return true; });
    EXPECT_TRUE(handle.active());
  }
  EXPECT_FALSE(handle.active());
  handle.reset();
}
