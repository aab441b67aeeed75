/*
 * Turns the back end's pointer, finger, wheel, key and text input into events on the display tree,
 * and keeps the press, drag, captures, focus and modal stack between those calls. A press finds
 * its target by hit test; its moves and release go to the object under the pointer first and to
 * the captures after. The finger that starts a press drives the pointer functions, while other
 * fingers reach only their own captures and the finger events. Handles refer weakly to entries the
 * stage owns, so giving one up clears a flag and the entry leaves its list later. Listeners may
 * change this state while they run, which is why targets are held by shared pointers and state is
 * looked at again after a dispatch.
 */
#include "platform/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/access/FocusManager.h"
#include "platform/display/Changes.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

namespace platform {

namespace {
// A swipe is a press and release at least this far apart (in stage pixels, along the
// dominant axis) within kSwipeMaxMs.
constexpr double kSwipeMinPixels = 40;
constexpr double kSwipeMinFraction = 0.08;  // of the stage's shorter side, when larger
constexpr double kSwipeMaxMs = 800;
}  // namespace

// One capture of the press in progress.
struct CaptureEntry {
  // Weak, so a capture does not keep its object alive; each delivery locks it and checks that it
  // is still on the stage.
  std::weak_ptr<DisplayObject> owner;
  PointerCaptureHandlers handlers;
  // Cleared when the handle goes, the press ends or the owner is found gone. The entry may stay in
  // the stage's list for a while after, so readers of the list must test this.
  bool active = true;
};

PointerCapture& PointerCapture::operator=(PointerCapture&& other) noexcept {
  // Without this test, reset() would end the very capture that is being moved in.
  if (this == &other) return *this;
  reset();
  _entry = std::move(other._entry);
  return *this;
}

// Works in any state: once the stage or the press has dropped the entry, the lock fails and only
// the empty reference is left to clear.
void PointerCapture::reset() {
  if (const std::shared_ptr<CaptureEntry> e = _entry.lock()) {
    e->active = false;
    // The handlers may hold what their owner holds; they go with the capture.
    e->handlers = {};
  }
  _entry.reset();
}

bool PointerCapture::active() const {
  const std::shared_ptr<CaptureEntry> e = _entry.lock();
  return e && e->active;
}

// One entry of the stack of open modal layers.
struct ModalEntry {
  // Weak as well: a layer that is destroyed without closing its handle simply stops counting.
  std::weak_ptr<DisplayObject> layer;
  ModalKeyHandler onKey;
  bool active = true;
};

// In an assignment from openModal the new entry is already on the stack when the old one is taken
// off here, so the stack is never without a layer in between.
ModalHandle& ModalHandle::operator=(ModalHandle&& other) noexcept {
  if (this == &other) return *this;
  reset();
  _entry = std::move(other._entry);
  return *this;
}

void ModalHandle::reset() {
  if (const std::shared_ptr<ModalEntry> e = _entry.lock()) {
    e->active = false;
    // The handler may hold what the layer holds; it goes with the entry.
    e->onKey = nullptr;
  }
  _entry.reset();
}

bool ModalHandle::active() const {
  const std::shared_ptr<ModalEntry> e = _entry.lock();
  return e && e->active;
}

Point TouchEvent::localIn(const DisplayObject& obj) const {
  return obj.globalToLocal(stage);
}

// The tween engine is built on the clock, so the clock's member has to stay declared before the
// engine's; initialisation follows the declaration order in the class.
Stage::Stage(int width, int height)
    : _width(width),
      _height(height),
      _clock(std::make_unique<FrameClock>()),
      _tweens(std::make_unique<TweenEngine>(*_clock)),
      _keyFocus(std::make_unique<FocusManager>(*this)) {}

Stage::~Stage() {
  // Captures end silently: their owners are going too.
  for (const auto& c : _captures) c->active = false;
  _captures.clear();
  for (const auto& c : _fingerCaptures) c.second->active = false;
  _fingerCaptures.clear();
  // Handles that outlive the stage then find either an inactive entry or none, and report false.
  for (const auto& m : _modals) m->active = false;
  _modals.clear();
  // The tree goes first, while the clock and the tween engine its objects may still talk to
  // exist; tweens hold their targets, so they let go before it.
  _tweens->killAll();
  releaseChildren();
  // The engine was given a reference to the clock, so it goes while the clock still exists.
  _tweens.reset();
}

void Stage::setStageSize(int width, int height) {
  if (width == _width && height == _height) return;
  _width = width;
  _height = height;
  markDisplayChanged();
}

void Stage::setBackgroundColor(uint32_t rgb) {
  // Only the low 24 bits count: 0xFF112233 and 0x112233 are the same colour and cause no redraw.
  if (_backgroundColor == (rgb & 0xFFFFFF)) return;
  _backgroundColor = rgb & 0xFFFFFF;
  markDisplayChanged();
}

void Stage::setQuality(RenderQuality q) {
  if (_quality == q) return;
  _quality = q;
  markDisplayChanged();
}

void Stage::advanceFrame(double nowMs) {
  _clock->tick(nowMs);
}

bool Stage::animating() const {
  return _clock->busy();
}

// Compares two counter values instead of keeping a flag, so whatever raises the generation need
// not know this stage.
bool Stage::needsRedraw() const {
  return displayGeneration() != _drawnGeneration;
}

// Everything changed up to this call counts as drawn, so it belongs after the drawing. A pending
// immediate request is served by the same frame and goes too.
void Stage::markDrawn() {
  _drawnGeneration = displayGeneration();
  _immediateRedraw = false;
}

// Reading clears the request, so one request leads to one extra frame.
bool Stage::takeImmediateRedraw() {
  const bool r = _immediateRedraw;
  _immediateRedraw = false;
  return r;
}

DisplayObject* Stage::hitTest(Point p) {
  if (!visible()) return nullptr;
  // Children come first; a point that none of them claims falls to the stage, so touches on the
  // empty background still have a target.
  if (DisplayObject* hit = Container::hitTest(p)) return hit;
  return this;
}

DisplayObject* Stage::objectUnderPoint(double x, double y) {
  return hitTest({x, y});
}

void Stage::dispatchTouch(const char* type, DisplayObject* target, double x, double y) {
  if (!target) target = this;
  // A listener may remove the target from the tree; this reference keeps it alive until the
  // dispatch is over.
  DisplayObjectPtr keep = target->self();
  TouchEvent e(type, {x, y}, target->globalToLocal({x, y}));
  target->dispatchEvent(e);
}

void Stage::pointerDown(double x, double y, std::optional<double> atMs) {
  // A lost release ends the old press, at the time of the new one.
  if (_pressed) pointerUp(_pointer.x, _pointer.y, atMs);
  _keyFocus->touched();
  // A press starts without a finger. fingerDown sets the primary finger once pointerDown has
  // returned, so for a mouse press it stays empty.
  _primaryFinger.reset();
  _pressed = true;
  _pointer = _pressPoint = {x, y};
  _pressTime = atMs.value_or(_clock->now());
  DisplayObject* target = objectUnderPoint(x, y);
  // Remembered weakly for the swipe, which goes to the object pressed and not to the one under the
  // release.
  _pressTarget = target->self();

  // Focus follows the touch: an input field takes it, a touch anywhere else drops it.
  setFocus(target->acceptsFocus() ? target : nullptr);

  dispatchTouch(TouchEvent::kBegin, target, x, y);
}

void Stage::pointerMove(double x, double y) {
  if (!_pressed) return;
  _pointer = {x, y};
  // The dragged object moves before the hit test, so the test sees it where the pointer has taken
  // it.
  updateDrag();
  dispatchTouch(TouchEvent::kMove, objectUnderPoint(x, y), x, y);
  // A listener of the move may have ended the press, and its captures with it.
  if (_pressed) deliverToCaptures(CaptureDelivery::Move, x, y);
}

void Stage::pointerUp(double x, double y, std::optional<double> atMs) {
  if (!_pressed) return;
  const double releaseTime = atMs.value_or(_clock->now());
  _pointer = {x, y};
  updateDrag();
  // Cleared before the dispatch, so a release listener that asks for a capture of this press is
  // refused.
  _pressed = false;
  _primaryFinger.reset();
  dispatchTouch(TouchEvent::kEnd, objectUnderPoint(x, y), x, y);
  deliverToCaptures(CaptureDelivery::Release, x, y);

  if (_inputMode != InputMode::Gesture) return;
  const double dx = x - _pressPoint.x, dy = y - _pressPoint.y;
  // The fraction takes over above a shorter side of 500 pixels: at 400 it gives 32, so 40 holds;
  // at 1000 it gives 80.
  const double minDist = std::max(kSwipeMinPixels, kSwipeMinFraction * std::min(_width, _height));
  if (releaseTime - _pressTime > kSwipeMaxMs) return;
  if (std::max(std::fabs(dx), std::fabs(dy)) < minDist) return;
  // The longer axis wins and a tie counts as horizontal. From (100, 100) to (40, 130), dx is -60
  // and dy is 30, so on a stage whose minimum is 40 the swipe is (-1, 0).
  const bool horizontal = std::fabs(dx) >= std::fabs(dy);
  SwipeEvent swipe(horizontal ? (dx < 0 ? -1 : 1) : 0, horizontal ? 0 : (dy < 0 ? -1 : 1));
  DisplayObjectPtr target = _pressTarget.lock();
  // If the pressed object has gone or left the stage meanwhile, the stage itself gets the swipe.
  if (!target || target->stage() != this) target = self();
  target->dispatchEvent(swipe);
}

void Stage::pointerCancel() {
  if (!_pressed) return;
  _pressed = false;
  _primaryFinger.reset();
  deliverToCaptures(CaptureDelivery::Lost, _pointer.x, _pointer.y);
}

PointerCapture Stage::capturePointer(DisplayObject& owner, PointerCaptureHandlers handlers) {
  if (!_pressed || owner.stage() != this) return {};
  // Sweeping here keeps the list short when captures are taken and dropped repeatedly during one
  // press.
  std::erase_if(_captures, [](const auto& c) { return !c->active; });
  auto entry = std::make_shared<CaptureEntry>();
  entry->owner = owner.self();
  entry->handlers = std::move(handlers);
  _captures.push_back(entry);
  return PointerCapture(entry);
}

// The owner is checked besides the flag, because a capture whose owner left the stage stays
// flagged active until the next delivery notices.
bool Stage::pointerCaptured() const {
  return std::any_of(_captures.begin(), _captures.end(), [this](const auto& c) {
    if (!c->active) return false;
    const DisplayObjectPtr owner = c->owner.lock();
    return owner && owner->stage() == this;
  });
}

namespace {

// Hands a move, a release or the loss to each capture of `due` that still holds.
void deliverEntries(const Stage& stage, const std::vector<std::shared_ptr<CaptureEntry>>& due,
                    bool move, bool lost, double x, double y) {
  for (const std::shared_ptr<CaptureEntry>& c : due) {
    // An earlier handler in this same round may have given this capture up.
    if (!c->active) continue;
    const DisplayObjectPtr owner = c->owner.lock();
    const bool ends = !move;
    if (!owner || owner->stage() != &stage) {
      // The owner left the stage: the capture is lost at the first delivery after.
      c->active = false;
      PointerCaptureHandlers h = std::move(c->handlers);
      // The loss is told only to an owner that still exists; for a destroyed one the handlers are
      // dropped unheard, as they may refer to it.
      if (owner && h.lost) h.lost();
      continue;
    }
    // Switched off before the handler runs, so the handle already reads as inactive inside its own
    // release or loss handler.
    if (ends) c->active = false;
    // The handlers stay alive while they run, even if the capture is given up inside them.
    PointerCaptureHandlers h = ends ? std::move(c->handlers) : c->handlers;
    if (lost) {
      if (h.lost) h.lost();
      continue;
    }
    // The local point is in the owner's space even when the pointer is far outside the owner.
    TouchEvent e(move ? TouchEvent::kMove : TouchEvent::kEnd, {x, y}, owner->globalToLocal({x, y}));
    if (move ? bool(h.move) : bool(h.release)) (move ? h.move : h.release)(e);
  }
}

}  // namespace

void Stage::deliverToCaptures(CaptureDelivery what, double x, double y) {
  // A handler may take or drop captures, or take the whole app down: work on a copy, and
  // look at each entry again before it runs.
  std::vector<std::shared_ptr<CaptureEntry>> due = _captures;
  // Emptied before the handlers run, so a capture that a handler takes for a new press is not
  // wiped with the old ones.
  if (what != CaptureDelivery::Move) _captures.clear();
  deliverEntries(*this, due, what == CaptureDelivery::Move, what == CaptureDelivery::Lost, x, y);
  if (what == CaptureDelivery::Move)
    std::erase_if(_captures, [](const auto& c) { return !c->active; });
}

void Stage::deliverToFingerCaptures(FingerId id, CaptureDelivery what, double x, double y) {
  std::vector<std::shared_ptr<CaptureEntry>> due;
  for (const auto& [finger, entry] : _fingerCaptures)
    if (finger == id) due.push_back(entry);
  if (due.empty()) return;
  // Removed before the delivery: if the same id goes down again inside a handler, the new touch
  // starts without the old captures.
  if (what != CaptureDelivery::Move)
    std::erase_if(_fingerCaptures, [id](const auto& c) { return c.first == id; });
  // The stage's own list is swept after the handlers, so the stage must outlive them.
  DisplayObjectPtr keep = self();
  deliverEntries(*this, due, what == CaptureDelivery::Move, what == CaptureDelivery::Lost, x, y);
  std::erase_if(_fingerCaptures, [](const auto& c) { return !c.second->active; });
}

// The pointer leads into the vector and is void after any finger is added or removed, so callers
// look the finger up again after a dispatch.
Stage::Finger* Stage::findFinger(FingerId id) {
  for (Finger& f : _fingers)
    if (f.id == id) return &f;
  return nullptr;
}

void Stage::dispatchFinger(const char* type, FingerId id, double x, double y, bool cancelled) {
  // Compares the text and not the pointers. Only a down is aimed at the object under the finger;
  // other types go to the stage itself.
  const bool down = std::string_view(type) == FingerEvent::kDown;
  DisplayObject* target = down ? objectUnderPoint(x, y) : this;
  DisplayObjectPtr keep = target->self();
  FingerEvent e(type, id, {x, y}, _primaryFinger == id, down);
  e.cancelled = cancelled;
  target->dispatchEvent(e);
}

void Stage::fingerDown(FingerId id, double x, double y, std::optional<double> atMs) {
  DisplayObjectPtr keep = self();
  if (findFinger(id)) fingerCancel(id);
  // Listed before the press is dispatched, so a begin listener already finds the finger in
  // fingers().
  _fingers.push_back({id, {x, y}});
  if (!_pressed) {
    pointerDown(x, y, atMs);
    // A listener of the press may have lifted the finger or pressed again.
    if (_pressed && findFinger(id)) _primaryFinger = id;
  }
  if (findFinger(id)) dispatchFinger(FingerEvent::kDown, id, x, y, false);
}

void Stage::fingerMove(FingerId id, double x, double y) {
  Finger* f = findFinger(id);
  if (!f) return;
  DisplayObjectPtr keep = self();
  f->position = {x, y};
  if (_primaryFinger == id) {
    pointerMove(x, y);
  } else {
    deliverToFingerCaptures(id, CaptureDelivery::Move, x, y);
  }
  if (findFinger(id)) dispatchFinger(FingerEvent::kMove, id, x, y, false);
}

void Stage::fingerUp(FingerId id, double x, double y, std::optional<double> atMs) {
  if (!findFinger(id)) return;
  DisplayObjectPtr keep = self();
  std::erase_if(_fingers, [id](const Finger& f) { return f.id == id; });
  // Read now because pointerUp clears the primary finger, and the event below still has to report
  // it.
  const bool primary = _primaryFinger == id;
  if (primary) {
    pointerUp(x, y, atMs);
  } else {
    deliverToFingerCaptures(id, CaptureDelivery::Release, x, y);
  }
  FingerEvent e(FingerEvent::kUp, id, {x, y}, primary, false);
  dispatchEvent(e);
}

void Stage::fingerCancel(FingerId id) {
  const Finger* f = findFinger(id);
  if (!f) return;
  DisplayObjectPtr keep = self();
  // Copied before the erase, which makes the found pointer invalid. A cancelled finger reports its
  // last known position.
  const Point at = f->position;
  std::erase_if(_fingers, [id](const Finger& g) { return g.id == id; });
  const bool primary = _primaryFinger == id;
  if (primary) {
    pointerCancel();
  } else {
    deliverToFingerCaptures(id, CaptureDelivery::Lost, at.x, at.y);
  }
  FingerEvent e(FingerEvent::kUp, id, at, primary, false);
  e.cancelled = true;
  dispatchEvent(e);
}

void Stage::cancelFingers() {
  // The primary one last, so that a gesture hears its other fingers go while its press lasts.
  while (!_fingers.empty()) {
    // Searched afresh each round, since listeners may change the list. With fingers 1, 2 and 3
    // down and 1 primary, the order is 2, 3, 1.
    auto it = std::find_if(_fingers.begin(), _fingers.end(),
                           [this](const Finger& f) { return f.id != _primaryFinger; });
    fingerCancel(it != _fingers.end() ? it->id : _fingers.front().id);
  }
}

PointerCapture Stage::captureFinger(DisplayObject& owner, FingerId id,
                                    PointerCaptureHandlers handlers) {
  if (!findFinger(id) || owner.stage() != this) return {};
  if (_primaryFinger == id) return capturePointer(owner, std::move(handlers));
  std::erase_if(_fingerCaptures, [](const auto& c) { return !c.second->active; });
  auto entry = std::make_shared<CaptureEntry>();
  entry->owner = owner.self();
  entry->handlers = std::move(handlers);
  _fingerCaptures.emplace_back(id, entry);
  return PointerCapture(entry);
}

void Stage::wheel(double x, double y, double dx, double dy, KeyModifiers mods) {
  DisplayObject* target = objectUnderPoint(x, y);
  DisplayObjectPtr keep = target->self();
  WheelEvent e({x, y}, dx, dy, mods);
  target->dispatchEvent(e);
}

void Stage::pinch(double x, double y, double scale, double rotation) {
  DisplayObject* target = objectUnderPoint(x, y);
  DisplayObjectPtr keep = target->self();
  PinchEvent e({x, y}, scale, rotation);
  target->dispatchEvent(e);
}

ModalHandle Stage::openModal(DisplayObject& layer, ModalKeyHandler onKey) {
  std::erase_if(_modals, [](const auto& m) { return !m->active; });
  auto entry = std::make_shared<ModalEntry>();
  entry->layer = layer.self();
  entry->onKey = std::move(onKey);
  _modals.push_back(entry);
  return ModalHandle(entry);
}

// Walks down from the newest entry. A layer taken off the stage with its handle still held is
// passed over, and counts again in its old place if it returns.
std::shared_ptr<ModalEntry> Stage::topModalEntry() const {
  for (auto it = _modals.rbegin(); it != _modals.rend(); ++it) {
    if (!(*it)->active) continue;
    const DisplayObjectPtr layer = (*it)->layer.lock();
    if (layer && layer->stage() == this) return *it;
  }
  return nullptr;
}

DisplayObject* Stage::topModal() const {
  const std::shared_ptr<ModalEntry> top = topModalEntry();
  return top ? top->layer.lock().get() : nullptr;
}

std::vector<DisplayObject*> Stage::modalLayers() const {
  std::vector<DisplayObject*> out;
  for (const auto& m : _modals) {
    if (!m->active) continue;
    const DisplayObjectPtr layer = m->layer.lock();
    if (layer && layer->stage() == this) out.push_back(layer.get());
  }
  return out;
}

bool Stage::keyDown(Key key, KeyModifiers mods) {
  DisplayObjectPtr target = _focus.lock();
  if (!target || target->stage() != this) target = self();
  KeyboardEvent e(KeyboardEvent::kKeyDown, key, mods);
  // A text field with the input focus hears its keys first; everything else goes to the
  // keyboard navigation first.
  const bool fieldFocused = target.get() != this && target->acceptsFocus();
  if (!fieldFocused && _keyFocus->handleKey(e, false)) return true;
  if (const std::shared_ptr<ModalEntry> top = topModalEntry()) {
    // The entry and its layer are held while the handler runs: the layer may close itself,
    // or go altogether, in it.
    const ModalKeyHandler onKey = top->onKey;
    const DisplayObjectPtr layer = top->layer.lock();
    if (onKey && onKey(e)) {
      // The key was taken from the listeners, but the focused object still applies it, provided
      // the handler neither cancelled it nor moved the focus.
      if (!e.isDefaultPrevented() && target.get() != this && _focus.lock() == target)
        target->handleKeyDown(e);
      return !e.isDefaultPrevented();
    }
  }
  const bool go = target->dispatchEvent(e);
  // The second chance for keyboard navigation: a field's listeners have heard the key and let it
  // pass, and only if navigation declines does the field apply it.
  if (go && fieldFocused && _keyFocus->handleKey(e, true)) return true;
  if (go && target.get() != this && _focus.lock() == target) target->handleKeyDown(e);
  return go;
}

bool Stage::keyUp(Key key, KeyModifiers mods) {
  DisplayObjectPtr target = _focus.lock();
  if (!target || target->stage() != this) target = self();
  KeyboardEvent e(KeyboardEvent::kKeyUp, key, mods);
  return target->dispatchEvent(e);
}

void Stage::textInput(const std::string& utf8) {
  DisplayObjectPtr target = _focus.lock();
  if (!target || target->stage() != this) return;
  TextInputEvent e(utf8);
  // The text is applied after the listeners, and only if none cancelled it and the focus is still
  // where it was.
  if (target->dispatchEvent(e) && _focus.lock() == target) target->handleTextInput(utf8);
}

void Stage::textComposition(const std::string& utf8, int cursor) {
  DisplayObjectPtr target = _focus.lock();
  if (!target || target->stage() != this) return;
  target->handleComposition(utf8, cursor);
}

bool Stage::requestExit() {
  Event e(events::kExiting, false, true);
  return dispatchEvent(e);
}

void Stage::setFocus(DisplayObject* obj) {
  // An object that does not accept focus is treated as null, so asking for it drops the present
  // focus.
  if (obj && !obj->acceptsFocus()) obj = nullptr;
  DisplayObjectPtr old = _focus.lock();
  if (old.get() == obj) return;
  DisplayObjectPtr next = obj ? obj->self() : nullptr;
  // Set before anyone is told, so focus() already gives the new object inside the focus-out
  // listeners.
  _focus = next;
  if (old) {
    old->focusChanged(false);
    FocusEvent out(FocusEvent::kFocusOut, next.get());
    old->dispatchEvent(out);
  }
  if (next) {
    next->focusChanged(true);
    FocusEvent in(FocusEvent::kFocusIn, old.get());
    next->dispatchEvent(in);
  }
  markDisplayChanged();
}

void Stage::beginDrag(DisplayObject& obj, std::optional<Rect> bounds, bool lockCenter) {
  Point inParent = obj.parent() ? obj.parent()->globalToLocal(_pointer) : _pointer;
  // The offset keeps the grip point: with the object at x 50 and the pointer at 70 it is -20, so a
  // pointer at 100 puts the object at 80.
  Point offset{obj.x() - inParent.x, obj.y() - inParent.y};
  if (lockCenter) offset = {0, 0};
  _drag = Drag{obj.self(), bounds, offset};
  // With a locked centre the object jumps to the pointer at once, without waiting for a move.
  if (lockCenter) updateDrag();
}

void Stage::endDrag(DisplayObject& obj) {
  // Ending the drag of an object that is not the one being dragged changes nothing.
  if (_drag && _drag->obj.lock().get() == &obj) _drag.reset();
}

void Stage::updateDrag() {
  if (!_drag) return;
  DisplayObjectPtr obj = _drag->obj.lock();
  if (!obj || obj->stage() != this) {
    _drag.reset();
    return;
  }
  // Converted anew at each step, because the parent may itself have moved or been scaled since the
  // drag began.
  Point inParent = obj->parent() ? obj->parent()->globalToLocal(_pointer) : _pointer;
  double nx = inParent.x + _drag->offset.x, ny = inParent.y + _drag->offset.y;
  if (const auto& b = _drag->bounds) {
    // std::clamp needs its low limit first, and a rectangle of negative width has its edges
    // swapped: left 100 and right 70 still give the range 70 to 100.
    nx = std::clamp(nx, std::min(b->left(), b->right()), std::max(b->left(), b->right()));
    ny = std::clamp(ny, std::min(b->top(), b->bottom()), std::max(b->top(), b->bottom()));
  }
  obj->setPosition(nx, ny);
}

void Stage::addRevealer(const void* owner, Revealer revealer) {
  _revealers.emplace_back(owner, std::move(revealer));
}

void Stage::removeRevealer(const void* owner) {
  // The owner pointer serves only as a key and is never followed; all entries added under it go
  // together.
  std::erase_if(_revealers, [owner](const auto& r) { return r.first == owner; });
}

bool Stage::reveal(const std::string& name) {
  // A copy: a revealer may add or remove others.
  const auto revealers = _revealers;
  for (const auto& [owner, revealer] : revealers)
    if (revealer && revealer(name)) return true;
  return false;
}

}  // namespace platform
