#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class FavoriteDisplay : public platform::Container {
 public:
  explicit FavoriteDisplay(Main& main);

  // FIXME: the favourite viewer's feature builds these out; until then the calls land here.
  void hideImage();
  // After its favourite was deleted: moves on to the next or leaves.
  void deleteFav();

 private:
  Main& _main;
};

}  // namespace kelmora
