#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class NewItem : public platform::Container {
 public:
  explicit NewItem(Main& main);

  void showPopup();
  void hidePopup();

 private:
  Main& _main;
};

}  // namespace kelmora
