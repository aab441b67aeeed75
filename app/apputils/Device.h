#pragma once

#include <string>
#include <string_view>

#include "app/apputils/DeviceProfiles.h"

namespace kelmora {

// The device the app runs on, as every part that lays out, scales or asks for pictures reads
// it: the view's size, the device profile chosen for it (its name, its screen factor and
// whether no table row matched) and the platform family.
//
// This is the one home of that state. Model measures the profile once at start-up (use())
// and gives the platform family when it is built; Model's static accessors forward here.
// Before the first use() the view is 0x0 with the factor 1, which is what parts built on
// their own in tests see unless the test sets a profile itself.
class Device {
 public:
  static int viewWidth() { return _viewWidth; }
  static int viewHeight() { return _viewHeight; }
  static double screenFactor() { return _profile.factor; }
  // True when no row of the profile table matched the view.
  static bool isDefault() { return _profile.isDefault; }
  // The profile's name, which picks the start screen's title pictures.
  static const std::string& name() { return _profile.device; }

  // The longer side of a piece's thumbnail at factor 1, in pixels.
  static constexpr int kThumbSize = 240;
  // The longer side of a piece's thumbnail on this device.
  static double thumbSide() { return kThumbSize * screenFactor(); }

  // The platform family, from the environment's platform id ("AND..." or "IOS...").
  static bool isAndroid() { return _platformId.starts_with("AND"); }
  static bool isIOS() { return _platformId.starts_with("IOS"); }
  static bool isMobile() { return isAndroid() || isIOS(); }

  // The profile chosen for a view of `viewWidth` x `viewHeight` pixels.
  static void use(const DeviceProfile& profile, int viewWidth, int viewHeight);
  // The platform id of the environment the app runs in ("" when it is gone).
  static void setPlatform(std::string_view platformId);
  // Back to the state before any use(): a 0x0 view, factor 1, no platform.
  static void reset();

 private:
  static inline DeviceProfile _profile{};
  static inline int _viewWidth = 0;
  static inline int _viewHeight = 0;
  static inline std::string _platformId;
};

}  // namespace kelmora
