#pragma once

#include <functional>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

// What makes a container one of the stage's popups: shown, it goes on top of the stage's
// stack of open popups; hidden, it leaves the stack. While it is the top it has the keyboard
// to itself: `onKey` hears every key-down first and the screen below hears none, except the
// device keys (Back, Menu, Search), which the popup never hears and which go on to the app's
// device handler as they do while no popup is open. A key the popup does not cancel still
// edits the focused field.
class PopupLayer {
 public:
  using KeyHandler = std::function<void(platform::KeyboardEvent&)>;

  PopupLayer(platform::Stage& stage, platform::Container& popup, KeyHandler onKey);
  PopupLayer(const PopupLayer&) = delete;
  PopupLayer& operator=(const PopupLayer&) = delete;

  // Shows the popup and puts it on top of the stack, also when it was open already.
  void show();
  // Takes the focus away when it lies in the popup, hides the popup and takes it off the
  // stack.
  void hide();
  // Takes the focus away when it lies in the popup.
  void dropFocus();
  // Whether it is on the stack.
  bool open() const { return _entry.active(); }

  platform::Stage& stage() const { return _stage; }

  // A key handler for a popup whose one key is Escape: it cancels the key and runs `close`.
  static KeyHandler escapeCloses(std::function<void()> close);
  // The keys that never stop at a popup.
  static bool deviceKey(platform::Key key);

 private:
  // The stage outlives the app; the popup may go after Main's own part is gone.
  platform::Stage& _stage;
  platform::Container& _popup;
  KeyHandler _onKey;
  platform::ModalHandle _entry;
};

}  // namespace kelmora
