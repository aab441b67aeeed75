/*
 * Drives UIButton objects on a 400 x 400 Stage, mostly with pointer and key input and partly by
 * direct calls, and checks the state, pictures, label and events that result. make() places a
 * button and logs its press and tap events in order in the fixture's list. press() and tap() use a
 * fixed point that lies on a button placed this way, and look() packs the status and the pictures'
 * visibility into one short string to compare. The app fonts are registered once, before the first
 * test, because labels need them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/access/Access.h"
#include "platform/access/FocusManager.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

using namespace kelmora;
using platform::Picture;
using platform::PixelBuffer;

namespace {

std::shared_ptr<Picture> face(int w = 100, int h = 40, uint32_t argb = 0xFF336699) {
  return std::make_shared<Picture>(PixelBuffer::create(w, h, true, argb));
}

struct ButtonTest : ::testing::Test {
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(400, 400);
  std::vector<std::string> events;

  static void SetUpTestSuite() {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
  }

  std::shared_ptr<UIButton> make(std::shared_ptr<Picture> up, std::shared_ptr<Picture> down,
                                 std::shared_ptr<Picture> activ = nullptr) {
    auto b = std::make_shared<UIButton>(up, down, activ);
    // With the default face the button covers x 50 to 150 and y 50 to 90, so the press point (60,
    // 60) lies on it and (390, 390) is well outside.
    b->setPosition(50, 50);
    stage->addChild(b);
    for (const char* t : {TapEvent::PRESS, TapEvent::TAP})
      b->on<TapEvent>(t, [this](TapEvent& e) {
        // An entry is the event type, a "+" if the event bubbles, then its prop: "Press:inside"
        // does not bubble, "Tap+:inside" does.
        events.push_back(e.type() + (e.bubbles() ? "+" : "") + ":" + e.prop);
      });
    return b;
  }
  void press() { stage->pointerDown(60, 60); }
  void release(double x = 60, double y = 60) { stage->pointerUp(x, y); }
  void tap() {
    press();
    release();
  }
  // Gives the status and one character each for the up, down and active pictures. "DOWN 01-" means
  // up at alpha 0, down at alpha 1 and no active picture. The cast drops fractions, so a picture
  // at alpha 0.5 would read as 0.
  static std::string look(const UIButton& b) {
    auto a = [](const std::shared_ptr<Picture>& p) {
      return p ? std::to_string(int(p->alpha())) : "-";
    };
    return b.status + " " + a(b.upTexture()) + a(b.downTexture()) + a(b.activTexture());
  }
};

}  // namespace

TEST_F(ButtonTest, PlainButtonPressThenTapAnywhere) {
  auto b = make(face(), face());
  EXPECT_EQ(look(*b), "UP 10-");
  press();
  EXPECT_EQ(look(*b), "DOWN 01-");
  EXPECT_EQ(events, std::vector<std::string>{"Press:inside"});
  stage->pointerMove(390, 390);
  release(390, 390);  // far off the button: still a tap
  EXPECT_EQ(look(*b), "UP 10-");
  EXPECT_EQ(events, (std::vector<std::string>{"Press:inside", "Tap+:inside"}));
}

TEST_F(ButtonTest, PressIsRaisedBeforeAncestorsHearTheTouch) {
  auto holder = std::make_shared<platform::Container>();
  stage->addChild(holder);
  auto b = make(face(), face());
  // make() has already added the button to the stage itself; adding it here puts holder among its
  // ancestors, so the touch reaches holder too.
  holder->addChild(b);
  bool pressedSeen = false, ancestorSawFlag = false;
  b->addEventListener(TapEvent::PRESS, [&](platform::Event&) { pressedSeen = true; });
  // Copies the flag as it stands when holder hears the touch, so a press raised any later would
  // leave ancestorSawFlag false.
  holder->addEventListener(platform::TouchEvent::kBegin,
                           [&](platform::Event&) { ancestorSawFlag = pressedSeen; });
  press();
  EXPECT_TRUE(ancestorSawFlag);
}

TEST_F(ButtonTest, ButtonIsTheTargetWhateverLiesUnderTheFinger) {
  auto b = make(face(), face());
  b->setLabel("Done");
  // The point is the middle of the button, 50 + 100 / 2 and 50 + 40 / 2, where the label lies over
  // the pictures; the hit must still be the button and none of its children.
  EXPECT_EQ(stage->objectUnderPoint(100, 70), b.get());
}

TEST_F(ButtonTest, ToggleLatchesAndReleases) {
  auto b = make(face(), face(), face());
  b->toggle = true;
  tap();
  EXPECT_EQ(look(*b), "ACTIV 011");
  press();
  EXPECT_EQ(b->status, "ACTIV");  // still active while pressed again
  release();
  EXPECT_EQ(look(*b), "UP 100");
  // Letting go of the latch counts as a tap just as setting it does, so the two taps give two
  // entries.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Tap+:inside"), 2);
}

TEST_F(ButtonTest, ToggleWithoutActivePictureShowsItsDownPicture) {
  auto b = make(face(), face());
  b->toggle = true;
  tap();
  EXPECT_EQ(look(*b), "ACTIV 01-");
  auto owner = make(face(), face());
  owner->activate();  // without a press: neither up nor down shows
  EXPECT_EQ(look(*owner), "ACTIV 00-");
}

// Deactivating during a press puts the button at rest at once and leaves the coming release
// without a tap. The cancellation lasts for that press only.
TEST_F(ButtonTest, DeactivateDuringAPressCancelsItsTap) {
  auto b = make(face(), face());
  press();
  b->deactivate();
  EXPECT_EQ(look(*b), "UP 10-");
  release();
  EXPECT_EQ(events, std::vector<std::string>{"Press:inside"});
  tap();  // the next press is a normal one again
  EXPECT_EQ(events.back(), "Tap+:inside");
}

// Status "ACTIV" is the one that reacts: at "UP" the call changes nothing, and at "DOWN" the
// release that follows still latches the button.
TEST_F(ButtonTest, DeactivateToggleOnlyActsOnAnActiveButton) {
  auto b = make(face(), face(), face());
  b->toggle = true;
  b->deactivateToggle();
  EXPECT_EQ(look(*b), "UP 100");
  press();
  b->deactivateToggle();  // "DOWN": nothing happens, the press goes on
  EXPECT_EQ(look(*b), "DOWN 010");
  release();
  EXPECT_EQ(look(*b), "ACTIV 011");
  b->deactivateToggle();
  EXPECT_EQ(look(*b), "UP 100");
}

TEST_F(ButtonTest, WithoutDownPictureTheUpPictureStays) {
  auto b = make(face(), nullptr);
  press();
  EXPECT_EQ(look(*b), "DOWN 1--");
  release();
  EXPECT_EQ(look(*b), "UP 1--");
}

TEST_F(ButtonTest, LabelColourFollowsTheState) {
  auto b = make(face(200, 60), face(200, 60));
  b->setFont(platform::kFontRegular);
  b->setFontColor(0x32393D);
  b->setFontColorDown(0x008ED4);
  b->setLabel("Cancel");
  ASSERT_NE(b->textField(), nullptr);
  EXPECT_EQ(b->label(), "Cancel");
  EXPECT_DOUBLE_EQ(b->textField()->boxWidth(), 200);
  // The box is 36 high with no font size set here, which puts the label at y = 12 in the 60 high
  // picture.
  EXPECT_DOUBLE_EQ(b->textField()->boxHeight(), 24 + 12);
  EXPECT_DOUBLE_EQ(b->textField()->y(), (60 - 36) / 2.0);
  EXPECT_FALSE(b->textField()->takesTouches());
  press();
  EXPECT_EQ(b->textField()->textFormat().color, 0x008ED4u);
  release();
  EXPECT_EQ(b->textField()->textFormat().color, 0x32393Du);
}

TEST_F(ButtonTest, RasterisedLabelIsTintedAndFadesBack) {
  auto b = make(face(200, 60), face(200, 60), face(200, 60));
  b->toggle = true;
  b->setFontColor(0x000000);
  b->setFontColorDown(0xFFFFFF);
  b->fontTransDuration = 0.5;
  b->setLabel("Erase");
  b->rasterFont();
  ASSERT_NE(b->textTexture(), nullptr);
  EXPECT_EQ(b->textField(), nullptr);
  EXPECT_EQ(b->label(), "");
  EXPECT_DOUBLE_EQ(b->textTexture()->x(), 0);
  EXPECT_NEAR(b->textTexture()->y() + b->textTexture()->height() / 2, 30, 0.5);
  tap();
  // No frame has been advanced since the tap, so the tint towards the down colour is complete at
  // once; only the way back is faded.
  EXPECT_EQ(b->textTexture()->colorTransform(), platform::ColorTransform::tint(0xFFFFFF, 1));
  b->deactivateToggle();
  const double t0 = stage->clock().now();
  // The fade lasts 0.5 s and the clock counts milliseconds, so running 600 ms of frames carries it
  // past its end, where the tint must be exactly the resting colour.
  for (double t = t0; t <= t0 + 600; t += platform::FrameClock::kFrameMs) stage->advanceFrame(t);
  EXPECT_EQ(b->textTexture()->colorTransform(), platform::ColorTransform::tint(0x000000, 1));
}

// A label turned into a bitmap still names the button; a description the app gave wins, and a
// new live label names it again.
TEST_F(ButtonTest, RasterisedLabelKeepsNamingTheButton) {
  auto b = make(face(200, 60), face(200, 60));
  b->setLabel("Erase");
  b->rasterFont();
  EXPECT_EQ(platform::accessName(*b), "Erase");
  b->setLabel("Keep");
  EXPECT_EQ(platform::accessName(*b), "Keep");
  b->rasterFont();
  EXPECT_EQ(platform::accessName(*b), "Keep");

  auto described = make(face(200, 60), face(200, 60));
  described->access().description = "Remove the background";
  described->setLabel("Cut");
  described->rasterFont();
  EXPECT_EQ(platform::accessName(*described), "Remove the background");
  described->setLabel("Cut again");
  EXPECT_EQ(platform::accessName(*described), "Remove the background");
}

TEST_F(ButtonTest, ChangeSizeResizesPicturesAndRealignsLabelAndIcon) {
  auto b = make(face(100, 40), face(100, 40));
  b->setIcon(face(20, 20));
  b->changeSize(300, 0);  // 0 keeps the height
  EXPECT_DOUBLE_EQ(b->upTexture()->width(), 300);
  EXPECT_DOUBLE_EQ(b->downTexture()->height(), 40);
  // The icon keeps to the right edge: 300 - 20 = 280.
  EXPECT_DOUBLE_EQ(b->icon()->x(), 280);

  b->setLabel("OK");  // its field is as wide as the up picture: 300
  b->changeSize(400, 60);
  EXPECT_DOUBLE_EQ(b->textField()->x(), 50);  // centred on the new size
  EXPECT_DOUBLE_EQ(b->textField()->y(), (60 - 36) / 2.0);
  b->changeSize(0, 0);  // keeps the size, only re-aligns
  EXPECT_DOUBLE_EQ(b->upTexture()->width(), 400);
  EXPECT_DOUBLE_EQ(b->upTexture()->height(), 60);
  EXPECT_DOUBLE_EQ(b->textField()->x(), 50);
  b->setAligment("left");
  b->fontPadding = 12;
  // Setting the padding moves nothing by itself; this call lays the label out again, now at x = 12
  // from the left instead of the centred (400 - 300) / 2 = 50.
  b->changeSize(0, 0);
  EXPECT_DOUBLE_EQ(b->textField()->x(), 12);
}

TEST_F(ButtonTest, PicturesStackUpDownActiveUnderTheLabel) {
  auto up = face(), down = face(), activ = face();
  auto b = make(up, down, activ);
  b->setLabel("x");
  EXPECT_EQ(b->getChildIndex(up.get()), 0);
  EXPECT_EQ(b->getChildIndex(down.get()), 1);
  EXPECT_EQ(b->getChildIndex(activ.get()), 2);
  EXPECT_EQ(b->getChildIndex(b->textField().get()), 3);
  auto newDown = face();
  // The new picture must take over the old one's place at index 1. Added at the end instead, it
  // would cover the active picture and the label.
  b->setDownTexture(newDown);
  EXPECT_EQ(b->getChildIndex(newDown.get()), 1);
  EXPECT_EQ(b->getChildIndex(down.get()), -1);
}

TEST_F(ButtonTest, TheKeyboardTapsAButtonAsAFingerDoesAndSeesItsState) {
  auto b = make(face(), face(), face());
  b->toggle = true;
  b->setLabel("Lock");
  // The pointer is fetched once and read again after the key presses, so the button has to keep
  // this same object up to date with its role and checked state.
  const platform::AccessInfo* info = b->accessInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->focusable);
  EXPECT_EQ(platform::accessName(*b), "Lock");

  // Tab reaches it; Enter latches it and raises what a tap raises, Space lets it go.
  EXPECT_TRUE(stage->keyDown(platform::Key::Tab));
  ASSERT_EQ(stage->keyFocus().current(), b.get());
  EXPECT_TRUE(stage->keyDown(platform::Key::Enter));
  EXPECT_EQ(look(*b), "ACTIV 011");
  EXPECT_EQ(info->role, platform::AccessRole::ToggleButton);
  EXPECT_TRUE(info->checked);
  EXPECT_TRUE(stage->keyDown(platform::Key::Space));
  EXPECT_EQ(look(*b), "UP 100");
  EXPECT_FALSE(info->checked);
  EXPECT_EQ(events, (std::vector<std::string>{"Press:inside", "Tap+:inside", "Press:inside",
                                              "Tap+:inside"}));
}
