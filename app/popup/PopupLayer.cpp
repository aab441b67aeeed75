/*
 * Ties a container's visibility to its entry on the stage's modal stack: show() stores the handle
 * of a new entry, hide() resets it.
 */
#include "app/popup/PopupLayer.h"

#include <utility>

namespace kelmora {

PopupLayer::PopupLayer(platform::Stage& stage, platform::Container& popup, KeyHandler onKey)
    : _stage(stage), _popup(popup), _onKey(std::move(onKey)) {}

void PopupLayer::show() {
  _popup.setVisible(true);
  _entry = _stage.openModal(_popup, [this](platform::KeyboardEvent& e) {
    // False passes the key on; true keeps it from the screen below even when no onKey was given.
    if (deviceKey(e.key)) return false;
    if (_onKey) _onKey(e);
    return true;
  });
}

void PopupLayer::hide() {
  dropFocus();
  _entry.reset();
  _popup.setVisible(false);
}

void PopupLayer::dropFocus() {
  platform::DisplayObject* focused = _stage.focus();
  // Focus that lies elsewhere, such as in another popup, is left alone.
  if (focused && _popup.contains(focused)) _stage.setFocus(nullptr);
}

PopupLayer::KeyHandler PopupLayer::escapeCloses(std::function<void()> close) {
  return [close = std::move(close)](platform::KeyboardEvent& e) {
    if (e.key != platform::Key::Escape) return;
    e.preventDefault();
    if (close) close();
  };
}

bool PopupLayer::deviceKey(platform::Key key) {
  return key == platform::Key::Back || key == platform::Key::Menu || key == platform::Key::Search;
}

}  // namespace kelmora
