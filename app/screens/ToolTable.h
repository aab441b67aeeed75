#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/screens/TryonTool.h"

namespace kelmora {

class Layer;

// The try-on tools in one table, keyed by their tool-bar button's id. The tool bar (Tools)
// reads it to know which buttons toggle a tool and what such a tap does; the workspace
// (Tryon) to close the tool whose layer goes, for Escape and for Ctrl+Z.
//
// Which tool is open is each tool's own state (TryonTool::isOpen); the table keeps at most
// one open, since opening one closes the open one first. Around a tool it opens, the table
// has the canvas hold the layers as the tool asks (TryonTool::Hold), on the layer it opened
// the tool on, and lets them go on close. A tool that refuses to open leaves nothing open
// and nothing held.
//
// The undo target is the tool the table was last asked to open, refused or not, or the one
// that last told the table it took a record (recordUndo: a panel's handle pressed, a gesture
// on the canvas); undo goes to it, open or closed, until another is asked for or a tool whose
// undo ends with its own close (the magic wand) is toggled shut. A tool may be in the table
// for its undo alone: one that never opens has no button that toggles it.
class ToolTable {
 public:
  // What the table needs of the workspace: the layer a tool opens on and the hold on layers.
  class Canvas {
   public:
    virtual std::shared_ptr<Layer> activeLayer() const = 0;
    virtual void holdLayers(TryonTool::Hold hold, Layer& layer) = 0;
    // `layer` is the one held, null once it is gone.
    virtual void releaseLayers(TryonTool::Hold hold, Layer* layer) = 0;

   protected:
    ~Canvas() = default;
  };

  struct Entry {
    std::string id;
    TryonTool* tool = nullptr;
  };

  explicit ToolTable(Canvas& canvas) : _canvas(canvas) {}
  ToolTable(const ToolTable&) = delete;
  ToolTable& operator=(const ToolTable&) = delete;

  // The tool must outlive the table's use of it.
  void add(std::string id, TryonTool& tool);
  const std::vector<Entry>& entries() const { return _entries; }
  TryonTool* find(std::string_view id) const;

  // The open tool's id, "" when none is open.
  const std::string& openTool() const;
  bool isOpen(std::string_view id) const;

  // Opens `id` on the canvas's active layer, closing the open tool first; answers whether
  // `id` is open afterwards. `id` becomes the undo target either way.
  bool open(std::string_view id);
  // A toggle button's tap: closes `id` when it is open, opens it otherwise. Answers whether
  // it is open afterwards.
  bool toggle(std::string_view id);
  // Closes the open tool; answers its id, "" when none was open.
  std::string closeOpen();
  // The same, only when the open tool holds layers (it works on a layer that is going).
  std::string closeLayerTool();

  void undo();
  // `id` took a record of a change: undo goes to it now. An id not in the table is ignored.
  void recordUndo(std::string_view id);
  const std::string& undoTarget() const { return _undoTarget; }
  // Closes the open tool and has every tool let go of its undo record; undo then goes
  // nowhere until a tool is asked for again (a new login starts with a clean workspace).
  void forgetAll();
  // Whether the transparency button may change the active piece now.
  bool allowsTransparency() const;

  // Heard after a tool closed, whatever closed it.
  std::function<void(const std::string& id)> onClosed;

 private:
  const Entry* entry(std::string_view id) const;
  const Entry* openEntry() const;
  void close(const Entry& e);

  Canvas& _canvas;
  std::vector<Entry> _entries;
  std::string _undoTarget;
  // The layer the open tool was opened on.
  std::weak_ptr<Layer> _held;
};

}  // namespace kelmora
