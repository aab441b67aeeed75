/*
 * Turns key presses into a focus that walks over the controls of a stage's display tree. No list
 * of controls is kept: a step that needs one collects it from the tree again, drops what is not
 * showing and sorts the rest. handleKey() picks next(), move() or activate(), and a change of
 * focus goes through focus(), which sets the weak reference, the stage's input focus and the ring
 * flag before told() dispatches the event. touched() clears the flag but keeps the reference, so a
 * later Tab resumes from there.
 */
#include "platform/access/FocusManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/access/Access.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

namespace platform {

namespace {

// An object that accepts the input focus counts without any AccessInfo; others need one that is
// both focusable and enabled.
bool isControl(const DisplayObject& obj) {
  if (obj.acceptsFocus()) return true;
  const AccessInfo* info = obj.accessInfo();
  return info && info->focusable && info->enabled;
}

bool disabled(const DisplayObject& obj) {
  const AccessInfo* info = obj.accessInfo();
  return info && !info->enabled;
}

// Every control under `obj`, in tree order, that is visible (itself and every ancestor up to
// `obj`; `hiddenToo`: also the hidden ones, as a list hides its rows beyond the window) and
// not inside a disabled part or inside another control.
void collect(DisplayObject& obj, std::vector<DisplayObject*>& out, bool hiddenToo = false) {
  if ((!obj.visible() && !hiddenToo) || disabled(obj)) return;
  if (isControl(obj)) {
    // A control that takes no touches is left out unless it accepts the input focus. The walk
    // stops here either way, so parts inside a control are not listed on their own.
    if (obj.takesTouches() || obj.acceptsFocus()) out.push_back(&obj);
    return;
  }
  auto* box = dynamic_cast<Container*>(&obj);
  if (!box || !box->childrenTakeTouches()) return;
  for (const DisplayObjectPtr& child : box->children()) collect(*child, out, hiddenToo);
}

Point centreOf(const DisplayObject& obj) {
  const Rect r = obj.getBounds(nullptr);
  return {r.x + r.width / 2, r.y + r.height / 2};
}

bool visibleChain(const DisplayObject& obj) {
  for (const DisplayObject* o = &obj; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}

bool within(const DisplayObject* inner, const DisplayObject* outer) {
  for (const DisplayObject* o = inner; o; o = o->parent())
    if (o == outer) return true;
  return false;
}

// Reading order: lines from the top down, each from left to right.
void readingOrder(std::vector<DisplayObject*>& list) {
  struct Placed {
    DisplayObject* obj;
    Rect r;
  };
  std::vector<Placed> placed;
  placed.reserve(list.size());
  for (DisplayObject* o : list) placed.push_back({o, o->getBounds(nullptr)});
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.r.y + a.r.height / 2 < b.r.y + b.r.height / 2;
  });
  list.clear();
  size_t start = 0;
  while (start < placed.size()) {
    // The entry with the highest centre sets the line: with y 0 and height 40, a centre at 35
    // joins it and one at 45 starts the next line.
    const Rect& first = placed[start].r;
    size_t end = start + 1;
    while (end < placed.size()) {
      const double mid = placed[end].r.y + placed[end].r.height / 2;
      if (mid < first.y || mid > first.y + first.height) break;
      ++end;
    }
    // This reorders the entries `first` refers into, so `first` must not be read after it.
    std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(start),
                     placed.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Placed& a, const Placed& b) { return a.r.x < b.r.x; });
    for (size_t i = start; i < end; ++i) list.push_back(placed[i].obj);
    start = end;
  }
}

// How far `to` lies from `from` in the direction (dx, dy), with sideways distance counting
// double; infinity when it does not lie that way.
double distanceThatWay(Point from, Point to, int dx, int dy) {
  // For dx 1, dy 0 and a target 30 to the right and 10 down, along is 30 and aside 10, giving 50;
  // a target 45 straight to the right wins with 45.
  const double along = (to.x - from.x) * dx + (to.y - from.y) * dy;
  const double aside = std::abs((to.x - from.x) * dy) + std::abs((to.y - from.y) * dx);
  if (along < 1) return std::numeric_limits<double>::infinity();
  return along + 2 * aside;
}

}  // namespace

DisplayObject* FocusManager::scope() const {
  if (DisplayObject* top = _stage.topModal()) return top;
  return &_stage;
}

bool FocusManager::showing(DisplayObject& obj) const {
  if (!visibleChain(obj)) return false;
  const Point c = centreOf(obj);
  if (c.x < 0 || c.y < 0 || c.x >= _stage.stageWidth() || c.y >= _stage.stageHeight()) return false;
  for (const DisplayObject* o = &obj; o; o = o->parent()) {
    if (!o->clipRect()) continue;
    // A clip is in its owner's coordinates, so the centre is converted for each ancestor.
    const Point local = o->globalToLocal(c);
    const Rect& clip = *o->clipRect();
    if (local.x < clip.x || local.y < clip.y || local.x > clip.x + clip.width ||
        local.y > clip.y + clip.height)
      return false;
  }
  // A hit test cannot find an entry that takes no touches, so the checks above suffice for it.
  if (obj.acceptsFocus() && !obj.takesTouches()) return true;
  // A hit on a descendant counts as well; something else lying over the centre makes the control
  // not showing.
  return within(_stage.objectUnderPoint(c.x, c.y), &obj);
}

std::vector<DisplayObject*> FocusManager::controls() const {
  std::vector<DisplayObject*> all;
  collect(*scope(), all);
  std::vector<DisplayObject*> shown;
  for (DisplayObject* o : all)
    if (showing(*o)) shown.push_back(o);
  readingOrder(shown);
  return shown;
}

DisplayObject* FocusManager::current() const {
  DisplayObject* field = _stage.focus();
  // The stage's input focus wins over the stored reference. The result owns nothing, so callers
  // take a shared_ptr before running handlers that may drop the object.
  DisplayObject* obj = field && field->stage() == &_stage ? field : _focused.lock().get();
  if (!obj || obj->stage() != &_stage || !within(obj, scope())) return nullptr;
  // Clips and covers are not tested here: a control scrolled out of its window stays current, and
  // activate() checks showing() itself.
  if (!visibleChain(*obj)) return nullptr;
  return obj;
}

void FocusManager::told() {
  Event e(kFocusRingChange, false, false);
  _stage.dispatchEvent(e);
}

void FocusManager::focus(DisplayObject* obj) {
  _focused = obj ? obj->weak_from_this() : std::weak_ptr<DisplayObject>();
  if (obj && obj->acceptsFocus()) {
    if (_stage.focus() != obj) _stage.setFocus(obj);
  } else if (_stage.focus()) {
    // A field left with the input focus would still be what current() returns, hiding the new
    // control.
    _stage.setFocus(nullptr);
  }
  _shown = obj != nullptr;
  told();
}

bool FocusManager::next(bool back) {
  const std::vector<DisplayObject*> list = controls();
  if (list.empty()) return false;
  DisplayObject* now = current();
  const auto at = std::find(list.begin(), list.end(), now);
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  std::ptrdiff_t i = 0;
  // Also reached when the current control is no longer showing; the walk then restarts at an end
  // of the list.
  if (at == list.end()) {
    i = back ? n - 1 : 0;
  } else if (!_shown) {
    // The first key after a touch shows the ring where the focus was.
    i = at - list.begin();
  } else {
    // Adding n - 1 steps back without a negative remainder: with 5 controls, back from 0 gives 4 %
    // 5 = 4, and forward from 4 gives 5 % 5 = 0.
    i = ((at - list.begin()) + (back ? n - 1 : 1)) % n;
  }
  focus(list[static_cast<size_t>(i)]);
  return true;
}

bool FocusManager::move(int dx, int dy) {
  DisplayObject* now = current();
  if (!now) return next(false);
  if (!_shown) {
    focus(now);
    return true;
  }
  const Point from = centreOf(*now);
  DisplayObject* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  // Inside a list that scrolls the arrows go along its rows first, also those beyond its
  // window, which it then brings in.
  for (DisplayObject* o = now->parent(); o; o = o->parent()) {
    const AccessInfo* info = o->accessInfo();
    // The nearest ancestor with a reveal handler is the list; the break below keeps outer ones out
    // of it.
    if (!info || !info->reveal) continue;
    std::vector<DisplayObject*> rows;
    collect(*o, rows, true);
    for (DisplayObject* r : rows) {
      if (r == now) continue;
      const double d = distanceThatWay(from, centreOf(*r), dx, dy);
      if (d < bestDistance) bestDistance = d, best = r;
    }
    if (best) {
      // The handler may rebuild the rows, so the row and a copy of the function are held through
      // the call.
      const std::shared_ptr<DisplayObject> hold = best->shared_from_this();
      const auto reveal = info->reveal;
      reveal(*best);
      if (best->stage() != &_stage || !showing(*best)) best = nullptr;
    }
    break;
  }
  if (!best) {
    for (DisplayObject* o : controls()) {
      if (o == now) continue;
      const double d = distanceThatWay(from, centreOf(*o), dx, dy);
      if (d < bestDistance) bestDistance = d, best = o;
    }
  }
  if (!best) return false;
  focus(best);
  return true;
}

bool FocusManager::activate() {
  DisplayObject* now = current();
  if (!now) return false;
  if (now->acceptsFocus()) {
    focus(now);
    return true;
  }
  // The press goes to a point on the stage, so on a covered control it would land on whatever lies
  // above.
  if (!showing(*now)) return false;
  const std::shared_ptr<DisplayObject> hold = now->shared_from_this();
  const Point c = centreOf(*now);
  // While this is set, touched() returns early, so a press made by a key does not hide the ring.
  _activating = true;
  _stage.pointerDown(c.x, c.y);
  _stage.pointerUp(c.x, c.y);
  _activating = false;
  told();
  return true;
}

bool FocusManager::handleKey(const KeyboardEvent& e, bool fieldFirst) {
  // This comes before the control's own key handler, which therefore does not hear Ctrl or Alt
  // combinations.
  if (e.mods.ctrl || e.mods.alt) return false;
  if (fieldFirst) {
    if (e.key != Key::Tab) return false;
    return next(e.mods.shift);
  }
  DisplayObject* now = current();
  if (now && _shown) {
    const AccessInfo* info = now->accessInfo();
    if (info && info->keys) {
      const std::shared_ptr<DisplayObject> hold = now->shared_from_this();
      const auto keys = info->keys;
      if (keys(e)) {
        told();
        return true;
      }
    }
  }
  switch (e.key) {
    case Key::Tab:
      return next(e.mods.shift);
    case Key::Enter:
    case Key::Space:
      // With the ring hidden, Enter, Space and the arrows are not taken, so no key acts on a
      // control the user cannot see marked; Tab brings the ring back.
      return _shown && activate();
    case Key::Left:
      return now && _shown && move(-1, 0);
    case Key::Right:
      return now && _shown && move(1, 0);
    case Key::Up:
      return now && _shown && move(0, -1);
    case Key::Down:
      return now && _shown && move(0, 1);
    default:
      return false;
  }
}

void FocusManager::touched() {
  if (_activating || !_shown) return;
  _shown = false;
  told();
}

}  // namespace platform
