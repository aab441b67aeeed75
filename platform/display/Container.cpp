/*
 * Keeps an ordered list of shared children, each pointing back to its container through a raw
 * parent pointer, and the two must change together. Adding and removing go through attach() and
 * detach(), which send events whose listeners may change the tree in the middle of the call. List
 * order is paint order, so hit testing walks it backwards. Structural changes bump the display
 * counter so that a stage knows to redraw.
 */
#include "platform/display/Container.h"

#include <algorithm>

#include "platform/display/Changes.h"
#include "platform/display/Stage.h"
#include "platform/render/RenderContext.h"

namespace platform {

namespace {

// Tells the object first, then its whole subtree, parents before children.
void dispatchStageEvent(DisplayObject& obj, const char* type) {
  Event e(type);
  obj.dispatchEvent(e);
  if (auto* c = dynamic_cast<Container*>(&obj)) {
    // Copy: listeners may change the children.
    const std::vector<DisplayObjectPtr> kids = c->children();
    for (const DisplayObjectPtr& k : kids) dispatchStageEvent(*k, type);
  }
}

}  // namespace

Container::~Container() {
  releaseChildren();
}

void Container::releaseChildren() {
  // The list is moved out first, so that destructors run by the release find this container
  // already empty. No removal events are sent on this path.
  std::vector<DisplayObjectPtr> children = std::move(_children);
  _children.clear();
  // A child held elsewhere outlives the container and would otherwise keep a dangling parent
  // pointer.
  for (const DisplayObjectPtr& c : children) c->_parent = nullptr;
  // `children` goes here: children that nobody else holds are destroyed now.
}

void Container::attach(const DisplayObjectPtr& child, int index) {
  if (!child || child.get() == this) return;
  if (auto* asContainer = dynamic_cast<Container*>(child.get());
      asContainer && asContainer->contains(this))
    return;  // a container cannot become its own descendant
  if (child->_parent == this) {
    // A child already here is only reordered, with no added or removed events.
    setChildIndex(child.get(), std::min(index, numChildren() - 1));
    return;
  }
  if (child->_parent) child->_parent->removeChild(child.get());
  // Clamped only now, because leaving the old parent runs listeners that may have changed the
  // number of children here.
  index = std::clamp(index, 0, numChildren());
  _children.insert(_children.begin() + index, child);
  child->_parent = this;
  markDisplayChanged();
  Event added(events::kAdded, true);
  child->dispatchEvent(added);
  if (stage()) dispatchStageEvent(*child, events::kAddedToStage);
}

void Container::detach(size_t index) {
  DisplayObjectPtr child = _children[index];  // keeps it alive through the events
  // Read before any listener runs, since one could take this container off the stage. Both events
  // go out while the child is still listed and still has its parent.
  const bool onStage = stage() != nullptr;
  Event removed(events::kRemoved, true);
  child->dispatchEvent(removed);
  if (onStage) dispatchStageEvent(*child, events::kRemovedFromStage);
  // Listeners may have moved the child already.
  auto it = std::find(_children.begin(), _children.end(), child);
  // The child is looked up again because the old index may now belong to another one. If it is
  // gone, its parent pointer may already name a new container and must not be cleared.
  if (it == _children.end()) return;
  _children.erase(it);
  child->_parent = nullptr;
  markDisplayChanged();
}

void Container::addChild(const DisplayObjectPtr& child) {
  if (child && child->_parent == this) {
    setChildIndex(child.get(), numChildren() - 1);
    return;
  }
  attach(child, numChildren());
}

void Container::addChildAt(const DisplayObjectPtr& child, int index) {
  attach(child, index);
}

bool Container::removeChild(const DisplayObject* child) {
  const int i = getChildIndex(child);
  if (i < 0) return false;
  detach(static_cast<size_t>(i));
  return true;
}

DisplayObjectPtr Container::removeChildAt(int index) {
  if (index < 0 || index >= numChildren()) return nullptr;
  DisplayObjectPtr c = _children[static_cast<size_t>(index)];
  detach(static_cast<size_t>(index));
  return c;
}

// Listeners may change the list during each removal, so emptiness is tested afresh every time;
// children they add are removed too.
void Container::removeChildren() {
  while (!_children.empty()) detach(_children.size() - 1);
}

bool Container::setChildIndex(const DisplayObject* child, int index) {
  const int from = getChildIndex(child);
  if (from < 0) return false;
  // The index is the child's final position: moving A to 2 in [A, B, C] erases it, leaving [B, C],
  // then inserts at 2 for [B, C, A].
  const int to = std::clamp(index, 0, numChildren() - 1);
  if (from == to) return true;
  DisplayObjectPtr c = _children[static_cast<size_t>(from)];
  _children.erase(_children.begin() + from);
  _children.insert(_children.begin() + to, c);
  markDisplayChanged();
  return true;
}

bool Container::swapChildren(const DisplayObject* a, const DisplayObject* b) {
  // An object that is not a child gives -1, which swapChildrenAt() refuses.
  return swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

bool Container::swapChildrenAt(int i, int j) {
  if (i < 0 || j < 0 || i >= numChildren() || j >= numChildren()) return false;
  if (i != j) {
    std::swap(_children[static_cast<size_t>(i)], _children[static_cast<size_t>(j)]);
    markDisplayChanged();
  }
  return true;
}

int Container::getChildIndex(const DisplayObject* child) const {
  for (size_t i = 0; i < _children.size(); ++i)
    if (_children[i].get() == child) return static_cast<int>(i);
  return -1;
}

DisplayObjectPtr Container::getChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return _children[static_cast<size_t>(index)];
}

DisplayObjectPtr Container::getChildByName(std::string_view name) const {
  for (const DisplayObjectPtr& c : _children)
    if (c->name() == name) return c;
  return nullptr;
}

bool Container::contains(const DisplayObject* obj) const {
  // Climbs from the object through its parents, so a container contains itself and null is
  // contained nowhere.
  for (const DisplayObject* p = obj; p; p = p->parent())
    if (p == this) return true;
  return false;
}

Rect Container::localBounds() const {
  return boundsThrough(Matrix{});
}

Rect Container::boundsThrough(const Matrix& toTarget) const {
  // Each child's transform comes first, then the way to the target. Visibility is not asked here,
  // so hidden children count, unlike in coversPoint().
  Rect r;
  for (const DisplayObjectPtr& c : _children)
    r = r.united(c->boundsThrough(c->transform().then(toTarget)));
  // The clip rectangle is in this container's own coordinates and has to be mapped to the target
  // before it can cut the bounds.
  if (clipRect()) r = r.intersected(toTarget.transformRect(*clipRect()));
  return r;
}

bool Container::coversPoint(Point local) const {
  for (const DisplayObjectPtr& c : _children) {
    if (!c->visible()) continue;
    // The inverse takes the point into the child's coordinates: for a child shifted by 10, x = 15
    // becomes 5. The child's clip is tested here because coversPoint() does not test the
    // container's own.
    const Point cl = c->transform().inverted().transformPoint(local);
    if (c->clipRect() && !c->clipRect()->contains(cl)) continue;
    if (c->coversPoint(cl)) return true;
  }
  return false;
}

DisplayObject* Container::hitTest(Point p) {
  if (!visible()) return nullptr;
  // The point arrives in the parent's coordinates, so each level undoes just its own transform
  // before passing it down.
  const Point local = transform().inverted().transformPoint(p);
  if (clipRect() && !clipRect()->contains(local)) return nullptr;
  // With touches for children off, the container answers as a single target wherever a child
  // covers the point. With them on, it never returns itself, only a hit from a child or null.
  if (!_childrenTakeTouches) return takesTouches() && coversPoint(local) ? this : nullptr;
  // Topmost first. Keep the child alive while it is tested.
  for (size_t i = _children.size(); i-- > 0;) {
    DisplayObjectPtr c = _children[i];
    if (DisplayObject* hit = c->hitTest(local)) return hit;
  }
  return nullptr;
}

// Later children are drawn over earlier ones, which is why the last child is the topmost.
void Container::paint(RenderContext& rc) const {
  for (const DisplayObjectPtr& c : _children) rc.drawChild(*c);
}

}  // namespace platform
