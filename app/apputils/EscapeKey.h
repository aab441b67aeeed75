#pragma once

#include <functional>

#include "app/apputils/ScreenIndex.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

// Escape, on a keyboard, does what a screen's back button does: while `screen` is the one
// the navigator shows, a key-down of Escape that nothing before has taken calls `back`.
// `back` answers whether it took the key; a taken key is not passed on. While a popup is
// open the stage hands its keys to the popup (see PopupLayer), so `back` is not called then.
platform::ListenerHandle listenForEscape(platform::Stage& stage, ScreenIndex screen,
                                         std::function<bool()> back);

}  // namespace kelmora
