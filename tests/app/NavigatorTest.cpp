/*
 * Drives the navigator inside a started app and checks what a change of screen leaves behind:
 * completion events, history, position and visibility of both screens, touch input and render
 * quality. A test asks for a move, then advances the harness clock by hand, either through
 * settle() to reach the final state or by a shorter time to look at a slide half done. The fixture
 * collects the screen numbers carried by the completion events, and a test clears that list when
 * its first moves are mere preparation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/Main.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/SettingsScreen.h"
#include "app/screens/StartScreen.h"
#include "platform/display/Stage.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

// The app after start-up, recording every "TransComplete".
struct NavigatorTest : ::testing::Test {
  AppHarness app{640, 960};
  std::vector<int> events;

  void SetUp() override {
    app.startUp();
    // Subscribed after startUp(), so completions dispatched while the app starts are not in the
    // list.
    app.main->on<ScreenTransEvent>(ScreenTransEvent::TRANS_COMPLETE,
                                   [this](ScreenTransEvent& e) { events.push_back(e.prop); });
  }
  Navigator& nav() { return *app.main->navigator; }
  // A slide: its delay and its duration, and the quality restore after it.
  void settle() { app.advance(300 + 300 + 250); }
};

}  // namespace

TEST_F(NavigatorTest, ForwardAndBackReportTheScreenLeftOnTheWayBack) {
  nav().goForvardScreen(1);
  settle();
  events.clear();
  // Plain auto makes a copy, so the moves below cannot change the value compared at the end.
  const auto history = Navigator::screenHistory();
  nav().goForvardScreen(6);
  settle();
  nav().goBackScreen();
  settle();
  // Going forward reports the screen entered, going back the screen left, hence 6 twice.
  EXPECT_EQ(events, (std::vector<int>{6, 6}));
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(Navigator::screenHistory(), history);
  EXPECT_FALSE(app.main->settingsScreen->visible());
  // A hidden screen is parked 1000 below the stage's bottom edge, at 1960.
  EXPECT_DOUBLE_EQ(app.main->settingsScreen->y(), 960 + 1000);
  EXPECT_DOUBLE_EQ(app.main->mainMenu->x(), 0);
}

TEST_F(NavigatorTest, LeavingTheStartScreenKeepsItVisibleLeftOfTheView) {
  nav().goForvardScreen(1);
  settle();
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_TRUE(app.main->startScreen->visible());
  EXPECT_DOUBLE_EQ(app.main->startScreen->x(), -640);
  EXPECT_DOUBLE_EQ(app.main->mainMenu->x(), 0);
  EXPECT_EQ(events, std::vector<int>{1});
}

TEST_F(NavigatorTest, GoingToTheStartScreenLeavesTheOtherInPlaceThenHidesIt) {
  nav().goForvardScreen(1);
  settle();
  nav().goForvardScreen(5);
  settle();
  events.clear();
  nav().goForvardScreen(0);
  // 450 ms is the 300 ms delay plus half of the 300 ms slide.
  app.advance(300 + 150);  // mid-slide: the profile screen has not moved
  EXPECT_DOUBLE_EQ(app.main->profile->x(), 0);
  EXPECT_TRUE(app.main->profile->visible());
  settle();
  EXPECT_FALSE(app.main->profile->visible());
  EXPECT_DOUBLE_EQ(app.main->startScreen->x(), 0);
  EXPECT_EQ(events, std::vector<int>{0});
  // Screen 0 is appended again, not cut back to its first entry.
  EXPECT_EQ(Navigator::screenHistory(), (std::vector<int>{0, 1, 5, 0}));
}

TEST_F(NavigatorTest, BackFromAScreenReachedThroughTheMenu) {
  nav().goForvardScreen(1);
  settle();
  nav().goForvardScreen(4);
  settle();
  nav().goBackScreen();
  app.advance(300 + 150);
  // Mid-slide: the menu comes in from the left, the viewer leaves to the right.
  EXPECT_LT(app.main->mainMenu->x(), 0);
  EXPECT_GT(app.main->favoriteDisplay->x(), 0);
  settle();
  EXPECT_EQ(Navigator::screenHistory(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(app.main->favoriteDisplay->visible());
  EXPECT_DOUBLE_EQ(app.main->favoriteDisplay->x(), 0);
  EXPECT_DOUBLE_EQ(app.main->favoriteDisplay->y(), 960 + 1000);
}

TEST_F(NavigatorTest, InputIsOffDuringAMoveAndOnAtItsEnd) {
  nav().goForvardScreen(1);
  EXPECT_FALSE(app.main->startScreen->childrenTakeTouches());  // from the first moment
  app.advance(300 + 150);
  // The incoming screen is as inert as the one being left.
  EXPECT_FALSE(app.main->mainMenu->childrenTakeTouches());
  settle();
  EXPECT_TRUE(app.main->mainMenu->childrenTakeTouches());
  nav().goForvardScreen(6);
  EXPECT_FALSE(app.main->mainMenu->childrenTakeTouches());
  settle();
  nav().goBackScreen();
  EXPECT_FALSE(app.main->settingsScreen->childrenTakeTouches());
  settle();
  EXPECT_TRUE(app.main->mainMenu->childrenTakeTouches());
}

TEST_F(NavigatorTest, QualityIsLowDuringSlidesAndHighAfter) {
  platform::Stage& stage = app.host.stage();
  EXPECT_EQ(stage.quality(), platform::RenderQuality::High);
  nav().goForvardScreen(1);
  EXPECT_EQ(stage.quality(), platform::RenderQuality::Low);
  // At 700 ms the slide ended 100 ms ago; the restore is due at 800, and the 150 ms below lead to
  // 850.
  app.advance(300 + 300 + 100);  // arrived, but the restore waits 0.2 s more
  EXPECT_EQ(stage.quality(), platform::RenderQuality::Low);
  app.advance(150);
  EXPECT_EQ(stage.quality(), platform::RenderQuality::High);
}

TEST_F(NavigatorTest, ANewerMoveInTheSameTurnWinsAndOnlyItsCompletionRuns) {
  // A registration moves to the start screen and at once on to the main menu.
  nav().goForvardScreen(0);
  // No time passes between the two calls, so the first move is still in its delay.
  nav().goForvardScreen(1);
  settle();
  EXPECT_EQ(events, std::vector<int>{1});
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_DOUBLE_EQ(app.main->startScreen->x(), -640);
  EXPECT_DOUBLE_EQ(app.main->mainMenu->x(), 0);
  // The overtaken move sends no event but keeps its history entry, the second 0.
  EXPECT_EQ(Navigator::screenHistory(), (std::vector<int>{0, 0, 1}));
}
