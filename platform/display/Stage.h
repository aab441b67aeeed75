#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/events/InputEvents.h"

namespace platform {

class FocusManager;
class FrameClock;
class PictureCache;
class TweenEngine;

// Sampling of pictures while drawing: High smooths the pictures that ask for it, Low draws
// every picture with nearest sampling (used during screen slides).
enum class RenderQuality { Low, High };

// Whether the platform recognises swipes (Gesture) besides the plain touches.
enum class InputMode { None, Gesture };

// What the holder of a pointer capture hears of the press it captured. Each may be empty.
struct PointerCaptureHandlers {
  // Every move of the press, wherever the pointer is, after the move's own dispatch.
  std::function<void(const TouchEvent&)> move = nullptr;
  // The release that ends the press, wherever it happens, after the release's own dispatch.
  std::function<void(const TouchEvent&)> release = nullptr;
  // The capture ended without a release: the press was cancelled, or the owner left the stage.
  std::function<void()> lost = nullptr;
};

struct CaptureEntry;
struct ModalEntry;

// What an open modal layer does with a key-down that comes to it first (see
// Stage::openModal); it answers whether it took the key.
using ModalKeyHandler = std::function<bool(KeyboardEvent&)>;

// Keeps one entry on the stage's stack of open modal layers and takes it off when it goes or
// is reset. Move-only; it may outlive the stage.
class [[nodiscard]] ModalHandle {
 public:
  ModalHandle() = default;
  ~ModalHandle() { reset(); }
  ModalHandle(ModalHandle&&) noexcept = default;
  ModalHandle& operator=(ModalHandle&& other) noexcept;
  ModalHandle(const ModalHandle&) = delete;
  ModalHandle& operator=(const ModalHandle&) = delete;

  // Takes the entry off the stack; its key handler is let go.
  void reset();
  // Whether the entry is on the stack.
  bool active() const;
  explicit operator bool() const { return active(); }

 private:
  friend class Stage;
  explicit ModalHandle(std::weak_ptr<ModalEntry> entry) : _entry(std::move(entry)) {}
  std::weak_ptr<ModalEntry> _entry;
};

// Holds a pointer capture and releases it when it goes or is reset. Move-only; it may outlive
// the stage. Empty when the capture was refused (no press in progress).
class [[nodiscard]] PointerCapture {
 public:
  PointerCapture() = default;
  ~PointerCapture() { reset(); }
  PointerCapture(PointerCapture&&) noexcept = default;
  PointerCapture& operator=(PointerCapture&& other) noexcept;
  PointerCapture(const PointerCapture&) = delete;
  PointerCapture& operator=(const PointerCapture&) = delete;

  // Gives the capture up; no handler runs.
  void reset();
  // Whether the capture still holds: the press goes on and nothing ended it.
  bool active() const;
  explicit operator bool() const { return active(); }

 private:
  friend class Stage;
  explicit PointerCapture(std::weak_ptr<CaptureEntry> entry) : _entry(std::move(entry)) {}
  std::weak_ptr<CaptureEntry> _entry;
};

// The root of a display tree: a fixed-size view in device pixels with its top-left corner at
// the origin. It owns the frame clock and the tween engine of the app, turns the back end's
// pointer, key and text input into events, and tells the back end when a redraw is due.
class Stage : public Container {
 public:
  Stage(int width, int height);
  ~Stage() override;

  std::string_view typeName() const override { return "Stage"; }

  int stageWidth() const { return _width; }
  int stageHeight() const { return _height; }
  void setStageSize(int width, int height);

  // The colour (0xRRGGBB) a frame is cleared to before the tree is drawn.
  uint32_t backgroundColor() const { return _backgroundColor; }
  void setBackgroundColor(uint32_t rgb);

  RenderQuality quality() const { return _quality; }
  void setQuality(RenderQuality q);

  // The copies of pictures that the renderer drawing this stage keeps between frames (set by
  // the renderer at each frame; empty before the first and once the renderer is gone). A part
  // of the stage drawn into a pixel buffer at the transform it is shown at can draw from them
  // (PixelBuffer::draw).
  const std::weak_ptr<PictureCache>& pictureCopies() const { return _pictureCopies; }
  void setPictureCopies(std::weak_ptr<PictureCache> copies) { _pictureCopies = std::move(copies); }

  InputMode inputMode() const { return _inputMode; }
  void setInputMode(InputMode m) { _inputMode = m; }

  FrameClock& clock() { return *_clock; }
  TweenEngine& tweens() { return *_tweens; }

  // Runs one frame at `nowMs` on the clock: due timers and delayed calls, tweens, frame
  // listeners. Drawing is the back end's, when needsRedraw() says so.
  void advanceFrame(double nowMs);
  // Whether anything is scheduled that needs frames to keep coming (timers, calls, tweens,
  // frame listeners, a press in progress does not count).
  bool animating() const;

  // True when something visible may have changed since markDrawn().
  bool needsRedraw() const;
  void markDrawn();
  // A handler asks for the frame to be drawn right after the current input event instead
  // of at the next frame tick.
  void requestImmediateRedraw() { _immediateRedraw = true; }
  bool takeImmediateRedraw();

  // --- input from the back end, in stage pixels ---
  // The primary pointer: the mouse or the first finger. A move without a press is not a
  // touch and is ignored. `atMs` is when the back end saw the press or the release, on the
  // frame clock's time line; without it the clock's now() counts (exact on the headless
  // back end, whose clock is moved by hand). A desktop loop that sleeps until input comes
  // hands the event's own time, since its clock stands still while it sleeps.
  void pointerDown(double x, double y, std::optional<double> atMs = std::nullopt);
  void pointerMove(double x, double y);
  void pointerUp(double x, double y, std::optional<double> atMs = std::nullopt);
  // When the press in progress (or the last one) began, on the frame clock's time line.
  double pressTime() const { return _pressTime; }
  // The press ends without a release (the system took the pointer away): no touch event is
  // dispatched, and every capture of the press hears `lost`.
  void pointerCancel();
  bool pointerPressed() const { return _pressed; }

  // Pointer capture: `owner` hears every move and the release of the press in progress,
  // wherever the pointer goes, through `handlers`, until the press ends (release or cancel),
  // the owner leaves the stage, or the handle goes. Several objects may hold a capture of the
  // same press; they hear it in the order they asked. A second press while one is held ends
  // the first with a release at its last point first, so its captures hear that release and
  // none of the new press. Refused (an empty handle) when no press is in progress.
  PointerCapture capturePointer(DisplayObject& owner, PointerCaptureHandlers handlers);
  // Whether any capture of the current press is held.
  bool pointerCaptured() const;
  Point pointerPosition() const { return _pointer; }

  // --- the fingers of a touch screen, in stage pixels ---
  // Each finger that is down, in the order they went down, where it is now.
  struct Finger {
    FingerId id = 0;
    Point position;
  };
  const std::vector<Finger>& fingers() const { return _fingers; }
  // The finger that drives the primary pointer, while one does.
  std::optional<FingerId> primaryFinger() const { return _primaryFinger; }
  // A finger that goes down while no press is in progress becomes the primary pointer: its
  // down, moves and lift are pointerDown, pointerMove and pointerUp, exactly as a mouse's.
  // Every other finger is told by FingerEvents only (and to the captures of that finger), so
  // a control that a first finger presses never hears a second. Each finger, the primary
  // too, is also told as a FingerEvent right after its pointer event. A down for a finger
  // that is down already ends it first (its lift was lost); a move or a lift of a finger that
  // is not down is ignored.
  void fingerDown(FingerId id, double x, double y, std::optional<double> atMs = std::nullopt);
  void fingerMove(FingerId id, double x, double y);
  void fingerUp(FingerId id, double x, double y, std::optional<double> atMs = std::nullopt);
  // The system took the finger away: the primary one's press is cancelled (pointerCancel),
  // the finger's captures hear `lost`, and its FingerEvent lift says `cancelled`.
  void fingerCancel(FingerId id);
  // Every finger is taken away (the window lost the touches).
  void cancelFingers();
  // Pointer capture of one finger: `owner` hears that finger's moves and its lift through
  // `handlers` (as TouchEvents at the finger's stage point), until the finger lifts or is
  // cancelled, the owner leaves the stage, or the handle goes. The primary finger's capture
  // is the primary pointer's (capturePointer). Refused when the finger is not down.
  PointerCapture captureFinger(DisplayObject& owner, FingerId id, PointerCaptureHandlers handlers);

  // Wheel steps over the object under (x, y); positive dy scrolls the content up. `mods`: the
  // modifier keys held.
  void wheel(double x, double y, double dx, double dy, KeyModifiers mods = {});
  // A trackpad's pinch over the object under (x, y): PinchEvent.
  void pinch(double x, double y, double scale, double rotation);
  // Returns false when a listener cancelled the key's default action.
  bool keyDown(Key key, KeyModifiers mods = {});
  bool keyUp(Key key, KeyModifiers mods = {});
  // Committed text (typing, IME result) and the IME's composition in progress.
  void textInput(const std::string& utf8);
  void textComposition(const std::string& utf8, int cursor);
  // The platform asks whether the app may quit: dispatches the cancelable "exiting" event and
  // answers whether nobody cancelled it.
  bool requestExit();

  // --- the stack of open modal layers (popups), the way a desktop toolkit keeps its modal
  // windows ---
  // Puts `layer` on top of the stack until the handle goes. Key-downs go to the top layer
  // first: its `onKey` hears each one before anything else. When onKey answers true the key
  // is taken: it is not dispatched, so no listener hears it (neither the stage's nor the
  // focused field's own), but the focused object still applies it (a field its editing)
  // unless onKey cancelled it. When onKey answers false, or while no layer is open, the key
  // is dispatched as usual: to the focused object, bubbling to the stage's listeners. Each
  // call makes one entry, also for a layer already on the stack; layers no longer on this
  // stage are passed over. Key-ups and text input do not go through the stack.
  ModalHandle openModal(DisplayObject& layer, ModalKeyHandler onKey);
  // The top layer that counts (open and on this stage), or null.
  DisplayObject* topModal() const;
  // The layers that count, bottom to top.
  std::vector<DisplayObject*> modalLayers() const;

  // The object that a touch at (x, y) would target: the topmost visible object that takes
  // touches, or the stage itself.
  DisplayObject* objectUnderPoint(double x, double y);

  // Objects that exist only while they are near the screen (the rows of a long list) can be
  // brought out by name, for scripted input that names them: a revealer scrolls the object
  // called `name` into view and answers true when it did. The owner removes its revealer
  // before it goes; revealers are asked in the order they were added.
  using Revealer = std::function<bool(const std::string& name)>;
  void addRevealer(const void* owner, Revealer revealer);
  void removeRevealer(const void* owner);
  bool reveal(const std::string& name);

  // The keyboard focus of the controls and its ring (Tab, the arrows, Enter and Space); it
  // hears every key-down first unless a text field has the input focus.
  FocusManager& keyFocus() { return *_keyFocus; }

  // The focused input field, or null.
  DisplayObject* focus() const { return _focus.lock().get(); }
  void setFocus(DisplayObject* obj);

  DisplayObject* hitTest(Point p) override;

 private:
  friend class DisplayObject;
  void beginDrag(DisplayObject& obj, std::optional<Rect> bounds, bool lockCenter);
  void endDrag(DisplayObject& obj);
  void updateDrag();
  void dispatchTouch(const char* type, DisplayObject* target, double x, double y);
  // Hands a move to the captures, or ends them all with the release (or as lost).
  enum class CaptureDelivery { Move, Release, Lost };
  void deliverToCaptures(CaptureDelivery what, double x, double y);
  // The same for the captures of one finger that is not the primary one.
  void deliverToFingerCaptures(FingerId id, CaptureDelivery what, double x, double y);
  void dispatchFinger(const char* type, FingerId id, double x, double y, bool cancelled);
  Finger* findFinger(FingerId id);

  int _width;
  int _height;
  uint32_t _backgroundColor = 0xFFFFFF;
  RenderQuality _quality = RenderQuality::High;
  std::weak_ptr<PictureCache> _pictureCopies;
  InputMode _inputMode = InputMode::None;
  std::unique_ptr<FrameClock> _clock;
  std::unique_ptr<TweenEngine> _tweens;
  std::unique_ptr<FocusManager> _keyFocus;
  uint64_t _drawnGeneration = 0;
  bool _immediateRedraw = false;

  bool _pressed = false;
  Point _pointer;
  Point _pressPoint;
  double _pressTime = 0;
  std::weak_ptr<DisplayObject> _pressTarget;
  std::weak_ptr<DisplayObject> _focus;

  struct Drag {
    std::weak_ptr<DisplayObject> obj;
    std::optional<Rect> bounds;
    Point offset;  // object position minus pointer, in the parent's space
  };
  std::optional<Drag> _drag;
  std::vector<std::shared_ptr<CaptureEntry>> _captures;
  std::vector<Finger> _fingers;
  std::optional<FingerId> _primaryFinger;
  // Captures of the fingers other than the primary one.
  std::vector<std::pair<FingerId, std::shared_ptr<CaptureEntry>>> _fingerCaptures;
  std::shared_ptr<ModalEntry> topModalEntry() const;
  // Bottom to top; entries whose handle went are dropped lazily.
  std::vector<std::shared_ptr<ModalEntry>> _modals;
  std::vector<std::pair<const void*, Revealer>> _revealers;
};

}  // namespace platform
