#include "app/apputils/DeviceProfiles.h"

#include <algorithm>
#include <array>

namespace kelmora {

namespace {

struct Row {
  const char* key;
  const char* device;
  double factor;
};

// The phone profiles of the 640-pixel-wide reference screens use factor 1, which is also
// what the width rule would give them.
constexpr std::array<Row, 11> kProfiles{{
    {"640x960:960x640", "IPHONE_4", 1},
    {"640x1136:1136x640", "IPHONE_5", 1},
    {"480x800:800x480", "ANDROID_1", 0.75},
    {"600x1024:1024x600", "ANDROID_2", 0.9375},
    {"600x976:976x600", "ANDROID_2", 0.9375},
    {"720x1280:1280x720", "ANDROID_3", 1.125},
    {"800x1232:1232x800", "ANDROID_5", 1.25},
    {"800x1280:1280x800", "ANDROID_5", 1.25},
    {"768x1280:1280x768", "ANDROID_6", 1.2},
    {"768x1232:1232x768", "ANDROID_6", 1.2},
    {"768x1024:1024x768", "ANDROID_1", 1.2},  // the tablet keeps the small phone's name
}};

constexpr double kReferenceWidth = 640;

}  // namespace

std::string resolutionKey(int width, int height) {
  const int s = std::min(width, height), l = std::max(width, height);
  return std::to_string(s) + "x" + std::to_string(l) + ":" + std::to_string(l) + "x" +
         std::to_string(s);
}

DeviceProfile profileForKey(std::string_view key, int stageWidth) {
  for (const Row& r : kProfiles)
    if (key == r.key) return {r.device, r.factor, false};
  return {"ANDROID_5", stageWidth / kReferenceWidth, true};
}

}  // namespace kelmora
