#pragma once

#include "platform/display/Container.h"

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class Profile : public platform::Container {
 public:
  explicit Profile(Main& main);

 private:
  Main& _main;
};

}  // namespace kelmora
