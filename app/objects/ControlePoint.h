#pragma once

#include <functional>
#include <memory>

#include "app/apputils/EnvelopeMesh.h"
#include "platform/display/Container.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

// One corner control of the distort tool: the container's position is the corner; inside
// it, the corner square at the origin and two handles whose positions are their offsets from
// the corner. All three squares are pointSize_int wide and centred on their positions; the
// handles (white, accent outline, 70 % opacity) lie above the corner square, and two accent
// lines join the corner to each handle.
//
//   pressed      drags                               the owner hears
//   corner       the whole control, handles along    beforeDrag(), then kChange on each move
//   a handle     that handle only (its offset)       beforeDrag(), then kChange on each move
//
// `beforeDrag` is the owner's (the distort tool takes its undo record there); the control
// knows nothing else of it.
//
// A drag is unbounded and follows the press wherever the pointer goes until the release.
// While it moves, the stage draws with nearest sampling, as during a screen slide: the
// mesh is redrawn on every move, and the frame after the release smooths it again.
class ControlePoint : public platform::Container {
 public:
  static constexpr const char* kChange = "change";

  explicit ControlePoint(std::function<void()> beforeDrag);
  ~ControlePoint() override;

  // The corner in the parent's coordinates and the handles' offsets.
  EnvelopeMesh::Corner corner() const;
  void setCorner(const EnvelopeMesh::Corner& c);

  // Clears the lines and draws them again from the corner to each handle.
  void draw();
  // Ends any drag, removes the squares, clears the lines and leaves the tool.
  void remove();

  const std::shared_ptr<platform::Shape>& cornerSquare() const { return _corner; }
  const std::shared_ptr<platform::Shape>& anchorH() const { return _anchorH; }
  const std::shared_ptr<platform::Shape>& anchorV() const { return _anchorV; }
  bool dragging() const { return _drag.active(); }

  int pointSize_int = 0;

 private:
  std::shared_ptr<platform::Shape> square(const char* name, bool handle);
  void startDrag(platform::DisplayObject& square, const platform::TouchEvent& e);
  void follow(const platform::TouchEvent& e);
  void endDrag();

  std::function<void()> _beforeDrag;
  std::shared_ptr<platform::Shape> _lines;
  std::shared_ptr<platform::Shape> _corner;
  std::shared_ptr<platform::Shape> _anchorH;
  std::shared_ptr<platform::Shape> _anchorV;
  platform::ListenerHandle _presses[3];
  platform::PointerCapture _drag;
  // The object being dragged and the offset between it and the finger, in its parent.
  platform::DisplayObject* _dragged = nullptr;
  platform::Point _grab;
  // The stage whose quality this drag lowered, to raise again when it ends.
  platform::Stage* _loweredQuality = nullptr;
};

}  // namespace kelmora
