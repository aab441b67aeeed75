/*
 * Checks how a list row looks, what it reports and how its state changes when it is pressed,
 * released or activated from code. Most cases put rows into the fixture's list, send simulated
 * touches to the stage and compare a short text of status and picture alphas with the expected
 * one. The release cases run one body over a table of row kinds and starting states. Two cases do
 * without the list: a row placed straight on the stage, and the change event built and cloned by
 * itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/Fonts.h"
#include "tests/app/mobile/ListFixture.h"

using namespace list_testing;
using kelmora::TapEvent;
using kelmora::UIButton;
using kelmora::UIListChangeEvent;

namespace {

struct ListItemTest : ListFixture {
  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }
  // Joins the status with one digit per picture, in the order up, down, active: "ACTIV 011" is an
  // active row whose up picture is hidden while the other two show. A picture the row lacks gives
  // "-", and the cast to int would turn a partial alpha into 0.
  static std::string look(const UIListItem& r) {
    auto a = [](const PicturePtr& p) { return p ? std::to_string(int(p->alpha())) : "-"; };
    return r.status + " " + a(r.upTexture()) + a(r.downTexture()) + a(r.activTexture());
  }
  static uint32_t labelColor(const UIListItem& r) { return r.textField()->textFormat().color; }
};

}  // namespace

TEST_F(ListItemTest, EventsCarryTheRowIndexAndNeverBubble) {
  auto rows = fill(3);
  std::vector<std::string> heard;
  for (const char* t : {TapEvent::PRESS, TapEvent::TAP}) {
    rows[2]->on<TapEvent>(t, [&](TapEvent& e) {
      heard.push_back(e.type() + ":" + std::to_string(e.index) + ":" + e.prop);
    });
    // The list is an ancestor of the row, so a bubbling event would add "ancestor" and break the
    // exact two-entry comparison below.
    list->addEventListener(t, [&](platform::Event&) { heard.push_back("ancestor"); });
  }
  tapAt(rowCentre(2));
  EXPECT_EQ(heard, (std::vector<std::string>{"Press:2:inside", "Tap:2:inside"}));
  EXPECT_EQ(rows[2]->type(), "LIST_ITEM");
}

struct ReleaseCase {
  const char* name;
  bool toggle;
  bool activBefore;    // "ACTIV" before the press
  const char* held;    // look while pressed
  const char* after;   // look after the release
  bool pressedColour;  // the label shows fontColorDown after the release
};
void PrintTo(const ReleaseCase& c, std::ostream* os) {
  *os << c.name;
}

class ListItemRelease : public ListItemTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ListItemRelease, ReleaseFollowsTheRowStateTable) {
  const ReleaseCase& c = GetParam();
  auto r = makeRow(kRowHeight, c.toggle);
  r->setFontColor(0x32393D);
  r->setFontColorDown(0x008ED4);
  r->setLabel("Shirts");
  list->addItem(r);
  if (c.activBefore) r->activate();
  down(rowCentre(0));
  EXPECT_EQ(look(*r), c.held);
  up(rowCentre(0));
  EXPECT_EQ(look(*r), c.after);
  EXPECT_EQ(labelColor(*r), c.pressedColour ? 0x008ED4u : 0x32393Du);
  // The list reports the release in all four cases, even when a toggle row goes back to UP.
  EXPECT_EQ(changes, std::vector<std::string>{"0:"});
}

INSTANTIATE_TEST_SUITE_P(
    States, ListItemRelease,
    ::testing::Values(ReleaseCase{"ToggleFromUp", true, false, "DOWN 010", "ACTIV 011", true},
                      ReleaseCase{"ToggleFromActiv", true, true, "ACTIV 011", "UP 100", false},
                      // A plain row leaves its active picture alone, as a plain button does.
                      ReleaseCase{"PlainFromUp", false, false, "DOWN 010", "UP 100", false},
                      ReleaseCase{"PlainFromActiv", false, true, "ACTIV 011", "UP 101", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListItemTest, ActivFlagShowsTheIconAndAlwaysActivates) {
  auto r = makeRow();
  r->setIcon(solid(20, 20, 0xFF00FF00));
  list->addItem(r);
  r->setActiv(true);
  EXPECT_TRUE(r->activ());
  EXPECT_EQ(r->icon()->alpha(), 1);
  EXPECT_EQ(look(*r), "ACTIV 001");
  // Without this step the last check could pass on the status left over from setActiv(true); now
  // it shows that setActiv(false) activates the row by itself.
  r->deactivate();
  r->setActiv(false);
  EXPECT_FALSE(r->activ());
  EXPECT_EQ(r->icon()->alpha(), 0);
  EXPECT_EQ(r->status, UIButton::ACTIV);
}

TEST_F(ListItemTest, OnUIButtonActivateShowsTheRowSelectedWithoutATouch) {
  auto r = makeRow();
  r->setFontColor(0x32393D);
  r->setFontColorDown(0x008ED4);
  r->setLabel("Shoes");
  list->addItem(r);
  r->onUIButtonActivate();
  EXPECT_EQ(look(*r), "ACTIV 001");
  EXPECT_EQ(labelColor(*r), 0x008ED4u);
  EXPECT_TRUE(changes.empty());
}

TEST_F(ListItemTest, ARowOutsideAnyListIsAButtonThatReportsItsIndex) {
  auto r = makeRow();
  // No list numbers this row, so the 7 set by hand is what the tap has to carry.
  r->index = 7;
  stage->addChild(r);
  r->setPosition(0, 300);
  std::vector<int> taps;
  r->on<TapEvent>(TapEvent::TAP, [&](TapEvent& e) { taps.push_back(e.index); });
  tapAt(320);
  EXPECT_EQ(r->parent_class(), nullptr);
  EXPECT_EQ(taps, std::vector<int>{7});
}

TEST(UIListChangeEventTest, DefaultsAndCopy) {
  UIListChangeEvent plain(UIListChangeEvent::CHANGE);
  EXPECT_EQ(plain.type(), "Change");
  EXPECT_EQ(plain.index, -1);
  EXPECT_EQ(plain.itemType, "");
  EXPECT_EQ(plain.listItem, nullptr);
  EXPECT_FALSE(plain.bubbles());

  auto row = std::make_shared<UIListItem>();
  UIListChangeEvent e(UIListChangeEvent::CHANGE, 9, "fav", row, true, true);
  auto copy = e.clone();
  // The cast checks that the clone kept its own class; the row is compared by pointer, so both
  // events refer to the same one.
  auto* c = dynamic_cast<UIListChangeEvent*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type(), "Change");
  EXPECT_EQ(c->index, 9);
  EXPECT_EQ(c->itemType, "fav");
  EXPECT_EQ(c->listItem, row);
  EXPECT_TRUE(c->bubbles());
  EXPECT_TRUE(c->cancelable());
}
