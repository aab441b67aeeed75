#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class ImageChoose : public platform::Container {
 public:
  explicit ImageChoose(Main& main);

  // Shows the popup; target 0 is the try-on photo, 1 the profile photo.
  void showPopup(int type = 0);
  void hidePopup();

  int type_int = 0;

 private:
  Main& _main;
};

}  // namespace kelmora
