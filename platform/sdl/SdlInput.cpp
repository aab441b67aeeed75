/*
 * Translates SDL events into calls on the stage. handle() is the entry: it maps positions to stage
 * pixels through a WindowFit computed afresh from the current sizes, then forwards them. _source
 * records which device holds the one press; the mouse and finger branches and cancelPress() share
 * it, so a mouse release reaches the stage only if its press did. Resizing and lost focus are not
 * read from events here: the owner reports them through setWindowSize() and cancelPress().
 */
#include "platform/sdl/SdlInput.h"

#include "platform/display/Stage.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace platform {

// SDL's shift, ctrl and alt masks each cover the left and the right key, so either one sets the
// flag.
KeyModifiers modifiersFromSdl(Uint16 mod) {
  KeyModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  return m;
}

std::optional<Key> keyFromSdl(SDL_Keycode key, KeyModifiers mods) {
  switch (key) {
    case SDLK_AC_BACK:
      return Key::Back;
    case SDLK_MENU:
    case SDLK_APPLICATION:
      return Key::Menu;
    case SDLK_AC_SEARCH:
      return Key::Search;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return Key::Plus;
    case SDLK_EQUALS:
      // The plus sign shares its key with the equals sign on most layouts.
      if (mods.shift) return Key::Plus;
      return std::nullopt;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_LEFTBRACKET:
      return Key::BracketLeft;
    case SDLK_RIGHTBRACKET:
      return Key::BracketRight;
    default:
      break;
  }
  // SDL's letter keycodes do not change with Shift, so Ctrl+Shift+Z also gives Key::Z; only the
  // modifiers sent along tell the two apart.
  if (!mods.ctrl) return std::nullopt;
  switch (key) {
    case SDLK_a:
      return Key::A;
    case SDLK_c:
      return Key::C;
    case SDLK_v:
      return Key::V;
    case SDLK_x:
      return Key::X;
    case SDLK_z:
      return Key::Z;
    default:
      return std::nullopt;
  }
}

void SdlInput::setWindowSize(int width, int height) {
  _windowWidth = width;
  _windowHeight = height;
}

WindowFit SdlInput::fit() const {
  // Until a size is set, the stage's own size stands in for the window's: the scale is 1 and
  // positions pass through unchanged.
  if (_windowWidth <= 0 || _windowHeight <= 0)
    return WindowFit(_stage.stageWidth(), _stage.stageHeight(), _stage.stageWidth(),
                     _stage.stageHeight());
  return WindowFit(_stage.stageWidth(), _stage.stageHeight(), _windowWidth, _windowHeight);
}

// A stage of 800x600 in a window of 1600x900 is scaled by 1.5 to 1200x900 and starts at x = 200.
// Window x 500 becomes (500 - 200) * 800 / 1200 = 200; x 100, on the bar, becomes about -67.
Point SdlInput::fromWindow(double x, double y) const {
  return fit().toStage(x, y);
}

// Finger positions come normalised to the window, 0..1.
Point SdlInput::fromFinger(float x, float y) const {
  // The window size comes from the fit, not from _windowWidth, which may still be 0; a finger at
  // 0.5 then still lands in the stage's middle.
  const WindowFit f = fit();
  return f.toStage(double(x) * f.windowWidth, double(y) * f.windowHeight);
}

SDL_Rect SdlInput::toWindow(const Rect& r) const {
  const IntRect w = fit().toWindow(r);
  return {w.x, w.y, w.width, w.height};
}

std::optional<double> SdlInput::timeOf(Uint32 timestamp) const {
  if (!_eventClock) return std::nullopt;
  return _eventClock(timestamp);
}

// The exponential makes no change a scale of 1, keeps the result positive and lets opposite
// changes cancel: 0.05 gives about 1.22, -0.05 about 0.82, and their product is 1.
double SdlInput::pinchScale(float dDist) {
  // SDL gives the change of the fingers' mean distance from their centre, in units of the
  // pad's size; a pad's fingers lie about a quarter of it apart.
  return std::exp(double(dDist) * 4);
}

void SdlInput::cancelPress() {
  if (_source != Source::None) {
    // The press is cleared before the stage is called, so a call back into this object finds it
    // already over. _last is in stage pixels already and needs no mapping.
    const Source was = std::exchange(_source, Source::None);
    if (was == Source::Finger) {
      _stage.fingerUp(_finger, _last.x, _last.y);
    } else {
      _stage.pointerUp(_last.x, _last.y);
    }
  }
  // The other fingers' lifts will not come either.
  _stage.cancelFingers();
}

bool SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      const Point p = fromWindow(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        if (_source != Source::None) return false;
        _source = Source::Mouse;
        _last = p;
        _stage.pointerDown(p.x, p.y, timeOf(e.button.timestamp));
      } else {
        // Drops a release whose press was refused because a finger held the pointer, or was
        // already ended by cancelPress().
        if (_source != Source::Mouse) return false;
        _source = Source::None;
        _stage.pointerUp(p.x, p.y, timeOf(e.button.timestamp));
      }
      return true;
    }
    case SDL_MOUSEMOTION: {
      // Recorded even with no button held, since a pinch has no position of its own and uses this
      // one. It stays in window coordinates, so a later resize is still mapped correctly.
      if (e.motion.which != SDL_TOUCH_MOUSEID) _mouse = {double(e.motion.x), double(e.motion.y)};
      if (e.motion.which == SDL_TOUCH_MOUSEID || _source != Source::Mouse) return false;
      _last = fromWindow(e.motion.x, e.motion.y);
      _stage.pointerMove(_last.x, _last.y);
      return true;
    }
    case SDL_FINGERDOWN: {
      // Every finger goes to the stage; the first while nothing is pressed is the pointer.
      const Point p = fromFinger(e.tfinger.x, e.tfinger.y);
      _stage.fingerDown(e.tfinger.fingerId, p.x, p.y, timeOf(e.tfinger.timestamp));
      // Read only after fingerDown(), so that the stage's answer can take this finger into
      // account. A finger landing while the mouse is pressed never becomes the source.
      if (_source == Source::None && _stage.primaryFinger() == e.tfinger.fingerId) {
        _source = Source::Finger;
        _finger = e.tfinger.fingerId;
        _last = p;
      }
      return true;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Point p = fromFinger(e.tfinger.x, e.tfinger.y);
      const bool primary = _source == Source::Finger && e.tfinger.fingerId == _finger;
      if (primary) _last = p;
      if (e.type == SDL_FINGERMOTION) {
        _stage.fingerMove(e.tfinger.fingerId, p.x, p.y);
      } else {
        // Frees the press for the next finger or the mouse; lifting any other finger leaves it
        // held.
        if (primary) _source = Source::None;
        _stage.fingerUp(e.tfinger.fingerId, p.x, p.y, timeOf(e.tfinger.timestamp));
      }
      return true;
    }
    case SDL_MULTIGESTURE: {
      // A touch screen's fingers arrive themselves (above); a trackpad's pinch comes only as
      // this, over the place the mouse pointer shows.
      if (_isScreen && _isScreen(e.mgesture.touchId)) return false;
      if (e.mgesture.numFingers < 2) return false;
      const Point p = fromWindow(_mouse.x, _mouse.y);
      // SDL gives the rotation in radians and the stage gets degrees: 0.1 becomes about 5.7.
      _stage.pinch(p.x, p.y, pinchScale(e.mgesture.dDist),
                   double(e.mgesture.dTheta) * 180 / std::numbers::pi);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // One notch is one step; precise values carry a touchpad's fractions.
      const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      const Point p = fromWindow(e.wheel.mouseX, e.wheel.mouseY);
      _mouse = {double(e.wheel.mouseX), double(e.wheel.mouseY)};
      // The wheel event carries no modifiers, so the keyboard's current state is asked for. The
      // flip undoes the sign SDL reverses for a flipped wheel.
      _stage.wheel(p.x, p.y, flip * e.wheel.preciseX, flip * e.wheel.preciseY,
                   modifiersFromSdl(static_cast<Uint16>(SDL_GetModState())));
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const KeyModifiers mods = modifiersFromSdl(e.key.keysym.mod);
      const std::optional<Key> key = keyFromSdl(e.key.keysym.sym, mods);
      if (!key) return false;
      // Key repeats are not filtered out, so a held key reaches keyDown() again and again.
      if (e.type == SDL_KEYDOWN) {
        _stage.keyDown(*key, mods);
      } else {
        _stage.keyUp(*key, mods);
      }
      return true;
    }
    case SDL_TEXTINPUT:
      _stage.textInput(e.text.text);
      return true;
    case SDL_TEXTEDITING:
      _stage.textComposition(e.edit.text, e.edit.start);
      return true;
    default:
      return false;
  }
}

}  // namespace platform
