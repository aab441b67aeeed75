/*
 * Looks tools up by id and passes them through one open and one close path. Both toggle() and the
 * closing methods end in the private close(), which keeps the canvas's hold, the remembered layer
 * and the onClosed call in step. Lookups walk the entries in the order they were added.
 */
#include "app/screens/ToolTable.h"

#include <utility>

#include "app/objects/Layer.h"

namespace kelmora {

namespace {
const std::string kNone;
}  // namespace

void ToolTable::add(std::string id, TryonTool& tool) {
  _entries.push_back({std::move(id), &tool});
}

// The pointer goes into the vector, so an add() may leave it dangling; use it at once.
const ToolTable::Entry* ToolTable::entry(std::string_view id) const {
  for (const Entry& e : _entries)
    if (e.id == id) return &e;
  return nullptr;
}

TryonTool* ToolTable::find(std::string_view id) const {
  const Entry* e = entry(id);
  return e ? e->tool : nullptr;
}

const ToolTable::Entry* ToolTable::openEntry() const {
  for (const Entry& e : _entries)
    if (e.tool->isOpen()) return &e;
  return nullptr;
}

const std::string& ToolTable::openTool() const {
  const Entry* e = openEntry();
  return e ? e->id : kNone;
}

bool ToolTable::isOpen(std::string_view id) const {
  const TryonTool* tool = find(id);
  return tool && tool->isOpen();
}

bool ToolTable::open(std::string_view id) {
  const Entry* e = entry(id);
  if (!e) return false;
  // Set before the tool is tried, so a refusal still moves the undo target.
  _undoTarget = e->id;
  if (e->tool->isOpen()) return true;
  closeOpen();
  const std::shared_ptr<Layer> layer = _canvas.activeLayer();
  if (!e->tool->openOn(layer)) return false;
  // Remembered and held only after openOn() agreed, so a refusal needs no release.
  _held = layer;
  if (layer && e->tool->hold() != TryonTool::Hold::None)
    _canvas.holdLayers(e->tool->hold(), *layer);
  return true;
}

bool ToolTable::toggle(std::string_view id) {
  const Entry* e = entry(id);
  if (!e) return false;
  if (!e->tool->isOpen()) return open(id);
  close(*e);
  // Otherwise the target stays, and undo still reaches the closed tool.
  if (!e->tool->undoesAfterOwnClose()) _undoTarget.clear();
  return false;
}

void ToolTable::close(const Entry& e) {
  // Locked before the reset, since releaseLayers needs the layer; null if it is gone or the tool
  // opened without one.
  const std::shared_ptr<Layer> layer = _held.lock();
  _held.reset();
  if (e.tool->hold() != TryonTool::Hold::None) _canvas.releaseLayers(e.tool->hold(), layer.get());
  e.tool->close();
  if (onClosed) onClosed(e.id);
}

std::string ToolTable::closeOpen() {
  const Entry* e = openEntry();
  if (!e) return {};
  close(*e);
  return e->id;
}

std::string ToolTable::closeLayerTool() {
  const Entry* e = openEntry();
  if (!e || e->tool->hold() == TryonTool::Hold::None) return {};
  close(*e);
  return e->id;
}

void ToolTable::forgetAll() {
  // Closing comes first, so that a tool lets go of its record when already shut.
  closeOpen();
  for (const Entry& e : _entries) e.tool->forgetUndo();
  _undoTarget.clear();
}

void ToolTable::recordUndo(std::string_view id) {
  if (const Entry* e = entry(id)) _undoTarget = e->id;
}

void ToolTable::undo() {
  if (TryonTool* tool = find(_undoTarget)) tool->undo();
}

bool ToolTable::allowsTransparency() const {
  const Entry* e = openEntry();
  return !e || e->tool->allowsTransparency();
}

}  // namespace kelmora
