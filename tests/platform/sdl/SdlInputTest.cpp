/*
 * Hand-built SDL events go straight into SdlInput::handle, and the tests check what the stage
 * dispatches in answer, so no window or real device is needed. The small builder functions fill in
 * the SDL_Event fields a test cares about, and StageLog turns the resulting touch, wheel and key
 * events into short strings that are compared in order. Positions depend on the window size, so
 * each test sets it before sending events. Where handle's result is checked, true means the event
 * was used and false that it was left alone. The press is state kept between calls, so the order
 * of events within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/sdl/SdlInput.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;

namespace {

// Records what the stage hears, one line an event.
struct StageLog {
  // The listeners capture this, so a log must stay at its address for as long as the stage may
  // dispatch events.
  explicit StageLog(Stage& stage) {
    for (const char* type : {TouchEvent::kBegin, TouchEvent::kMove, TouchEvent::kEnd}) {
      stage.addEventListener(type, [this](Event& e) {
        const auto& t = static_cast<TouchEvent&>(e);
        lines.push_back(e.type() + " " + num(t.stageX()) + "," + num(t.stageY()));
      });
    }
    stage.addEventListener(WheelEvent::kWheel, [this](Event& e) {
      const auto& w = static_cast<WheelEvent&>(e);
      lines.push_back("wheel " + num(w.stage.x) + "," + num(w.stage.y) + " " + num(w.deltaX) + "," +
                      num(w.deltaY));
    });
    for (const char* type : {KeyboardEvent::kKeyDown, KeyboardEvent::kKeyUp}) {
      stage.addEventListener(type, [this](Event& e) {
        const auto& k = static_cast<KeyboardEvent&>(e);
        lines.push_back(e.type() + " " + std::to_string(static_cast<int>(k.key)) +
                        (k.mods.ctrl ? " ctrl" : "") + (k.mods.shift ? " shift" : ""));
      });
    }
  }
  // Rounds to one decimal so that float noise, as in 0.1f * 200, does not reach the expected
  // strings. std::to_string writes six decimals, so stripping zeros stops at the point at the
  // latest: 100 becomes "100.000000", then "100.", then "100", while 0.7 stays "0.7".
  static std::string num(double v) {
    const double r = std::round(v * 10) / 10;
    std::string s = std::to_string(r);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  // Empties the log as it returns it, so each comparison covers just the events since the previous
  // one.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
};

// The zeroed event leaves the timestamp at 0 and, by default, names an ordinary mouse. Passing
// SDL_TOUCH_MOUSEID as which makes it an event that SDL derived from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.x = x;
  e.button.y = y;
  e.button.button = button;
  e.button.which = which;
  return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

// Finger positions are fractions of the window, not pixels: x 0.25 in a window 200 wide is pixel
// 50.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// mod is a mask of KMOD_ bits, in which left and right keys have separate bits.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

}  // namespace

TEST(SdlInput, MouseIsThePrimaryPointerAndSyntheticMouseIsIgnored) {
  auto stage = std::make_shared<Stage>(200, 100);
  SdlInput input(*stage);
  input.setWindowSize(200, 100);
  StageLog log(*stage);

  EXPECT_FALSE(input.handle(mouseMotion(5, 5)));  // no press: not a touch
  EXPECT_TRUE(input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)));
  EXPECT_TRUE(input.handle(mouseMotion(30, 40)));
  // SDL reports a touch both as a finger and as a mouse with this id. Using both would count the
  // same touch twice, so the mouse copy is dropped even while a real press is held.
  EXPECT_FALSE(input.handle(mouseMotion(90, 90, SDL_TOUCH_MOUSEID)));
  // Another button's release must not end the left button's press; the touchEnd below comes from
  // the left release at 50,60.
  EXPECT_FALSE(input.handle(mouseButton(SDL_MOUSEBUTTONUP, 90, 90, SDL_BUTTON_RIGHT)));
  EXPECT_FALSE(
      input.handle(mouseButton(SDL_MOUSEBUTTONUP, 90, 90, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
  EXPECT_TRUE(input.handle(mouseButton(SDL_MOUSEBUTTONUP, 50, 60)));
  EXPECT_FALSE(
      input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"touchBegin 10,20", "touchMove 30,40", "touchEnd 50,60"}));
  EXPECT_FALSE(stage->pointerPressed());

  // A window that is not the stage's size: positions are scaled to stage pixels.
  input.setWindowSize(100, 50);
  // The window is half the stage's size in both directions, so 10,20 doubles to 20,40. The release
  // has no motion before it and is still placed by its own position, 15,25.
  input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
  input.handle(mouseButton(SDL_MOUSEBUTTONUP, 15, 25));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"touchBegin 20,40", "touchEnd 30,50"}));
}

TEST(SdlInput, OnlyTheFirstFingerIsThePointer) {
  auto stage = std::make_shared<Stage>(200, 100);
  SdlInput input(*stage);
  input.setWindowSize(200, 100);
  StageLog log(*stage);

  // An id other than 0 shows that the pointer is the first finger to land, not a particular id.
  // The press lands at 0.25 * 200, 0.5 * 100, which is 50,50.
  EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f)));
  // The second finger is the stage's finger, not the pointer.
  EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)));
  EXPECT_TRUE(input.handle(finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f)));
  // The finger holds the press, so the mouse cannot start another one and no second touchBegin is
  // logged.
  EXPECT_FALSE(input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1)));  // a mouse meanwhile
  EXPECT_TRUE(input.handle(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f)));
  // The list keeps the order of landing, so index 1 is finger 8, moved to 0.8 * 200 = 160. The
  // size is asserted first because the next line indexes into the list.
  ASSERT_EQ(stage->fingers().size(), 2u);
  EXPECT_NEAR(stage->fingers()[1].position.x, 160, 1e-3);
  // Lifting the second finger leaves the press with finger 7, which is still down.
  EXPECT_TRUE(input.handle(finger(SDL_FINGERUP, 8, 0.8f, 0.8f)));
  EXPECT_TRUE(stage->pointerPressed());
  EXPECT_TRUE(input.handle(finger(SDL_FINGERUP, 7, 0.75f, 1.0f)));
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"touchBegin 50,50", "touchMove 100,50", "touchEnd 150,100"}));
  // The next finger down is the pointer again, whatever its id; and while the mouse holds
  // the press, a finger is a finger only, and a cancelled press takes it away too.
  input.handle(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));
  input.handle(finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
  input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5));
  // The event is used, since the stage tracks the finger, but it adds no touchBegin: the mouse
  // already has the press.
  EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f)));
  EXPECT_FALSE(stage->primaryFinger());
  // Ends the mouse's press at its last position, hence touchEnd 5,5, and removes finger 9 without
  // any release event from SDL.
  input.cancelPress();
  EXPECT_TRUE(stage->fingers().empty());
  EXPECT_EQ(log.take(), (std::vector<std::string>{"touchBegin 20,10", "touchEnd 20,10",
                                                  "touchBegin 5,5", "touchEnd 5,5"}));
  EXPECT_FALSE(stage->pointerPressed());
}

TEST(SdlInput, TwoFingersOnTheScreenAreTwoFingersAndACancelledPressLiftsThemBoth) {
  auto stage = std::make_shared<Stage>(200, 100);
  SdlInput input(*stage);
  input.setWindowSize(200, 100);
  StageLog log(*stage);
  std::vector<std::string> fingers;
  // Records how each finger left, since a finger that SDL reports as up and one taken away by a
  // cancel arrive through the same event.
  ListenerHandle onUp = stage->addEventListener<FingerEvent>(FingerEvent::kUp, [&](FingerEvent& e) {
    fingers.push_back(std::to_string(e.id) + (e.cancelled ? " cancelled" : " lifted") + " at " +
                      StageLog::num(e.stage.x) + "," + StageLog::num(e.stage.y));
  });
  input.handle(finger(SDL_FINGERDOWN, 3, 0.1f, 0.1f));
  input.handle(finger(SDL_FINGERDOWN, 4, 0.9f, 0.9f));
  input.handle(finger(SDL_FINGERMOTION, 3, 0.2f, 0.2f));
  input.cancelPress();
  // The pointer's press ends with a release where it was, as with one finger.
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"touchBegin 20,10", "touchMove 40,20", "touchEnd 40,20"}));
  // Finger 3 carries the pointer, so it counts as lifted at its last position, 0.2 * 200, 0.2 *
  // 100. Finger 4 has no press to finish and is marked cancelled where it landed.
  EXPECT_EQ(fingers, (std::vector<std::string>{"3 lifted at 40,20", "4 cancelled at 180,90"}));
  EXPECT_TRUE(stage->fingers().empty());
  EXPECT_FALSE(stage->pointerPressed());
}

TEST(SdlInput, ATrackpadPinchIsTheStagesPinchUnderTheMouse) {
  auto stage = std::make_shared<Stage>(200, 100);
  SdlInput input(*stage);
  input.setWindowSize(200, 100);
  std::vector<std::string> heard;
  ListenerHandle onPinch =
      stage->addEventListener<PinchEvent>(PinchEvent::kPinch, [&](PinchEvent& e) {
        heard.push_back(StageLog::num(e.stage.x) + "," + StageLog::num(e.stage.y) + " x" +
                        StageLog::num(e.scale) + " " + StageLog::num(e.rotation));
      });
  // Without a press this motion makes no touch, but its position is remembered and becomes the
  // centre of the pinch. The gesture's own position is left at zero.
  input.handle(mouseMotion(60, 30));
  SDL_Event pinch{};
  pinch.type = SDL_MULTIGESTURE;
  pinch.mgesture.numFingers = 2;
  pinch.mgesture.dDist = 0.1f;
  // SDL gives the turn in radians; pi / 18 is 10 degrees, the rotation expected below.
  pinch.mgesture.dTheta = static_cast<float>(std::numbers::pi / 18);
  // No touch device is known in this test: SDL says it is not the screen.
  EXPECT_TRUE(input.handle(pinch));
  pinch.mgesture.dDist = -0.1f;
  pinch.mgesture.dTheta = 0;
  input.handle(pinch);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], "60,30 x1.5 10");
  EXPECT_NEAR(SdlInput::pinchScale(0.1f) * SdlInput::pinchScale(-0.1f), 1, 1e-6)
      << "a pinch out and back in leaves the scale where it was";
  // The exact scale is the inverse of the first one, so about 1 / 1.5, which num rounds to 0.7.
  EXPECT_EQ(heard[1], "60,30 x0.7 0");
}

TEST(SdlInput, WheelKeysAndText) {
  auto stage = std::make_shared<Stage>(200, 100);
  SdlInput input(*stage);
  input.setWindowSize(200, 100);
  StageLog log(*stage);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The wheel event brings its own mouse position, so no motion has to come first.
  wheel.wheel.mouseX = 40;
  wheel.wheel.mouseY = 30;
  // Only the precise fields are set and the whole-step ones stay 0, so the logged 0.5 shows that
  // fractions of a step get through.
  wheel.wheel.preciseY = 1;
  wheel.wheel.preciseX = 0.5f;
  input.handle(wheel);
  // A flipped direction negates both axes: 0.5,1 turns into -0.5,-1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  input.handle(wheel);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"wheel 40,30 0.5,1", "wheel 40,30 -0.5,-1"}));

  EXPECT_TRUE(input.handle(keyEvent(SDL_KEYDOWN, SDLK_AC_BACK)));
  EXPECT_TRUE(input.handle(keyEvent(SDL_KEYUP, SDLK_AC_BACK)));
  EXPECT_FALSE(input.handle(keyEvent(SDL_KEYDOWN, SDLK_a)));  // typed letters come as text
  // With ctrl held the letter is a shortcut and not text, so it is sent as a key, with both
  // modifiers.
  EXPECT_TRUE(input.handle(keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL | KMOD_LSHIFT)));
  const int back = static_cast<int>(Key::Back), a = static_cast<int>(Key::A);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"keyDown " + std::to_string(back),
                                                  "keyUp " + std::to_string(back),
                                                  "keyDown " + std::to_string(a) + " ctrl shift"}));

  // Text and composition go to the focused field.
  struct Field : Box {
    bool acceptsFocus() const override { return true; }
    // Appends instead of replacing, so text delivered twice would show up in the comparison.
    void handleTextInput(const std::string& t) override { text += t; }
    void handleComposition(const std::string& t, int cursor) override {
      composing = t + "@" + std::to_string(cursor);
    }
    std::string text, composing;
  };
  auto field = std::make_shared<Field>();
  stage->addChild(field);
  stage->setFocus(field.get());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "Jäcke");
  input.handle(text);
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING;
  std::snprintf(edit.edit.text, sizeof edit.edit.text, "%s", "にほ");
  // The cursor counts characters, not bytes: 1 stands after the first kana, which takes three
  // bytes in UTF-8. It reaches the field unchanged, as "@1".
  edit.edit.start = 1;
  input.handle(edit);
  EXPECT_EQ(field->text, "Jäcke");
  EXPECT_EQ(field->composing, "にほ@1");
}

TEST(SdlInput, KeyTable) {
  const KeyModifiers none, ctrl{false, true, false};
  // An empty key means that no key event is made. Letters map only with ctrl, and b has no mapping
  // even then, while a named key such as Return keeps its meaning when ctrl is held.
  struct Case {
    SDL_Keycode sym;
    KeyModifiers mods;
    std::optional<Key> key;
  } cases[] = {
      {SDLK_AC_BACK, none, Key::Back},
      {SDLK_MENU, none, Key::Menu},
      {SDLK_APPLICATION, none, Key::Menu},
      {SDLK_AC_SEARCH, none, Key::Search},
      {SDLK_ESCAPE, none, Key::Escape},
      {SDLK_RETURN, none, Key::Enter},
      {SDLK_KP_ENTER, none, Key::Enter},
      {SDLK_TAB, none, Key::Tab},
      {SDLK_BACKSPACE, none, Key::Backspace},
      {SDLK_DELETE, none, Key::Delete},
      {SDLK_LEFT, none, Key::Left},
      {SDLK_RIGHT, none, Key::Right},
      {SDLK_UP, none, Key::Up},
      {SDLK_DOWN, none, Key::Down},
      {SDLK_HOME, none, Key::Home},
      {SDLK_END, none, Key::End},
      {SDLK_a, ctrl, Key::A},
      {SDLK_c, ctrl, Key::C},
      {SDLK_v, ctrl, Key::V},
      {SDLK_x, ctrl, Key::X},
      {SDLK_z, ctrl, Key::Z},
      {SDLK_a, none, std::nullopt},
      {SDLK_v, none, std::nullopt},
      {SDLK_b, ctrl, std::nullopt},
      {SDLK_F1, none, std::nullopt},
      {SDLK_RETURN, ctrl, Key::Enter},
  };
  for (const Case& c : cases) EXPECT_EQ(keyFromSdl(c.sym, c.mods), c.key) << SDL_GetKeyName(c.sym);

  // Mixes a right and a left key to show that either side sets the one flag.
  const KeyModifiers m = modifiersFromSdl(KMOD_RSHIFT | KMOD_LALT);
  EXPECT_TRUE(m.shift);
  EXPECT_TRUE(m.alt);
  EXPECT_FALSE(m.ctrl);
}

// A window of another shape shows the stage scaled and centred between bars: pointer, finger
// and wheel positions land where the stage is shown, and the input method's rectangle is
// placed there too.
// Presses and releases carry their event's timestamp as the host maps it onto the clock,
// so that a swipe after an idle spell is measured between the two events.
TEST(SdlInput, PressesAndReleasesCarryTheirEventsTimes) {
  auto stage = std::make_shared<Stage>(640, 960);
  SdlInput input(*stage);
  input.setWindowSize(640, 960);
  stage->setInputMode(InputMode::Gesture);
  int swipes = 0;
  stage->on<SwipeEvent>(SwipeEvent::kSwipe, [&](SwipeEvent&) { ++swipes; });
  // The host's mapping: SDL's counter started 1000 ms before the clock's 0.
  input.setEventClock([](Uint32 timestamp) { return double(timestamp) - 1000; });
  // The stage's clock now stands at 50, far behind the press to come, as after an idle spell.
  stage->advanceFrame(50);

  SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, 500, 400);
  down.button.timestamp = 6000;
  ASSERT_TRUE(input.handle(down));
  // 6000 - 1000 gives 5000, the event's mapped time; the clock's own 50 would appear here if the
  // timestamp were not used.
  EXPECT_DOUBLE_EQ(stage->pressTime(), 5000);
  stage->advanceFrame(5020);
  input.handle(mouseMotion(300, 400));
  stage->advanceFrame(5400);
  SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, 100, 400);
  // Maps to 5300, so the swipe took 300 ms. Measured by the clock, from 50 to 5400, it would have
  // taken 5350 ms.
  up.button.timestamp = 6300;
  input.handle(up);
  EXPECT_EQ(swipes, 1);

  SDL_Event touch = finger(SDL_FINGERDOWN, 3, 0.8f, 0.5f);
  touch.tfinger.timestamp = 9000;
  input.handle(touch);
  EXPECT_DOUBLE_EQ(stage->pressTime(), 8000);
  SDL_Event lift = finger(SDL_FINGERUP, 3, 0.1f, 0.5f);
  // 100 ms after the touch and with no motion between: the release position alone, 64 against 512
  // at the start, makes the swipe.
  lift.tfinger.timestamp = 9100;
  input.handle(lift);
  EXPECT_EQ(swipes, 2);
}

TEST(SdlInput, PositionsAreMappedThroughTheBars) {
  auto stage = std::make_shared<Stage>(200, 100);
  SdlInput input(*stage);
  StageLog log(*stage);
  // The scale is the smaller of the two window-to-stage ratios, and the space left over is split
  // into equal bars. At 1920 x 1080 it is min(9.6, 10.8) = 9.6, so the stage is 960 high with bars
  // of 60: the point is 50 * 9.6 = 480 and 60 + 25 * 9.6 = 300, and the field starts at 192,156.
  struct Case {
    const char* what;
    int windowW, windowH;
    int x, y;        // a window point: the stage's point (50, 25)
    SDL_Rect field;  // the stage rectangle (20, 10, 30, 20) in the window
  } cases[] = {
      {"wider", 400, 100, 150, 25, {120, 10, 30, 20}},
      {"taller", 200, 300, 50, 125, {20, 110, 30, 20}},
      {"smaller", 100, 50, 25, 13, {10, 5, 15, 10}},
      {"full screen", 1920, 1080, 480, 300, {192, 156, 288, 192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input.setWindowSize(c.windowW, c.windowH);
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, c.x, c.y));
    input.handle(mouseButton(SDL_MOUSEBUTTONUP, c.x, c.y));
    // The fractions are of the whole window, bars included, so the finger lands on the same window
    // pixel as the mouse.
    input.handle(finger(SDL_FINGERDOWN, 3, float(c.x) / c.windowW, float(c.y) / c.windowH));
    input.handle(finger(SDL_FINGERUP, 3, float(c.x) / c.windowW, float(c.y) / c.windowH));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.mouseX = c.x;
    wheel.wheel.mouseY = c.y;
    wheel.wheel.preciseY = 1;
    input.handle(wheel);
    const std::vector<std::string> lines = log.take();
    // Two lines from the mouse, two from the finger and one from the wheel, in that order. It must
    // be an assert, as lines[4] is read below.
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& l : lines) {
      // Window pixels are whole: within one stage pixel of the point.
      const size_t sp = l.find(' '), comma = l.find(',', sp);
      EXPECT_NEAR(std::stod(l.substr(sp + 1, comma - sp - 1)), 50, 1) << l;
      // std::stod stops at the first character that is not part of the number, so the deltas at
      // the end of the wheel line do no harm.
      EXPECT_NEAR(std::stod(l.substr(comma + 1)), 25, 1) << l;
    }
    EXPECT_EQ(lines[4].substr(0, 6), "wheel ");
    // The opposite direction, from stage to window: the offset of the bars is added after scaling.
    const SDL_Rect r = input.toWindow(Rect{20, 10, 30, 20});
    EXPECT_EQ(r.x, c.field.x);
    EXPECT_EQ(r.y, c.field.y);
    EXPECT_EQ(r.w, c.field.w);
    EXPECT_EQ(r.h, c.field.h);
  }
  // A press on a bar lies outside the stage.
  input.setWindowSize(400, 100);
  // The bars here are 100 wide, so 50 maps to -50 and 350 to 250. Positions are not clamped to the
  // stage's edges.
  input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50));
  input.handle(mouseButton(SDL_MOUSEBUTTONUP, 350, 50));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"touchBegin -50,50", "touchEnd 250,50"}));
}
