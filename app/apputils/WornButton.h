#pragma once

#include <memory>

namespace kelmora {

class UIButton;

// The "Worn today" button of the try-on screen's and the favourite viewer's headers, named
// `wornButton`: a tick over the word "Worn", as wide as the headers' icon buttons.
std::shared_ptr<UIButton> makeWornButton();

}  // namespace kelmora
