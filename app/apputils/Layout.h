#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"

namespace kelmora {

// The screens' layout kit: measures given in reference pixels of the 640-pixel-wide view
// become device pixels here, and the app's labels are made here.

// Reference pixels times the screen factor, rounded to the nearest whole pixel.
double scaled(double reference);
// The same as a whole number, for the widget kit's integer sizes and paddings.
int scaledInt(double reference);

// The look of a text in the app's regular face.
platform::TextFormat textFormat(double size, uint32_t color,
                                platform::TextAlign align = platform::TextAlign::Left);

// One line of text in `format` with the field's gutters above and below, in whole pixels: the
// box height that shows a one-line text of that format whole, descenders included.
double lineBoxHeight(const platform::TextFormat& format);

// A display-only, one-line text field named `name` whose text starts in `format`: it takes no
// touches and never shows a selection. Its box is left to the caller.
std::shared_ptr<platform::TextField> makeLabel(const std::string& name,
                                               const platform::TextFormat& format);

// The registry's picture `picture`, named `name` and stretched over the whole view: the
// screens' backgrounds and the popups' backdrops.
std::shared_ptr<platform::Picture> fullViewPicture(std::string_view picture,
                                                   const std::string& name);

// A popup's panel named `name`: a container holding the registry's picture `picture`
// (smoothed) as its first child, centred on the view in whole pixels.
std::shared_ptr<platform::Container> centredPanel(const std::string& name,
                                                  std::string_view picture);

}  // namespace kelmora
