#pragma once

#include <memory>

#include "platform/text/TextField.h"

namespace kelmora {

class Layer;

// One tool of the try-on workspace as the tool table drives it (resize, rotate, eraser,
// magic wand, distort). The table opens it on the layer it works on (the active layer, null
// when there is none), closes it, asks whether it is open and hands it the bar's undo. The
// tool's own state is the one answer to "is it open"; a tool that cannot open (no layer, or
// a picture still loading) answers false and changes nothing.
class TryonTool {
 public:
  // What the workspace does with its layers while the tool is open.
  enum class Hold {
    None,   // nothing: layers are still selected and dragged
    Layer,  // the tool's layer takes no drag and dragging is off
    All,    // every layer is frozen: none is selected or dragged
  };

  virtual ~TryonTool() = default;

  // Opens on `layer`; answers whether it opened.
  virtual bool openOn(const std::shared_ptr<Layer>& layer) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The bar's undo, whether the tool is open or not.
  virtual void undo() = 0;
  // Lets go of the undo record: the canvas it was taken on belongs to a login that ended.
  virtual void forgetUndo() = 0;
  // The help line the tool shows near the top of its panel, or null.
  virtual const std::shared_ptr<platform::TextField>& help() const;

  virtual Hold hold() const { return Hold::None; }
  // Whether the transparency button may change the piece while the tool is open.
  virtual bool allowsTransparency() const { return true; }
  // Whether the bar's undo still reaches the tool after its own button has closed it.
  virtual bool undoesAfterOwnClose() const { return true; }
};

inline const std::shared_ptr<platform::TextField>& TryonTool::help() const {
  static const std::shared_ptr<platform::TextField> none;
  return none;
}

}  // namespace kelmora
