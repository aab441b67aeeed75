#pragma once

#include <functional>

#include "app/apputils/ScreenIndex.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

// Escape, on a keyboard, does what a screen's back button does: while `screen` is the one
// the navigator shows, a key-down of Escape that nothing before has taken calls `back`.
// `back` answers whether it took the key (false, for instance, while a popup above the
// screen is open: the popup then has the key to itself). A taken key is not passed on.
platform::ListenerHandle listenForEscape(platform::Stage& stage, ScreenIndex screen,
                                         std::function<bool()> back);

}  // namespace kelmora
