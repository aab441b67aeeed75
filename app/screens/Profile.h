#pragma once

#include "platform/display/Container.h"
#include "platform/display/PixelBuffer.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class Profile : public platform::Container {
 public:
  explicit Profile(Main& main);

  // FIXME: the profile screen's feature builds these out; until then the calls land here.
  // The user's new photo, from the picture popup.
  void newUserPhoto(const platform::PixelBufferPtr& bitmap);
  // The progress overlay while the photo is saved.
  void showPreload(int visibility = 0);
  void setPreload(int percent);

 private:
  Main& _main;
};

}  // namespace kelmora
