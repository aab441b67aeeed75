#pragma once

#include <memory>
#include <string>

#include "app/art/EmptyScenes.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

// What a list or the canvas shows while it is empty: a small drawn picture and, under it, one
// centred line that says what to do, in the text colour. It takes no touches, so the list or
// canvas below it keeps working. The container's origin is the top-left corner of a box
// `width` wide; the picture stands centred in it, the line below the picture.
struct EmptyState {
  std::shared_ptr<platform::Container> holder;
  std::shared_ptr<platform::Picture> picture;
  std::shared_ptr<platform::TextField> line;
  // From the picture's top to the line's bottom.
  double height = 0;
};

// `name` names the holder; the picture is `name` + "Picture", the line `name` + "Text".
EmptyState makeEmptyState(const std::string& name, art::EmptyScene scene, const std::string& text,
                          double width);

}  // namespace kelmora
