#pragma once

#include <string>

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
  // The progress overlay while a favourite outfit is saved: 0 hides it, any other value
  // shows it; either way the percentage text becomes "0%".
  void showPreload(int visibility = 0);
  // Percentage text := percent + "%".
  void setPreload(int percent);

  // The overlay's state as the screen draws it.
  bool preloadShown() const { return _preloadShown; }
  const std::string& preloadText() const { return _preloadText; }

  // Takes the tool bar in; it lies inside the try-on screen.
  void addTools(const std::shared_ptr<platform::Container>& tools);

 private:
  Main& _main;
  bool _preloadShown = false;
  std::string _preloadText = "0%";
};

}  // namespace kelmora
