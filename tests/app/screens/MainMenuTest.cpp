/*
 * Drives the main menu's item sheet with simulated touches and time, as it slides over the
 * categories between shown, at x 0, and parked near the right edge. `Home` logs a user in with two
 * pieces, so the grid has rows to tap. Tests move the sheet through `showItems`, `hideItems` or a
 * finger, then read its position, the flags and the stage's input mode. Some state changes at the
 * call and some only on arrival, so it matters whether a check stands before or after `advance`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/objects/ListItem.h"
#include "tests/app/screens/HomeFixture.h"

using namespace kelmora;
using home_testing::HomeApp;

namespace {

constexpr double kSlideMs = 300;
// A slide and a few frames more.
constexpr double kSlideDoneMs = kSlideMs + 100;

// One user logged in on a stage of the given size, with two pieces in the first category.
struct Home {
  HomeApp home;
  std::string user;

  Home(int w, int h) : home(w, h) {
    user = home.registerUser("cat", "pw");
    home.addItem(user, "1", "Scarf");
    home.addItem(user, "1", "Belt");
    home.logOut();
    home.logIn("cat", "pw");
  }
  MainMenu& menu() { return home.menu(); }
  Items& sheet() { return home.sheet(); }
  double sheetX() { return sheet().x(); }
  // The name of the piece in Model.activItem; empty when none is chosen.
  std::string selectedName() {
    const auto& item = home.model().activItem;
    return item ? item->name : std::string();
  }
  double half() { return Model::viewWidth() / 2.0; }
  // A height where the sheet shows nothing but its background (below its header, right of
  // the grid's first column).
  double emptyY() { return Model::viewHeight() - 20; }

  void showSheet() {
    menu().showItems();
    home.app.advance(kSlideDoneMs);
    ASSERT_DOUBLE_EQ(sheetX(), 0);
  }
  // Grabs the sheet `grab` pixels right of its left edge, moves the finger to put the edge
  // at `edgeX` and lets go there.
  void dragEdgeTo(double edgeX, double grab = 10) {
    // Every finger position carries the same `grab`, so the finger keeps its distance from the
    // edge: from 557 to an edge of 79 it goes 567, 328, 89. The clock does not move here, so the
    // caller first sees the sheet where it was released.
    const double y = emptyY();
    home.app.host.touchDown(sheetX() + grab, y);
    home.app.host.touchMove((sheetX() + edgeX) / 2 + grab, y);
    home.app.host.touchMove(edgeX + grab, y);
    home.app.host.touchUp(edgeX + grab, y);
  }
};

struct MainMenuSheet : ::testing::Test, Home {
  MainMenuSheet() : Home(640, 960) {}
};

}  // namespace

TEST(MainMenuParking, TheSheetRestsAtEightySevenPercentOfTheViewWidth) {
  struct Case {
    int w, h, parked;
  };
  // The parked position is rounded to the nearest pixel: 0.87 of 640 is 556.8 and gives 557, of
  // 720 is 626.4 and gives 626.
  for (const Case c : {Case{640, 960, 557}, Case{720, 1280, 626}, Case{1080, 1920, 940}}) {
    SCOPED_TRACE(c.w);
    HomeApp home(c.w, c.h);
    EXPECT_EQ(home.menu().screenPos, c.parked);
    EXPECT_DOUBLE_EQ(home.sheet().x(), c.parked);
    EXPECT_EQ(home.menu().getChildIndex(home.menu().catScreen.get()), 0);
    EXPECT_EQ(home.menu().getChildIndex(home.menu().itemsScreen.get()), 1);
  }
}

TEST_F(MainMenuSheet, ShowAndHideSlideInWholePixelsAndSwitchTheViews) {
  menu().showItems();
  home.app.advance(kSlideMs / 2);
  EXPECT_GT(sheetX(), 0);
  EXPECT_LT(sheetX(), menu().screenPos);
  EXPECT_DOUBLE_EQ(sheetX(), std::round(sheetX()));
  // Nothing changes before the sheet has arrived.
  EXPECT_FALSE(menu().itemsActiv_bool);
  EXPECT_TRUE(home.view().childrenTakeTouches());
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::None);

  home.app.advance(kSlideDoneMs - kSlideMs / 2);
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  EXPECT_TRUE(menu().itemsActiv_bool);
  EXPECT_TRUE(sheet().listActive());
  EXPECT_FALSE(home.view().childrenTakeTouches());
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::Gesture);
  EXPECT_EQ(home.stage().quality(), platform::RenderQuality::High);

  // Raised by hand, so that the check below shows `hideItems` lowering it.
  sheet().itemButtonPress_bool = true;
  menu().hideItems();
  // At once: swipes off, the grid inert, the flags down; the categories wait for arrival.
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::None);
  EXPECT_FALSE(menu().itemsActiv_bool);
  EXPECT_FALSE(sheet().itemButtonPress_bool);
  EXPECT_FALSE(sheet().listActive());
  EXPECT_TRUE(home.view().visible());
  EXPECT_FALSE(home.view().childrenTakeTouches());
  home.app.advance(kSlideMs / 2);
  EXPECT_DOUBLE_EQ(sheetX(), std::round(sheetX()));
  EXPECT_GT(sheetX(), 0);
  home.app.advance(kSlideDoneMs - kSlideMs / 2);
  EXPECT_DOUBLE_EQ(sheetX(), menu().screenPos);
  EXPECT_TRUE(home.view().childrenTakeTouches());
  EXPECT_TRUE(home.view().takesTouches());
}

TEST_F(MainMenuSheet, AReleaseLeftOfHalfSlidesInAndRightOfHalfSlidesOut) {
  struct Case {
    bool fromShown;
    double releaseAt;
    bool shown;
  };
  const double h = half();
  // Half is 320 here: an edge released at 319 slides in, one at 321 slides out. Exactly 320 counts
  // as shown, whichever end the drag came from.
  for (const Case c : {Case{false, h - 1, true}, Case{false, h + 1, false}, Case{false, h, true},
                       Case{true, h + 1, false}, Case{true, h - 1, true}, Case{true, h, true}}) {
    SCOPED_TRACE(std::to_string(c.fromShown) + " " + std::to_string(c.releaseAt));
    if (c.fromShown) showSheet();
    home.app.host.touchDown(sheetX() + 10, emptyY());
    ASSERT_TRUE(menu().draggingItems());
    home.app.host.touchMove(c.releaseAt + 10, emptyY() - 200);  // y stays fixed
    EXPECT_DOUBLE_EQ(sheetX(), c.releaseAt);
    EXPECT_DOUBLE_EQ(sheet().y(), 0);
    EXPECT_EQ(home.stage().quality(), platform::RenderQuality::Low);
    home.app.host.touchUp(c.releaseAt + 10, emptyY() - 200);
    EXPECT_FALSE(menu().draggingItems());
    home.app.advance(kSlideDoneMs);
    EXPECT_DOUBLE_EQ(sheetX(), c.shown ? 0 : menu().screenPos);
    EXPECT_EQ(menu().itemsActiv_bool, c.shown);
    EXPECT_EQ(sheet().listActive(), c.shown);
    EXPECT_EQ(home.stage().quality(), platform::RenderQuality::High);
    // Back to parked for the next case.
    menu().hideItems();
    home.app.advance(kSlideDoneMs);
  }
}

TEST_F(MainMenuSheet, TheDragKeepsTheSheetBetweenShownAndParked) {
  // Read before the clock moves, so the 0 comes from the limit on the drag itself and not from the
  // slide after the release. The same holds for the parked position below.
  dragEdgeTo(-300);
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  home.app.advance(kSlideDoneMs);
  EXPECT_TRUE(menu().itemsActiv_bool);
  dragEdgeTo(Model::viewWidth() + 200);
  EXPECT_DOUBLE_EQ(sheetX(), menu().screenPos);
}

TEST(MainMenuEdge, OnlyATouchCloserThanOneHundredTwentyTimesTheFactorDrags) {
  for (const auto& [w, h] : {std::pair{640, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(w);
    Home app(w, h);
    app.showSheet();
    // The shown sheet lies at 0, so the x of a touch is also its distance from the sheet's edge.
    // The limit is strict: a press exactly at `edge` is refused, one half a pixel closer is taken.
    const double edge = 120 * Model::getscreenFactor();
    for (const double x : {edge, edge + 30}) {
      app.home.app.host.touchDown(x, app.emptyY());
      EXPECT_FALSE(app.menu().draggingItems()) << x;
      app.home.app.host.touchMove(x + 250, app.emptyY());
      app.home.app.host.touchUp(x + 250, app.emptyY());
      app.home.app.advance(kSlideDoneMs);
      EXPECT_DOUBLE_EQ(app.sheetX(), 0) << x;
    }
    const double inside = edge - 0.5;
    app.home.app.host.touchDown(inside, app.emptyY());
    EXPECT_TRUE(app.menu().draggingItems());
    app.home.app.host.touchMove(inside + 250, app.emptyY());
    EXPECT_DOUBLE_EQ(app.sheetX(), 250);
    app.home.app.host.touchUp(inside + 250, app.emptyY());
  }
}

TEST_F(MainMenuSheet, ThePressedListButtonClaimsItsTouch) {
  const auto button = home.app.host.findTouchable("itemButton");
  ASSERT_TRUE(button.has_value());
  // The button must lie in the strip where a press would otherwise grab the sheet, or the test
  // would not show that the button claims the touch.
  ASSERT_LT(button->x - sheetX(), 120);
  home.app.host.touchDown(button->x, button->y);
  EXPECT_TRUE(sheet().itemButtonPress_bool);
  EXPECT_FALSE(menu().draggingItems());
  home.app.host.touchMove(button->x - 300, button->y);
  EXPECT_DOUBLE_EQ(sheetX(), menu().screenPos);
  // Its tap slides the sheet in, and the arrival clears the flag.
  home.app.host.touchUp(button->x - 300, button->y);
  home.app.advance(kSlideDoneMs);
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  EXPECT_FALSE(sheet().itemButtonPress_bool);
}

TEST_F(MainMenuSheet, ADragOfTheShownSheetPastEightyTimesTheFactorDropsTheSelection) {
  showSheet();
  // These bracket 80, taking the factor as 1 at a width of 640. Both releases are left of 320, so
  // the sheet returns to 0 and only the selection differs.
  for (const double travel : {79.0, 81.0}) {
    SCOPED_TRACE(travel);
    ASSERT_FALSE(sheet().items_arr.empty());
    const platform::Rect r = sheet().rowAt(0)->getBounds(nullptr);
    home.app.host.tap(r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_EQ(selectedName(), "Scarf");
    dragEdgeTo(travel);
    home.app.advance(kSlideDoneMs);
    EXPECT_DOUBLE_EQ(sheetX(), 0);  // released left of half
    EXPECT_EQ(selectedName(), travel > 80 ? "" : "Scarf");
    // A second tap on the chosen row clears the choice. After 79 Scarf is still chosen, and
    // without this tap the next round's first one would drop it instead of choosing it.
    if (!selectedName().empty()) home.app.host.tap(r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_EQ(selectedName(), "");
  }
}

TEST_F(MainMenuSheet, TheSheetTakesNoDragWhileAnotherScreenIsActive) {
  home.main().navigator->goForvardScreen(ScreenIndex::Profile);
  home.app.host.touchDown(sheetX() + 10, emptyY());
  EXPECT_FALSE(menu().draggingItems());
  home.app.host.touchUp(sheetX() + 10, emptyY());
}

TEST_F(MainMenuSheet, ALeftSwipeOverTheShownSheetOpensTheTryOnScreen) {
  // Parked, swipes are not recognised: the same gesture stays on the main menu.
  home.app.host.drag(400, 500, 100, 500, 100);
  EXPECT_EQ(Navigator::activScreen(), 1);

  showSheet();
  // Starts at 400, well right of the strip that begins an edge drag, so the sheet is not grabbed.
  home.app.host.drag(400, emptyY(), 100, emptyY(), 100);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::None);
}

TEST_F(MainMenuSheet, ASwipeThatBeganAsAnEdgeDragLeavesSwipesOffOverTheTryOnScreen) {
  showSheet();
  // Starts at 60, inside the edge strip, so the press grabs the sheet. The movement still counts
  // as a swipe and changes the screen.
  home.app.host.drag(60, emptyY(), 0, emptyY(), 100);
  EXPECT_FALSE(menu().draggingItems());
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  // The release slid the sheet back in; its arrival must not switch swipes on again.
  home.app.advance(kSlideDoneMs);
  EXPECT_DOUBLE_EQ(sheetX(), 0);
  EXPECT_EQ(home.stage().inputMode(), platform::InputMode::None);
}
