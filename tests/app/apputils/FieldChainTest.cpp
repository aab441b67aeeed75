/*
 * Drives a FieldChain with hand-made key-down events on a stage of text fields and checks where
 * the focus lands, which callbacks run and which events end up cancelled. The fixture lays out the
 * fields, gives the chain the first three and counts its submit and cancel calls. Tests set the
 * focus, send a key through the fixture's helper and then read the focus back as an index. The
 * last test builds its own chain and events, because that helper is tied to the fixture's chain.
 */
#include "app/apputils/FieldChain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"

using namespace kelmora;
using platform::Key;
using platform::KeyboardEvent;
using platform::KeyModifiers;

namespace {

// Three input fields and a display-only one on a bare stage, the chain over the three.
struct FieldChainTest : ::testing::Test {
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(400, 400);
  std::vector<std::shared_ptr<platform::TextField>> inputs;
  std::shared_ptr<platform::TextField> outside;
  // Must stay below the stage: members are initialised in order of declaration, and this one binds
  // to *stage.
  FieldChain chain{*stage};
  int submitted = 0;
  int cancelled = 0;

  // Runs once, before the first test's fixture is built, so the fonts are registered before any
  // text field exists.
  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      auto tf = std::make_shared<platform::TextField>();
      tf->setType(platform::TextFieldType::Input);
      tf->setSize(100, 30);
      tf->setY(40.0 * i);
      stage->addChild(tf);
      if (i < 3)
        inputs.push_back(tf);
      else
        outside = tf;
    }
    chain.setFields({inputs[0].get(), inputs[1].get(), inputs[2].get()});
    chain.submit = [this] { ++submitted; };
    chain.cancel = [this] { ++cancelled; };
  }

  // Hands one key-down to the chain; answers whether it acted, and checks that what it acted
  // on was cancelled (and nothing else was).
  bool press(Key key, KeyModifiers mods = {}) {
    KeyboardEvent e(KeyboardEvent::kKeyDown, key, mods);
    const bool acted = chain.onKey(e);
    EXPECT_EQ(e.isDefaultPrevented(), acted);
    return acted;
  }
  // Gives -1 for no focus and 99 for focus on anything outside the chain, so a stray focus cannot
  // match an expected index.
  int focusedIndex() const {
    for (size_t i = 0; i < inputs.size(); ++i)
      if (stage->focus() == inputs[i].get()) return static_cast<int>(i);
    return stage->focus() ? 99 : -1;
  }
};

}  // namespace

TEST_F(FieldChainTest, TabAndShiftTabGoRoundTheChain) {
  struct Step {
    int from;  // -1: nothing focused, 3: the field outside the chain
    bool shift;
    int to;
  };
  // Without a place in the chain (-1 or 3), Tab enters at field 0 and Shift+Tab at field 2; from
  // the ends both wrap, 2 to 0 and 0 to 2.
  const Step steps[] = {
      {-1, false, 0}, {-1, true, 2}, {0, false, 1}, {1, false, 2}, {2, false, 0},
      {0, true, 2},   {2, true, 1},  {3, false, 0}, {3, true, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + (s.shift ? " shift" : "") + " -> " +
                 std::to_string(s.to));
    // Index 3 is picked out before the lookup, since inputs holds just three fields.
    stage->setFocus(s.from < 0 ? nullptr : s.from == 3 ? outside.get() : inputs[s.from].get());
    EXPECT_TRUE(press(Key::Tab, {.shift = s.shift}));
    EXPECT_EQ(focusedIndex(), s.to);
  }
  EXPECT_EQ(submitted + cancelled, 0);
}

TEST_F(FieldChainTest, EnterSubmitsAndEscapeCancelsWhereverTheFocusIs) {
  for (int from : {-1, 1}) {
    stage->setFocus(from < 0 ? nullptr : inputs[static_cast<size_t>(from)].get());
    EXPECT_TRUE(press(Key::Enter));
    EXPECT_TRUE(press(Key::Escape));
    EXPECT_EQ(focusedIndex(), from) << "neither moves the focus";
  }
  EXPECT_EQ(submitted, 2);
  EXPECT_EQ(cancelled, 2);
  // Other keys are the fields' own.
  for (Key k : {Key::Backspace, Key::Left, Key::Back, Key::Delete}) EXPECT_FALSE(press(k));
  // Still the 2 + 2 from the loop, so the four declined keys called neither callback.
  EXPECT_EQ(submitted + cancelled, 4);
}

TEST_F(FieldChainTest, WhatTheChainLacksItLeavesToTheFields) {
  FieldChain bare(*stage);
  stage->setFocus(inputs[1].get());
  for (Key k : {Key::Tab, Key::Enter, Key::Escape}) {
    KeyboardEvent e(KeyboardEvent::kKeyDown, k, {});
    EXPECT_FALSE(bare.onKey(e));
    EXPECT_FALSE(e.isDefaultPrevented());
  }
  EXPECT_EQ(stage->focus(), inputs[1].get());

  // Escape alone, as the share popup has it.
  int closed = 0;
  // With submit still unset, Enter stays declined while Escape now acts: a callback enables its
  // own key alone.
  bare.cancel = [&] { ++closed; };
  KeyboardEvent enter(KeyboardEvent::kKeyDown, Key::Enter, {});
  KeyboardEvent escape(KeyboardEvent::kKeyDown, Key::Escape, {});
  EXPECT_FALSE(bare.onKey(enter));
  EXPECT_TRUE(bare.onKey(escape));
  EXPECT_EQ(closed, 1);
}
