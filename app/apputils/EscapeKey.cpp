/*
 * Registers a key-down listener that filters Escape by the active screen before handing it to a
 * callback.
 */
#include "app/apputils/EscapeKey.h"

#include <utility>

#include "app/apputils/Navigator.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

platform::ListenerHandle listenForEscape(platform::Stage& stage, ScreenIndex screen,
                                         std::function<bool()> back) {
  return stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown,
      [screen, back = std::move(back)](platform::KeyboardEvent& e) {
        // The active screen is read at each key press, so the listener may be registered before
        // its screen is shown.
        if (e.key != platform::Key::Escape || e.isDefaultPrevented()) return;
        if (Navigator::activScreen() != screen) return;
        if (back()) e.preventDefault();
      });
}

}  // namespace kelmora
