#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class DeletePopup : public platform::Container {
 public:
  explicit DeletePopup(Main& main);

  // Keeps the mode (0 piece, 1 favourite, 3 try-on canvas) and shows the popup.
  void showPopup(int type);
  void hidePopup();

  int deleteType = 0;

 private:
  Main& _main;
};

}  // namespace kelmora
