#pragma once

#include <cstdint>
#include <string>

#include "platform/text/Fonts.h"

namespace platform {

// Horizontal placement of lines inside a text field's box. Left and Right are the physical
// edges, also for right-to-left text. Justify stretches every line of a paragraph but its
// last across the box; it needs word wrap and acts like Left without it.
enum class TextAlign { Left, Center, Right, Justify };

// Dynamic fields display text; Input fields also take focus and edit.
enum class TextFieldType { Dynamic, Input };

// Whether a field's box follows its text, and which edge of the box stays in place. With
// word wrap on only the height follows (the width is what the text wraps to), the top
// staying in place.
enum class AutoSize { None, Left, Center, Right };

// How a field's text looks.
struct TextFormat {
  std::string font = kFontRegular;  // a face name or a fontconfig family
  double size = 12;                 // pixels
  uint32_t color = 0;               // 0xRRGGBB
  bool bold = false;
  TextAlign align = TextAlign::Left;
  double leading = 0;  // extra pixels between lines

  bool operator==(const TextFormat&) const = default;
};

}  // namespace platform
