#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/display/Geometry.h"
#include "platform/events/EventDispatcher.h"

namespace platform {

class Container;
class Stage;
class RenderContext;
class KeyboardEvent;
struct AccessInfo;

// A node of the display list: position, scale, rotation (degrees), opacity, visibility, a
// colour transform, an optional clip rectangle and a name. Objects are held by
// std::shared_ptr; a container holds its children and a child knows its parent weakly.
//
// Sizes follow one rule everywhere: width() and height() are the size of the object's bounds
// in its parent's space (its own scale and rotation included), and setting one changes the
// scale so that the bounds take that size.
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
 public:
  ~DisplayObject() override;

  // A short kind name for dumps: "Container", "Picture", "Shape", "TextField", "Stage".
  virtual std::string_view typeName() const = 0;

  const std::string& name() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }

  double x() const { return _x; }
  double y() const { return _y; }
  void setX(double v);
  void setY(double v);
  void setPosition(double x, double y);
  double scaleX() const { return _scaleX; }
  double scaleY() const { return _scaleY; }
  void setScaleX(double v);
  void setScaleY(double v);
  void setScale(double v);
  // Degrees, kept in (-180, 180].
  double rotation() const { return _rotation; }
  void setRotation(double degrees);
  // Opacity 0..1. An object at opacity 0 is not drawn but still takes touches.
  double alpha() const { return _alpha; }
  void setAlpha(double v);
  // An invisible object is neither drawn nor touched, and neither are its children.
  bool visible() const { return _visible; }
  void setVisible(bool v);
  const ColorTransform& colorTransform() const { return _colorTransform; }
  void setColorTransform(const ColorTransform& ct);
  // A rectangle in the object's own coordinates outside of which neither the object nor its
  // children are drawn or touched.
  const std::optional<Rect>& clipRect() const { return _clipRect; }
  void setClipRect(std::optional<Rect> r);

  // Whether touches can make this object their target. Off: touches pass through it, to
  // its children (containers) or to whatever lies below.
  bool takesTouches() const { return _takesTouches; }
  void setTakesTouches(bool v) { _takesTouches = v; }

  // Local to parent.
  Matrix transform() const;

  double width() const;
  double height() const;
  virtual void setWidth(double w);
  virtual void setHeight(double h);

  // The content's extent in the object's own coordinates (no transform of its own applied).
  virtual Rect localBounds() const = 0;
  // Bounds in the space of `targetSpace` (null: the root of this object's tree, the stage
  // when the object is on one).
  Rect getBounds(const DisplayObject* targetSpace) const;
  // Bounds of the content transformed by `toTarget`; containers unite their children's.
  virtual Rect boundsThrough(const Matrix& toTarget) const;

  // Own coordinates to the root's (the stage's) and back.
  Matrix concatenatedTransform() const;
  Point localToGlobal(Point p) const;
  Point globalToLocal(Point p) const;
  // Own coordinates to those of `other` (null: the root).
  Matrix transformTo(const DisplayObject* other) const;

  Container* parent() const { return _parent; }
  // The root of the tree when it is a stage, else null.
  Stage* stage() const;
  void removeFromParent();

  // Hit-testing. `p` is in the parent's space. Answers the object that becomes the target
  // of a touch at p, or null when the touch passes through this subtree.
  virtual DisplayObject* hitTest(Point p);
  // Whether the content covers `local` (own coordinates), whatever the touch flags say.
  virtual bool coversPoint(Point local) const = 0;

  // Input focus, for text input fields. The stage calls the hooks below on the focused
  // object after the matching event has been dispatched and not cancelled.
  virtual bool acceptsFocus() const { return false; }
  virtual void focusChanged(bool /*focused*/) {}
  virtual void handleKeyDown(const KeyboardEvent& /*e*/) {}
  virtual void handleTextInput(const std::string& /*utf8*/) {}
  virtual void handleComposition(const std::string& /*utf8*/, int /*cursor*/) {}

  // Drags this object with the primary pointer: the offset between pointer and object is
  // kept, and the position is clamped to `bounds` (in the parent's space) when given. The
  // drag lasts until stopDrag(), also past the release. One drag at a time per stage.
  void startDrag(std::optional<Rect> bounds = std::nullopt, bool lockCenter = false);
  void stopDrag();

  // Draws the object's own content (containers: their children) in the context's current
  // transform; visibility, opacity, colour transform and clip are handled by the caller.
  virtual void paint(RenderContext& rc) const = 0;

  std::shared_ptr<DisplayObject> self() { return shared_from_this(); }

  // What the keyboard navigation and assistive tools know of the object (role, name, states;
  // platform/access/Access.h). access() makes the description on first use; accessInfo() is
  // null until then.
  AccessInfo& access();
  const AccessInfo* accessInfo() const { return _access.get(); }

  // The text a text field shows, for dumps and scripts; empty for everything else.
  virtual std::string displayText() const { return {}; }
  // Words that a dump line adds after the object's common fields (state a script may read);
  // empty for most objects.
  virtual std::string dumpDetails() const { return {}; }

  // For the renderer's damage tracking. A number no other object of the process has.
  uint64_t serial() const { return _serial; }
  // Bumped by every change of the object's own properties or content.
  uint64_t version() const { return _version; }
  // What the object's look depends on besides its own version (a picture's buffer, a
  // drawing's commands and bitmaps): while the first value stays the same the second only
  // grows with every change.
  virtual std::pair<uint64_t, uint64_t> lookStamp() const { return {0, 0}; }
  // The extent paint() draws into, in the object's own coordinates; the local bounds unless
  // the content is drawn larger.
  virtual Rect paintBounds() const { return localBounds(); }

 protected:
  DisplayObject();
  EventDispatcher* propagationParent() const override;
  // Asks for a redraw and bumps version().
  void changed();

 private:
  friend class Container;
  std::string _name;
  double _x = 0, _y = 0, _scaleX = 1, _scaleY = 1, _rotation = 0, _alpha = 1;
  bool _visible = true;
  bool _takesTouches = true;
  ColorTransform _colorTransform;
  std::optional<Rect> _clipRect;
  std::unique_ptr<AccessInfo> _access;
  Container* _parent = nullptr;
  // The place in the parent's children, kept by the parent on every insert, removal and
  // reorder; -1 without a parent.
  int _indexInParent = -1;
  uint64_t _serial;
  uint64_t _version = 1;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace platform
