#pragma once

#include <string>
#include <string_view>

namespace kelmora {

// The device profile chosen at start-up: the name that picks the title pictures and the
// screen factor by which layout measures and pictures are multiplied.
struct DeviceProfile {
  std::string device;
  double factor = 1;
  // True when no row of the table matched and the factor came from the stage width.
  bool isDefault = false;
};

// "SxL:LxS" with S the smaller and L the larger side, so that the key does not depend on
// the orientation.
std::string resolutionKey(int width, int height);

// The first table row whose key equals `key`; for no match, "ANDROID_5" with the factor
// stageWidth / 640 and isDefault set.
DeviceProfile profileForKey(std::string_view key, int stageWidth);

}  // namespace kelmora
