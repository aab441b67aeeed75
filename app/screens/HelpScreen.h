#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class HelpScreen : public platform::Container {
 public:
  explicit HelpScreen(Main& main);

 private:
  Main& _main;
};

}  // namespace kelmora
