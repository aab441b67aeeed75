#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/screens/HelpScreen.h"
#include "platform/display/Stage.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"

using namespace kelmora;

namespace {

// A user on the settings screen who opens the help pages by touch; the moment each slide of
// the navigator ends is recorded.
struct HelpPages : ::testing::Test {
  testing_support::AppHarness app;
  testing_support::Journey journey{app};
  platform::ListenerHandle arrivals;
  std::vector<double> transTimes;

  void SetUp() override {
    app.startUp();
    journey.registerAccount("ann", "pw");
    journey.tap("settings");
    journey.settle();
    arrivals = app.main->addEventListener<ScreenTransEvent>(
        ScreenTransEvent::TRANS_COMPLETE,
        [this](ScreenTransEvent&) { transTimes.push_back(app.host.now()); });
    enter();
  }
  HelpScreen& help() { return *app.main->helpScreen; }
  platform::Stage& stage() { return app.host.stage(); }

  // Taps Help and waits until the slide has ended; returns that moment.
  double enter() {
    transTimes.clear();
    journey.tap("helpButton");
    for (int i = 0; i < 100 && transTimes.empty(); ++i) app.advance(10);
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Help);
    return transTimes.empty() ? 0 : transTimes.front();
  }
  void leave() {
    app.host.drag(320, 700, 320, 200, 150);
    journey.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
  }
  // A swipe as the finger makes it: a quick drag across the view.
  void swipe(const std::string& way) {
    if (way == "left")
      app.host.drag(550, 500, 90, 500, 150);
    else
      app.host.drag(90, 500, 550, 500, 150);
  }
  void swipeAndArrive(const std::string& way) {
    swipe(way);
    app.advance(400);
  }
  // The page drawn on top of the others.
  const platform::DisplayObject* topPage() { return help().pages()->children().back().get(); }
};

}  // namespace

TEST_F(HelpPages, SwipesTurnThePagesAndWrapAtBothEnds) {
  EXPECT_EQ(stage().inputMode(), platform::InputMode::Gesture);
  ASSERT_EQ(help().images_arr.size(), 11u);
  EXPECT_EQ(topPage(), help().images_arr[0].get());

  struct Step {
    const char* way;
    int page;
    int direction;
    double oldPageX;  // where the page it covered went, in view widths
  };
  const double w = Model::viewWidth();
  for (const Step s : {Step{"right", 10, 1, -1}, Step{"left", 0, -1, 1}, Step{"left", 1, -1, 1},
                       Step{"right", 0, 1, -1}, Step{"right", 10, 1, -1}, Step{"right", 9, 1, -1},
                       Step{"left", 10, -1, 1}, Step{"left", 0, -1, 1}}) {
    SCOPED_TRACE(std::string(s.way) + " to " + std::to_string(s.page));
    const int before = help().activItem_int;
    swipe(s.way);
    // The page starts off the view on the side it comes from and slides in above the others.
    EXPECT_TRUE(help().anim);
    EXPECT_EQ(help().activItem_int, s.page);
    EXPECT_EQ(help().direction_int, s.direction);
    EXPECT_EQ(topPage(), help().images_arr[static_cast<size_t>(s.page)].get());
    app.advance(400);
    EXPECT_FALSE(help().anim);
    EXPECT_EQ(help().oldItem_int, s.page);
    EXPECT_DOUBLE_EQ(help().images_arr[static_cast<size_t>(s.page)]->x(), 0);
    EXPECT_DOUBLE_EQ(help().images_arr[static_cast<size_t>(before)]->x(), s.oldPageX * w);
  }
}

TEST_F(HelpPages, APageSlidesInOverThreeTenthsOfASecondFromItsSide) {
  swipe("left");
  const platform::DisplayObject& page = *help().images_arr[1];
  const double start = page.x();
  EXPECT_GT(start, 0);
  EXPECT_LE(start, Model::viewWidth());
  app.advance(150);
  EXPECT_GT(page.x(), 0);
  EXPECT_LT(page.x(), start);
  app.advance(200);
  EXPECT_DOUBLE_EQ(page.x(), 0);

  swipe("right");
  const platform::DisplayObject& back = *help().images_arr[0];
  EXPECT_LT(back.x(), 0);
  app.advance(400);
  EXPECT_DOUBLE_EQ(back.x(), 0);
}

TEST_F(HelpPages, ASwipeWhileAPageSlidesIsIgnored) {
  swipe("left");
  swipe("left");  // released 150 ms into the first slide
  EXPECT_EQ(help().activItem_int, 1);
  app.advance(400);
  EXPECT_EQ(help().activItem_int, 1);
  EXPECT_FALSE(help().anim);
  EXPECT_EQ(topPage(), help().images_arr[1].get());
  swipeAndArrive("left");  // once the page is in, swipes count again
  EXPECT_EQ(help().activItem_int, 2);
}

TEST_F(HelpPages, LeavingOnPageFiveBringsTheNextVisitBackToPageZeroWithTheHint) {
  for (int i = 0; i < 5; ++i) swipeAndArrive("left");
  ASSERT_EQ(help().activItem_int, 5);
  leave();
  EXPECT_EQ(stage().inputMode(), platform::InputMode::None);
  EXPECT_EQ(help().activItem_int, 0);
  EXPECT_EQ(help().oldItem_int, 0);
  EXPECT_EQ(topPage(), help().images_arr[0].get());
  EXPECT_DOUBLE_EQ(help().images_arr[0]->x(), 0);
  // Swipes on other screens turn no page.
  app.host.drag(550, 500, 90, 500, 150);
  EXPECT_EQ(help().activItem_int, 0);

  const double arrived = enter();
  EXPECT_EQ(stage().inputMode(), platform::InputMode::Gesture);
  EXPECT_EQ(help().activItem_int, 0);
  EXPECT_EQ(topPage(), help().images_arr[0].get());
  // The hint is seen from the start of its fade-in until 3.5 s later.
  struct Moment {
    double at;
    bool visible;
    double minAlpha, maxAlpha;
  };
  const platform::DisplayObject& hint = *help().hint;
  EXPECT_TRUE(hint.visible());
  EXPECT_LT(hint.alpha(), 0.2);
  for (const Moment m :
       {Moment{250, true, 0.3, 0.9}, Moment{600, true, 1, 1}, Moment{2900, true, 1, 1},
        Moment{3250, true, 0.1, 0.9}, Moment{3600, false, 0, 0}}) {
    SCOPED_TRACE(m.at);
    app.advance(arrived + m.at - app.host.now());
    EXPECT_EQ(hint.visible(), m.visible);
    EXPECT_GE(hint.alpha(), m.minAlpha);
    EXPECT_LE(hint.alpha(), m.maxAlpha);
  }
}

TEST_F(HelpPages, AVerticalSwipeEitherWayLeaves) {
  for (const double toY : {200.0, 850.0}) {
    SCOPED_TRACE(toY);
    swipeAndArrive("left");
    app.host.drag(320, 500, 320, toY, 150);
    journey.settle();
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
    EXPECT_EQ(help().activItem_int, 0);
    enter();
    journey.settle();
  }
}

TEST_F(HelpPages, EscapeLeavesOnceAsAVerticalSwipeDoes) {
  swipeAndArrive("left");
  app.host.key(platform::Key::Escape);
  app.host.key(platform::Key::Escape);  // during the slide out: the help screen is left once
  journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
  EXPECT_EQ(stage().inputMode(), platform::InputMode::None);
  enter();
  EXPECT_EQ(help().activItem_int, 0);
}

// The eleven view-sized pages are held only while the help screen is shown: page 0 is drawn
// before it slides in, each other page when a swipe brings it, and all go on leaving.
TEST_F(HelpPages, PagesAreDrawnWhenShownAndLetGoOnLeaving) {
  auto drawn = [this] {
    std::vector<int> pages;
    for (int i = 0; i < HelpScreen::kPages; ++i)
      if (help().images_arr[static_cast<size_t>(i)]->buffer()) pages.push_back(i);
    return pages;
  };
  EXPECT_EQ(drawn(), std::vector<int>{0});
  const platform::DisplayObject& first = *help().images_arr[0];
  EXPECT_GT(first.width(), 0.9 * Model::viewWidth());
  EXPECT_GE(first.y(), 0);
  swipeAndArrive("right");  // wraps to the last page
  EXPECT_EQ(drawn(), (std::vector<int>{0, HelpScreen::kPages - 1}));
  swipeAndArrive("left");
  swipeAndArrive("left");
  EXPECT_EQ(drawn(), (std::vector<int>{0, 1, HelpScreen::kPages - 1}));
  // Centred on the view's height, as page 0 is.
  const platform::DisplayObject& last = *help().images_arr[HelpScreen::kPages - 1];
  EXPECT_DOUBLE_EQ(last.y(), std::round((Model::viewHeight() - last.height()) / 2));

  leave();
  EXPECT_TRUE(drawn().empty());
  enter();
  EXPECT_EQ(drawn(), std::vector<int>{0});
  EXPECT_DOUBLE_EQ(help().images_arr[0]->y(), first.y());
}

TEST_F(HelpPages, TheArrowKeysTurnThePagesAsSwipesDo) {
  struct Step {
    platform::Key key;
    int page;
    int direction;
  };
  for (const Step s : {Step{platform::Key::Right, 1, -1}, Step{platform::Key::Right, 2, -1},
                       Step{platform::Key::Left, 1, 1}, Step{platform::Key::Left, 0, 1},
                       Step{platform::Key::Left, 10, 1}, Step{platform::Key::Right, 0, -1}}) {
    SCOPED_TRACE(s.page);
    app.host.key(s.key);
    EXPECT_TRUE(help().anim);
    EXPECT_EQ(help().activItem_int, s.page);
    EXPECT_EQ(help().direction_int, s.direction);
    app.host.key(s.key);  // during the slide: ignored, as a swipe would be
    EXPECT_EQ(help().activItem_int, s.page);
    app.advance(400);
    EXPECT_EQ(topPage(), help().images_arr[static_cast<size_t>(s.page)].get());
    EXPECT_DOUBLE_EQ(help().images_arr[static_cast<size_t>(s.page)]->x(), 0);
  }
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Help);
}

TEST_F(HelpPages, ATapOnAPageDotBringsThatPageFromItsSide) {
  ASSERT_EQ(help().dots().size(), 11u);
  // Each touch area lies over its dot on the page: the page on view shows its own dot in the
  // accent colour there.
  app.advance(20);
  for (int i = 0; i < 11; ++i) {
    const platform::Rect r = help().dots()[static_cast<size_t>(i)]->getBounds(&stage());
    const uint32_t p = app.host.renderer().frame()->getPixel(static_cast<int>(r.x + r.width / 2),
                                                             static_cast<int>(r.y + r.height / 2));
    if (i == 0)
      EXPECT_EQ(p, 0x008ED4u) << "the current page's dot";
    else
      EXPECT_NE(p, 0xFFFFFFu) << "dot " << i;
  }
  ASSERT_TRUE(app.host.tap("helpDot4"));
  EXPECT_EQ(help().activItem_int, 4);
  EXPECT_EQ(help().direction_int, -1) << "a later page comes from the right";
  app.advance(400);
  EXPECT_EQ(topPage(), help().images_arr[4].get());
  ASSERT_TRUE(app.host.tap("helpDot1"));
  EXPECT_EQ(help().activItem_int, 1);
  EXPECT_EQ(help().direction_int, 1) << "an earlier page comes from the left";
  app.advance(400);
  EXPECT_EQ(topPage(), help().images_arr[1].get());
  // The dot of the page on view changes nothing; a press that ends elsewhere neither.
  ASSERT_TRUE(app.host.tap("helpDot1"));
  EXPECT_FALSE(help().anim);
  const platform::Rect d7 = help().dots()[7]->getBounds(&stage());
  app.host.touchDown(d7.x + d7.width / 2, d7.y + d7.height / 2);
  app.host.touchUp(20, 400);
  EXPECT_EQ(help().activItem_int, 1);
}

TEST_F(HelpPages, TheCloseButtonLeavesOnce) {
  swipeAndArrive("left");
  const auto at = app.host.findTouchable("helpClose");
  ASSERT_TRUE(at.has_value()) << "shown and touchable";
  EXPECT_GT(at->x, Model::viewWidth() * 0.8) << "at the top right";
  EXPECT_LT(at->y, Model::viewHeight() * 0.1);
  ASSERT_TRUE(app.host.tap("helpClose"));
  app.host.tap(at->x, at->y);  // during the slide out: left once
  journey.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Settings);
  enter();
  EXPECT_EQ(help().activItem_int, 0);
}
