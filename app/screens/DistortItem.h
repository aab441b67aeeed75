#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "app/apputils/EnvelopeMesh.h"
#include "app/screens/TryonTool.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/events/EventDispatcher.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace kelmora {

class Layer;
class ControlePoint;

// The distort tool of the try-on workspace: the active piece laid over a 15 x 15 grid whose
// edges and rows are Bezier curves drawn by four corner controls (cpTL, cpTR, cpBL, cpBR),
// shown live in an overlay of the whole view while the controls move (EnvelopeMesh has the
// formulas). The layer's frame is hidden meanwhile, so neither the screen nor the composite
// shows the piece twice; the mesh shows it unturned, at its current scale.
//
// Closing bakes: the mesh is drawn into a view-sized transparent picture, cropped to what is
// not black, and becomes the layer's pixels at scale 1, centred on the frame (which turns it
// again by its angle).
//
// It opens on the layer it is handed and refuses one whose picture has not loaded. While it
// is open every layer is frozen (Hold::All) and the transparency button changes nothing.
//
// Undo: a stack of at most five records of the four controls, taken when the tool opens and
// at each press on a square before it moves; undo restores the newest and drops it. The
// stack goes when the tool closes.
class DistortItem : public platform::Container, public TryonTool {
 public:
  using Record = EnvelopeMesh::Corners;
  static constexpr size_t kMaxUndo = 5;

  DistortItem(double appWidth, double appHeight);
  ~DistortItem() override;

  // Opens on the layer's picture and frame; refuses while the picture has no pixels.
  bool openOn(const std::shared_ptr<Layer>& layer) override;
  // Bakes the mesh into the layer and closes; nothing while the tool is not shown.
  void close() override;
  bool isOpen() const override { return visible(); }
  void undo() override;
  void forgetUndo() override;
  Hold hold() const override { return Hold::All; }
  bool allowsTransparency() const override { return false; }
  const std::shared_ptr<platform::TextField>& help() const override { return help_tf; }
  void setUndo();
  // Redraws the mesh from the controls.
  void update();

  // The controls as they are now, in view coordinates.
  Record controls() const;
  const std::deque<Record>& undoValue() const { return _undoValue; }
  ControlePoint* control(int corner) const;
  const std::shared_ptr<platform::Shape>& mesh() const { return holder; }

  const int rows = EnvelopeMesh::kSide;
  const int cols = EnvelopeMesh::kSide;

 private:
  void envelopeDistord();
  void removeControls();

  EnvelopeMesh _mesh;
  std::vector<int> indices;
  std::vector<double> _uv;
  std::shared_ptr<ControlePoint> cpTL, cpTR, cpBL, cpBR;
  platform::ListenerHandle _changes[4];
  std::shared_ptr<platform::Shape> holder;
  std::shared_ptr<platform::Shape> controlesHolder;
  std::weak_ptr<Layer> contHolder;
  std::shared_ptr<platform::Container> activImage_sp;
  std::shared_ptr<platform::Picture> bitmap0;
  // The same pixels at the picture's scale: measures and places the mesh.
  std::shared_ptr<platform::Picture> bitmap;
  std::deque<Record> _undoValue;
  std::shared_ptr<platform::TextField> help_tf;
  platform::TweenPtr _helpFade;
};

}  // namespace kelmora
