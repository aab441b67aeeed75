#pragma once

#include "platform/display/Geometry.h"

// Where a help page draws its page dots, in the page's reference pixels (640 x 960), so that
// the help screen can make them touchable.
namespace kelmora::art {

inline constexpr int kHelpPageCount = 11;
inline constexpr double kHelpDotPitch = 22;
inline constexpr double kHelpDotsY = 34 + 892 - 40;  // the card's bottom less the dots' inset

// The centre of dot `index` (0 the first page's).
inline platform::Point helpDotCentre(int index) {
  const double firstX = 28 + 584 / 2.0 - (kHelpPageCount - 1) * kHelpDotPitch / 2;
  return {firstX + index * kHelpDotPitch, kHelpDotsY};
}

}  // namespace kelmora::art
