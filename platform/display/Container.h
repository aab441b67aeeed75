#pragma once

#include <vector>

#include "platform/display/DisplayObject.h"

namespace platform {

// A display object that holds an ordered list of children, bottom first. Adding a child that
// has another parent moves it here; removing a child never destroys it while someone else
// holds it.
class Container : public DisplayObject {
 public:
  Container() = default;
  ~Container() override;

  std::string_view typeName() const override { return "Container"; }

  // Appends on top. A child already here moves to the top.
  void addChild(const DisplayObjectPtr& child);
  // Inserts at `index`, clamped to 0..numChildren().
  void addChildAt(const DisplayObjectPtr& child, int index);
  // Returns false when `child` is not a child of this container. Finding the child takes
  // constant time; the children above it move down one place.
  bool removeChild(const DisplayObject* child);
  DisplayObjectPtr removeChildAt(int index);
  // Removes every child, top first, in time linear in their number. The removal events reach
  // every listener of them as one removal after another would; children nobody listens for
  // leave without any event.
  void removeChildren();
  // Moves a child to `index` (clamped); the others keep their order.
  bool setChildIndex(const DisplayObject* child, int index);
  bool swapChildren(const DisplayObject* a, const DisplayObject* b);
  bool swapChildrenAt(int i, int j);
  // -1 when not a child. Constant time: each child keeps its place.
  int getChildIndex(const DisplayObject* child) const;
  DisplayObjectPtr getChildAt(int index) const;
  DisplayObjectPtr getChildByName(std::string_view name) const;
  int numChildren() const { return static_cast<int>(_children.size()); }
  const std::vector<DisplayObjectPtr>& children() const { return _children; }
  // True for the container itself and every descendant.
  bool contains(const DisplayObject* obj) const;

  // Off: the container (when it takes touches) is the target of every touch on its
  // children; the children themselves never are.
  bool childrenTakeTouches() const { return _childrenTakeTouches; }
  void setChildrenTakeTouches(bool v) { _childrenTakeTouches = v; }

  Rect localBounds() const override;
  Rect boundsThrough(const Matrix& toTarget) const override;
  DisplayObject* hitTest(Point p) override;
  bool coversPoint(Point local) const override;
  void paint(RenderContext& rc) const override;

 protected:
  // Lets go of every child at once, without events: for an owner that is being destroyed
  // and must see its children go while its own members still exist.
  void releaseChildren();

 private:
  void attach(const DisplayObjectPtr& child, int index);
  void detach(size_t index);
  // Writes the places of the children in [from, to) into them.
  void renumber(size_t from, size_t to);

  std::vector<DisplayObjectPtr> _children;
  bool _childrenTakeTouches = true;
};

using ContainerPtr = std::shared_ptr<Container>;

}  // namespace platform
