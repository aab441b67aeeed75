#pragma once

#include <string>

namespace platform {

// What the app may ask about the device it runs on.
struct DeviceInfo {
  // The runtime's family: "LNX" on the Linux desktop; phone back ends answer "AND..." (Android)
  // or "IOS..." (iOS), and the app tells phones from desktops by that prefix.
  std::string platformId;
  // The screen's resolution in pixels: the display's bounds while a desktop display is open,
  // else the stage size the host reported with setHostScreenSize().
  int screenWidth = 0;
  int screenHeight = 0;
};

DeviceInfo currentDevice();

// The screen size to report when no display is open (the headless host's stage size).
void setHostScreenSize(int width, int height);

}  // namespace platform
