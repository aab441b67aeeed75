#pragma once

#include <memory>
#include <string>

#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace kelmora {

// Words in white on a dark translucent band of their own size (as wide as the widest line,
// reaching a little past the box), wrapping and centred in a box `width` wide and as high as
// the text, taking no touches: legible on any picture. `size` is in device pixels. A text
// changed later keeps the box's height.
std::shared_ptr<platform::TextField> makeBandedText(const std::string& name,
                                                    const std::string& text, double width,
                                                    double size);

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
