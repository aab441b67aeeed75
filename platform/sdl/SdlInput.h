#pragma once

#include <SDL.h>

#include <functional>
#include <optional>

#include "platform/display/Geometry.h"
#include "platform/events/InputEvents.h"
#include "platform/sdl/WindowFit.h"

namespace platform {

class Stage;

// The app's key for an SDL key, or nullopt for keys the app does not use. A, C, V and X
// count only with Ctrl held (select all, copy, paste, cut); typed letters arrive as text.
std::optional<Key> keyFromSdl(SDL_Keycode key, KeyModifiers mods);
KeyModifiers modifiersFromSdl(Uint16 mod);

// Turns SDL's pointer, wheel, key and text events into the stage's input. The primary
// pointer is the left mouse button or the first finger on a touch screen, whichever went
// down first; while a finger holds the press the mouse is ignored. Every finger goes to the
// stage's fingers (Stage::fingerDown): while the mouse or another finger holds the press it
// is a finger only. The mouse events SDL makes up from touches are ignored (the fingers
// themselves arrive as touches). A trackpad's pinch (SDL's multi-finger gesture from a touch
// device that is not the screen) is the stage's pinch over the mouse pointer; the wheel
// carries the modifier keys held.
//
// Kept apart from the window so that the mapping can be driven with hand-made events.
class SdlInput {
 public:
  explicit SdlInput(Stage& stage) : _stage(stage) {}

  // The window's size in SDL's window coordinates. The stage is shown in it scaled uniformly
  // and centred (WindowFit); pointer and wheel positions are mapped back to stage pixels,
  // and positions on the bars beside the stage lie outside it.
  void setWindowSize(int width, int height);
  WindowFit fit() const;

  // Maps an event's timestamp (SDL's milliseconds) onto the stage's frame clock, so that a
  // press and its release carry the times they happened at, not the clock's last tick. Unset,
  // they carry the clock's now().
  using EventClock = std::function<double(Uint32 timestamp)>;
  void setEventClock(EventClock clock) { _eventClock = std::move(clock); }

  // Answers whether a touch device is the screen (its fingers arrive as fingers), not a
  // trackpad. Unset, no device is the screen.
  using TouchDeviceKind = std::function<bool(SDL_TouchID)>;
  void setTouchDeviceKind(TouchDeviceKind isScreen) { _isScreen = std::move(isScreen); }

  // Forwards `e` to the stage when it is input; answers whether it was.
  bool handle(const SDL_Event& e);

  // Ends a press whose release will not come (the window lost the focus while pressed): the
  // pointer is released where it was last, every other finger is cancelled.
  void cancelPress();

  // The scale of a trackpad pinch for SDL's change of the fingers' distance.
  static double pinchScale(float dDist);

  // A rectangle in stage pixels in window coordinates (for the input method's window).
  SDL_Rect toWindow(const Rect& stageRect) const;

 private:
  enum class Source { None, Mouse, Finger };

  Point fromWindow(double x, double y) const;
  Point fromFinger(float x, float y) const;
  std::optional<double> timeOf(Uint32 timestamp) const;

  Stage& _stage;
  int _windowWidth = 0;
  int _windowHeight = 0;
  Source _source = Source::None;
  SDL_FingerID _finger = 0;
  Point _last;
  // Where the mouse pointer was last seen, in window coordinates.
  Point _mouse;
  EventClock _eventClock;
  TouchDeviceKind _isScreen;
};

}  // namespace platform
