#include "platform/display/Container.h"

#include <algorithm>

#include "platform/display/Changes.h"
#include "platform/display/Stage.h"
#include "platform/render/RenderContext.h"

namespace platform {

namespace {

// Built once: "removedFromStage" is too long to be made without an allocation.
const std::string kAddedType = events::kAdded;
const std::string kAddedToStageType = events::kAddedToStage;
const std::string kRemovedType = events::kRemoved;
const std::string kRemovedFromStageType = events::kRemovedFromStage;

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

// Whether an event of `type` dispatched below `from` can reach a listener on its way, in the
// capture or the bubble phase: one on `from` or an ancestor of it.
bool heardFrom(const DisplayObject* from, const std::string& type) {
  for (const DisplayObject* p = from; p; p = p->parent())
    if (p->hasEventListener(type)) return true;
  return false;
}

// Whether an object of the subtree of `obj` listens to `type`.
bool heardWithin(const DisplayObject& obj, const std::string& type) {
  if (obj.hasEventListener(type)) return true;
  if (const auto* c = dynamic_cast<const Container*>(&obj))
    for (const DisplayObjectPtr& k : c->children())
      if (heardWithin(*k, type)) return true;
  return false;
}

// Dispatching an event nobody hears changes nothing, so the tree's events go only where a
// listener is waiting for them: filling or clearing a long list costs no event per row.
void dispatchAdded(DisplayObject& child, const Container& parent) {
  if (child.hasEventListener(kAddedType) || heardFrom(child.parent(), kAddedType)) {
    Event added(events::kAdded, true);
    child.dispatchEvent(added);
  }
  if (parent.stage() &&
      (heardFrom(child.parent(), kAddedToStageType) || heardWithin(child, kAddedToStageType)))
    dispatchStageEvent(child, events::kAddedToStage);
}

void dispatchRemoved(DisplayObject& child, bool onStage) {
  if (child.hasEventListener(kRemovedType) || heardFrom(child.parent(), kRemovedType)) {
    Event removed(events::kRemoved, true);
    child.dispatchEvent(removed);
  }
  if (onStage && (heardFrom(child.parent(), kRemovedFromStageType) ||
                  heardWithin(child, kRemovedFromStageType)))
    dispatchStageEvent(child, events::kRemovedFromStage);
}

}  // namespace

Container::~Container() {
  releaseChildren();
}

void Container::releaseChildren() {
  std::vector<DisplayObjectPtr> children = std::move(_children);
  _children.clear();
  for (const DisplayObjectPtr& c : children) {
    c->_parent = nullptr;
    c->_indexInParent = -1;
  }
  // `children` goes here: children that nobody else holds are destroyed now.
}

void Container::attach(const DisplayObjectPtr& child, int index) {
  if (!child || child.get() == this) return;
  if (auto* asContainer = dynamic_cast<Container*>(child.get());
      asContainer && asContainer->contains(this))
    return;  // a container cannot become its own descendant
  if (child->_parent == this) {
    setChildIndex(child.get(), std::min(index, numChildren() - 1));
    return;
  }
  if (child->_parent) child->_parent->removeChild(child.get());
  index = std::clamp(index, 0, numChildren());
  _children.insert(_children.begin() + index, child);
  child->_parent = this;
  renumber(static_cast<size_t>(index), _children.size());
  markDisplayChanged();
  dispatchAdded(*child, *this);
}

void Container::detach(size_t index) {
  DisplayObjectPtr child = _children[index];  // keeps it alive through the events
  dispatchRemoved(*child, stage() != nullptr);
  // Listeners may have moved the child already.
  if (child->_parent != this) return;
  const auto at = static_cast<size_t>(child->_indexInParent);
  _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(at));
  child->_parent = nullptr;
  child->_indexInParent = -1;
  renumber(at, _children.size());
  markDisplayChanged();
}

void Container::renumber(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) _children[i]->_indexInParent = static_cast<int>(i);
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

void Container::removeChildren() {
  // Top first, as one removal after another. A child that nobody would hear leave (no
  // listener of its removal on it, above it, or of leaving the stage within it) is let go
  // without events; after any that had listeners everything is looked at again, since they
  // may have changed the tree.
  auto heardAbove = [this](bool onStage) {
    return heardFrom(this, kRemovedType) || (onStage && heardFrom(this, kRemovedFromStageType));
  };
  bool onStage = stage() != nullptr;
  bool above = heardAbove(onStage);
  while (!_children.empty()) {
    const size_t last = _children.size() - 1;
    DisplayObject& top = *_children[last];
    if (above || top.hasEventListener(kRemovedType) ||
        (onStage && heardWithin(top, kRemovedFromStageType))) {
      detach(last);
      onStage = stage() != nullptr;
      above = heardAbove(onStage);
      continue;
    }
    // Goes at the end of the turn, as a detached child does: destroyed unless held elsewhere.
    const DisplayObjectPtr gone = std::move(_children.back());
    _children.pop_back();
    gone->_parent = nullptr;
    gone->_indexInParent = -1;
    markDisplayChanged();
  }
}

bool Container::setChildIndex(const DisplayObject* child, int index) {
  const int from = getChildIndex(child);
  if (from < 0) return false;
  const int to = std::clamp(index, 0, numChildren() - 1);
  if (from == to) return true;
  DisplayObjectPtr c = _children[static_cast<size_t>(from)];
  _children.erase(_children.begin() + from);
  _children.insert(_children.begin() + to, c);
  renumber(static_cast<size_t>(std::min(from, to)), static_cast<size_t>(std::max(from, to)) + 1);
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
    _children[static_cast<size_t>(i)]->_indexInParent = i;
    _children[static_cast<size_t>(j)]->_indexInParent = j;
    markDisplayChanged();
  }
  return true;
}

int Container::getChildIndex(const DisplayObject* child) const {
  return child && child->_parent == this ? child->_indexInParent : -1;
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
