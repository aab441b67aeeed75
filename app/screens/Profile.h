#pragma once

#include <string>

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
  // The progress overlay while the photo is saved: 0 hides it, any other value shows it;
  // either way the percentage text becomes "0%".
  void showPreload(int visibility = 0);
  // Percentage text := percent + "%".
  void setPreload(int percent);

  // The overlay's state as the screen draws it.
  bool preloadShown() const { return _preloadShown; }
  const std::string& preloadText() const { return _preloadText; }

 private:
  Main& _main;
  bool _preloadShown = false;
  std::string _preloadText = "0%";
};

}  // namespace kelmora
