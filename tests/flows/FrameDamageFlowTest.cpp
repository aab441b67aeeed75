#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/mobile/ui/UIList.h"
#include "platform/display/Container.h"
#include "platform/time/FrameClock.h"
#include "tests/app/screens/HomeFixture.h"
#include "tests/support/FrameCheck.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using home_testing::HomeApp;
using namespace testing_support;

namespace {

constexpr double kFrame = platform::FrameClock::kFrameMs;

// The whole app, whose frames are drawn in damaged pieces as in the window, checked frame
// by frame against the same tree drawn whole.
struct FrameDamageFlow : ::testing::Test {
  HomeApp home{640, 960};
  int framesChecked = 0;
  int framesInPieces = 0;  // drawn, and less than whole

  platform::Stage& stage() { return home.stage(); }
  const platform::Renderer& renderer() { return home.app.host.renderer(); }

  // Lets `ms` pass one frame at a time, comparing every frame with the whole drawing.
  void play(double ms, const std::string& step) {
    for (double t = 0; t < ms; t += kFrame) {
      const uint64_t version = renderer().frame()->version();
      home.app.advance(kFrame);
      const platform::PixelBuffer& f = *renderer().frame();
      framesInPieces += f.version() != version &&
                        renderer().pixelsDrawn() < static_cast<int64_t>(f.width()) * f.height();
      ASSERT_EQ(differing(pixelsOf(*renderer().frame()), wholeFrame(stage())), 0)
          << step << ", " << t << " ms in";
      ++framesChecked;
    }
  }
  void typeInto(const std::string& field, const std::string& text) {
    ASSERT_TRUE(home.app.host.tap(field)) << field;
    play(2 * kFrame, "focus " + field);
    home.app.host.type(text);
    play(2 * kFrame, "typing into " + field);
  }
  // Every leaf under `root`.
  static void leaves(const platform::DisplayObject& root,
                     std::vector<const platform::DisplayObject*>& out) {
    if (const auto* c = dynamic_cast<const platform::Container*>(&root)) {
      for (const auto& k : c->children()) leaves(*k, out);
    } else {
      out.push_back(&root);
    }
  }
};

}  // namespace

// Register, log out, log in, open a category, throw its grid, park the sheet, swipe to the
// try-on screen and come back: every frame on the way equals the whole frame.
TEST_F(FrameDamageFlow, AJourneyDrawnInPiecesEqualsItDrawnWhole) {
  ASSERT_TRUE(home.app.host.tap("register_button"));
  play(600, "the registration popup opens");
  typeInto("userReg_tf", "mia");
  typeInto("passReg_tf", "s3cret");
  typeInto("passRepeatReg_tf", "s3cret");
  ASSERT_TRUE(home.app.host.tap("registerDone"));
  play(900, "the main menu comes in");
  ASSERT_EQ(Navigator::activScreen(), 1);
  const std::string user = home.main().userID;
  home.logOut();
  for (int i = 0; i < 12; ++i) home.addItem(user, "1", "Shirt " + std::to_string(i));
  home.addItem(user, "2", "Jeans");
  for (const char* name : {"Picnic", "Office"}) home.addFavorite(user, name);
  play(300, "the start screen after the log-out");

  ASSERT_TRUE(home.app.host.tap("login_button"));
  play(500, "the login popup opens");
  typeInto("user_tf", "mia");
  typeInto("pass_tf", "s3cret");
  ASSERT_TRUE(home.app.host.tap("loginDone"));
  play(900, "the main menu after the login");
  ASSERT_EQ(Navigator::activScreen(), 1);

  ASSERT_TRUE(home.app.host.tap("Tops"));
  play(500, "the sheet slides in");
  const double x = 320, y0 = 800, y1 = 300;
  home.app.host.drag(x, y0, x, y1, 100);
  play(1500, "the grid is thrown");
  home.app.host.drag(x, y1, x, y0, 100);
  play(1500, "the grid is thrown back");
  ASSERT_TRUE(home.app.host.tap("itemButton"));
  play(500, "the sheet parks");
  ASSERT_TRUE(home.app.host.tap("Bottoms"));
  play(500, "the sheet comes back with another category");
  home.app.host.drag(450, 700, 150, 700, 120);
  play(900, "the try-on screen comes in");
  home.main().navigator->goBackScreen();
  play(900, "back on the main menu");
  EXPECT_GT(framesChecked, 500);
  EXPECT_GT(framesInPieces, 100);
}

// A press on a button redraws the button's rectangle and nothing else.
TEST_F(FrameDamageFlow, AButtonPressRedrawsTheButtonAlone) {
  play(4 * kFrame, "the start screen at rest");
  platform::DisplayObject* button = findIn(stage(), "login_button");
  ASSERT_NE(button, nullptr);
  const platform::Rect b = button->getBounds(nullptr);
  const platform::IntRect expected{static_cast<int>(std::floor(b.x)),
                                   static_cast<int>(std::floor(b.y)),
                                   static_cast<int>(std::ceil(b.right()) - std::floor(b.x)),
                                   static_cast<int>(std::ceil(b.bottom()) - std::floor(b.y))};
  platform::PixelBuffer& frame = *renderer().frame();
  const std::vector<uint32_t> before = markUndrawn(frame);
  home.app.host.touchDown(b.x + b.width / 2, b.y + b.height / 2);
  home.app.advance(kFrame);
  int64_t drawn = 0, outside = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      if (undrawn(frame, x, y)) continue;
      ++drawn;
      outside +=
          x < expected.x || x >= expected.right() || y < expected.y || y >= expected.bottom();
    }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(drawn, static_cast<int64_t>(expected.width) * expected.height);
  EXPECT_EQ(renderer().pixelsDrawn(), drawn);
  EXPECT_EQ(differing(shown(frame, before), wholeFrame(stage())), 0);
  home.app.host.touchUp(0, 0);
}

// With the items sheet shown, nothing of the views under it is drawn; a translucent or a
// turned sheet lets them draw again.
TEST_F(FrameDamageFlow, TheShownItemsSheetLeavesOutTheViewsUnderIt) {
  home.registerUser("mia", "s3cret");
  ASSERT_TRUE(home.app.host.tap("Tops"));
  home.settle();
  std::vector<const platform::DisplayObject*> under;
  leaves(home.view(), under);
  leaves(*home.main().startScreen, under);
  ASSERT_FALSE(under.empty());
  auto drawnUnder = [&] {
    platform::Renderer r;
    r.render(stage(), true);
    int n = 0;
    for (const auto* leaf : under) n += r.plan().drewLastFrame(*leaf);
    EXPECT_EQ(differing(pixelsOf(*r.frame()), wholeFrame(stage())), 0);
    return n;
  };
  EXPECT_EQ(drawnUnder(), 0);
  home.sheet().setAlpha(0.95);
  EXPECT_GT(drawnUnder(), 0);
  home.sheet().setAlpha(1);
  home.sheet().setRotation(0.5);
  EXPECT_GT(drawnUnder(), 0);
  home.sheet().setRotation(0);
  EXPECT_EQ(drawnUnder(), 0);
}
