#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kelmora {

class UIButton;

// The "Worn today" button of the try-on screen's and the favourite viewer's headers, named
// `wornButton`: a tick over the word "Worn", as wide as the headers' icon buttons.
std::shared_ptr<UIButton> makeWornButton();
// The home screen's footer button to the calendar, named `calendarButton`: a calendar over
// the word "Calendar", as large as the footers' buttons.
std::shared_ptr<UIButton> makeCalendarButton();
// A footer button of the calendar: `glyph` over `caption`, named `name`; `width` reference
// pixels wide (0: as wide as the footers' buttons and a little more, for a word).
std::shared_ptr<UIButton> makeFooterButton(const std::string& name, char32_t glyph,
                                           std::string_view caption, int width = 0);

}  // namespace kelmora
