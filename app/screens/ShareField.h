#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

// One input of the share forms: a caption in light grey, the box picture behind the field and
// the field itself, in black, left-aligned. The focused field tints its box; every edit by the
// user goes to `onEdit` with the field's text (what the form writes into it does not).
struct ShareField {
  std::shared_ptr<platform::TextField> caption;
  std::shared_ptr<platform::Picture> back;
  std::shared_ptr<platform::TextField> field;

  // Builds the three into `form` with the caption's top at `y` and its left edge at `x`; the
  // box is the registry's `backPicture`, `width` wide and, when `height` is above 0, that high.
  static ShareField build(platform::Container& form, const std::string& captionText,
                          const std::string& fieldName, const std::string& backPicture,
                          bool multiline, double x, double y, double width, double height,
                          std::function<void(const std::string&)> onEdit);

  // Moves all three so that the caption's top is at `y`.
  void moveTo(double y);
  // Moves all three so that the box's top is at `y`, the caption just above it.
  void placeBox(double y);
  // Where the box ends, in the form's space.
  double bottom() const;
};

}  // namespace kelmora
