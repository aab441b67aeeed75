#pragma once

#include "platform/display/Container.h"
#include "platform/display/PixelBuffer.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class Tryon : public platform::Container {
 public:
  explicit Tryon(Main& main);

  // FIXME: the try-on screen's feature builds these out; until then the calls land here.
  // The photo of the user to dress, from the picture popup.
  void showMedia(const platform::PixelBufferPtr& bitmap);
  // Clears the canvas (the delete popup's canvas mode).
  void clearScreen();
  // The progress overlay while a favourite outfit is saved.
  void showPreload(int visibility = 0);
  void setPreload(int percent);

  // Takes the tool bar in; it lies inside the try-on screen.
  void addTools(const std::shared_ptr<platform::Container>& tools);

 private:
  Main& _main;
};

}  // namespace kelmora
