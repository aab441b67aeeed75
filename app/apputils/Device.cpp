/*
 * Writes the shared static device state: use() sets profile and view size together, setPlatform()
 * the id separately, reset() clears both.
 */
#include "app/apputils/Device.h"

namespace kelmora {

void Device::use(const DeviceProfile& profile, int viewWidth, int viewHeight) {
  _profile = profile;
  _viewWidth = viewWidth;
  _viewHeight = viewHeight;
}

void Device::setPlatform(std::string_view platformId) {
  _platformId = platformId;
}

void Device::reset() {
  _profile = DeviceProfile{};
  _viewWidth = 0;
  _viewHeight = 0;
  _platformId.clear();
}

}  // namespace kelmora
