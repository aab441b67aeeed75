#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelmora {

class UIButton;

// A labelled button on the popups' rounded face ("BUTTONSOC_BACK"), one picture for both
// states: only the label colour tells a press (`colour` up, the accent colour down). The
// label's box is made one line of its text high and centred on the face, so that the words sit
// in its middle whatever the face's line spacing. `fontSize` is in reference pixels; a label
// too wide for the face at that size is set smaller (to two thirds of it) rather than cut.
std::shared_ptr<UIButton> makeLabelButton(const std::string& name, const std::string& label,
                                          double fontSize, uint32_t colour);

}  // namespace kelmora
