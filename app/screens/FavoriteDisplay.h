#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class FavoriteDisplay : public platform::Container {
 public:
  explicit FavoriteDisplay(Main& main);

 private:
  Main& _main;
};

}  // namespace kelmora
