#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/apputils/Device.h"
#include "app/mobile/ui/Knob.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

using namespace kelmora;

namespace {

// A knob on a bare stage as wide as the view, under a device profile of the given factor.
struct Screen {
  const char* name;
  int width, height;
  double factor;
};

struct KnobTest : ::testing::TestWithParam<Screen> {
  std::shared_ptr<platform::Stage> stage;
  std::shared_ptr<platform::Container> parent = std::make_shared<platform::Container>();
  std::unique_ptr<Knob> knob;
  std::vector<std::string> heard;
  static constexpr double kTrackY = 300;

  void SetUp() override {
    const Screen& s = GetParam();
    Device::use(DeviceProfile{"KNOB_TEST", s.factor, false}, s.width, s.height);
    stage = std::make_shared<platform::Stage>(s.width, s.height);
    stage->addChild(parent);
  }
  void TearDown() override {
    knob.reset();
    Device::reset();
  }
  void make(bool turned = false) {
    knob = std::make_unique<Knob>("knob", kTrackY, turned, *parent);
    knob->onPress = [this] { heard.push_back("press"); };
    knob->onMove = [this] { heard.push_back("move " + std::to_string(int(knob->left()))); };
    knob->onRelease = [this] { heard.push_back("release " + std::to_string(int(knob->left()))); };
  }
  platform::Point faceCentre() const {
    const platform::Rect b = knob->button()->getBounds(stage.get());
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
};

}  // namespace

TEST_P(KnobTest, ItsTrackSpansTheViewAtEveryScreenFactor) {
  const Screen& s = GetParam();
  make();
  const UIButton& face = *knob->button();
  // The face is drawn for the reference view and scaled by the factor.
  ASSERT_NE(face.upTexture(), nullptr);
  EXPECT_NEAR(face.upTexture()->scaleX(), s.factor, 1e-9);
  EXPECT_DOUBLE_EQ(knob->length(), s.width - face.width());
  EXPECT_DOUBLE_EQ(face.x(), 0);
  EXPECT_DOUBLE_EQ(face.y(), kTrackY);
  EXPECT_DOUBLE_EQ(knob->left(), 0);
  EXPECT_DOUBLE_EQ(knob->ratio(), 0);
  // The bar lies behind the face and takes no touches, from the face's centre over the track.
  ASSERT_EQ(parent->numChildren(), 2);
  const platform::DisplayObject& bar = *parent->getChildAt(0);
  EXPECT_FALSE(bar.takesTouches());
  const platform::Rect b = bar.getBounds(parent.get());
  EXPECT_NEAR(b.x, face.width() / 2, 1e-9);
  EXPECT_NEAR(b.width, knob->length(), 1e-9);
  EXPECT_NEAR(b.y + b.height / 2, kTrackY + face.height() / 2, 1e-9);
  // Placed by hand, it stays on the track and reports nothing.
  knob->setLeft(knob->length() + 500);
  EXPECT_DOUBLE_EQ(knob->left(), knob->length());
  EXPECT_DOUBLE_EQ(knob->ratio(), 1);
  knob->setLeft(-5);
  EXPECT_DOUBLE_EQ(knob->left(), 0);
  EXPECT_TRUE(heard.empty());
}

TEST_P(KnobTest, DraggingMovesItAlongTheTrackWithinItsEndsAndReportsEachStep) {
  make();
  const platform::Point p = faceCentre();
  stage->pointerDown(p.x, p.y);
  EXPECT_TRUE(knob->dragging());
  stage->pointerMove(p.x + 100, p.y + 40);  // across, and off the track vertically
  EXPECT_DOUBLE_EQ(knob->left(), 100);
  EXPECT_DOUBLE_EQ(knob->button()->y(), kTrackY);
  stage->pointerMove(p.x + 5000, p.y);
  EXPECT_DOUBLE_EQ(knob->left(), knob->length());
  EXPECT_DOUBLE_EQ(knob->ratio(), 1);
  stage->pointerMove(p.x - 5000, p.y);
  EXPECT_DOUBLE_EQ(knob->left(), 0);
  stage->pointerMove(p.x + 60, p.y);
  stage->pointerUp(p.x + 60, p.y);
  EXPECT_FALSE(knob->dragging());
  EXPECT_FALSE(stage->pointerCaptured());
  const std::string end = std::to_string(int(knob->length()));
  EXPECT_EQ(heard, (std::vector<std::string>{"press", "move 100", "move " + end, "move 0",
                                             "move 60", "release 60"}));
  // The next move of the finger, with no press, moves nothing.
  stage->pointerMove(p.x + 200, p.y);
  EXPECT_DOUBLE_EQ(knob->left(), 60);
}

TEST_P(KnobTest, ATapPressesAndReleasesWithoutMovingIt) {
  make();
  int taps = 0;
  knob->button()->on<TapEvent>(TapEvent::TAP, [&](TapEvent&) { ++taps; });
  knob->setLeft(40);
  const platform::Point p = faceCentre();
  stage->pointerDown(p.x, p.y);
  stage->pointerUp(p.x, p.y);
  EXPECT_EQ(heard, (std::vector<std::string>{"press", "release 40"}));
  EXPECT_EQ(taps, 1);
  EXPECT_DOUBLE_EQ(knob->left(), 40);
  EXPECT_EQ(knob->button()->status, UIButton::UP);
}

TEST_P(KnobTest, ACancelledPressEndsTheDragWhereItIs) {
  make();
  const platform::Point p = faceCentre();
  stage->pointerDown(p.x, p.y);
  stage->pointerMove(p.x + 30, p.y);
  stage->pointerCancel();
  EXPECT_FALSE(knob->dragging());
  EXPECT_FALSE(stage->pointerCaptured());
  EXPECT_EQ(heard, (std::vector<std::string>{"press", "move 30", "release 30"}));
  // stopDrag() by the owner ends a drag without its release.
  heard.clear();
  stage->pointerDown(faceCentre().x, p.y);
  knob->stopDrag();
  stage->pointerMove(p.x + 90, p.y);
  stage->pointerUp(p.x + 90, p.y);
  EXPECT_EQ(heard, std::vector<std::string>{"press"});
  EXPECT_DOUBLE_EQ(knob->left(), 30);
}

// Turned by 180 degrees its origin is its bottom-right corner; it still measures from the
// track's start and grows to the right.
TEST_P(KnobTest, ATurnedKnobMeasuresFromTheSameStart) {
  make(true);
  const UIButton& face = *knob->button();
  EXPECT_DOUBLE_EQ(face.rotation(), 180);
  EXPECT_DOUBLE_EQ(face.x(), face.width());
  EXPECT_DOUBLE_EQ(face.y(), kTrackY + face.height());
  EXPECT_DOUBLE_EQ(knob->left(), 0);
  const platform::Rect b = face.getBounds(stage.get());
  EXPECT_NEAR(b.x, 0, 1e-9);
  EXPECT_NEAR(b.y, kTrackY, 1e-9);
  const platform::Point p = faceCentre();
  stage->pointerDown(p.x, p.y);
  stage->pointerMove(p.x + 70, p.y);
  stage->pointerUp(p.x + 70, p.y);
  EXPECT_DOUBLE_EQ(knob->left(), 70);
  EXPECT_EQ(heard.back(), "release 70");
}

TEST_P(KnobTest, ASecondFingerNeitherMovesNorReleasesIt) {
  make();
  const platform::Point c = faceCentre();
  stage->fingerDown(1, c.x, c.y);
  // The second finger lands on the face too, moves far along the track and lifts.
  stage->fingerDown(2, c.x + 2, c.y);
  stage->fingerMove(2, c.x + 200, c.y);
  stage->fingerMove(1, c.x + 50, c.y);
  stage->fingerUp(2, c.x + 200, c.y);
  EXPECT_TRUE(knob->dragging()) << "the second finger's lift is not the press's";
  stage->fingerUp(1, c.x + 50, c.y);
  EXPECT_EQ(heard, (std::vector<std::string>{"press", "move 50", "release 50"}));
  EXPECT_FALSE(knob->dragging());
}

INSTANTIATE_TEST_SUITE_P(Screens, KnobTest,
                         ::testing::Values(Screen{"Reference", 640, 960, 1},
                                           Screen{"Phone720", 720, 1280, 1.125}),
                         [](const auto& info) { return std::string(info.param.name); });
