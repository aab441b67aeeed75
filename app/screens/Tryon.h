#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class Tryon : public platform::Container {
 public:
  explicit Tryon(Main& main);

  // Takes the tool bar in; it lies inside the try-on screen.
  void addTools(const std::shared_ptr<platform::Container>& tools);

 private:
  Main& _main;
};

}  // namespace kelmora
