#pragma once

#include <memory>
#include <string>

#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace kelmora {

// The help line the canvas tools show near the top of their panel until their first use:
// wrapping, centred, in white on a dark translucent band of its own that keeps it legible on
// any photo, taking no touches. `width` is the panel's.
std::shared_ptr<platform::TextField> makeToolHelp(const std::string& name, const std::string& text,
                                                  double width);

// Fades `help` out over one second after `delaySeconds`, after which it stays invisible. A
// help already gone, or on its way out, is left as it is; the returned tween (null then) may
// be killed by the caller when it goes first.
platform::TweenPtr fadeToolHelpOnce(platform::Stage& stage,
                                    const std::shared_ptr<platform::TextField>& help,
                                    double delaySeconds, const platform::TweenPtr& running);

}  // namespace kelmora
