#pragma once

#include <algorithm>
#include <cmath>

#include "platform/display/Geometry.h"

namespace platform {

// Where a stage of fixed size is shown in a window of another: scaled uniformly to the
// largest size that fits, centred, with bars on the two sides the stage does not reach.
struct WindowFit {
  int stageWidth = 0, stageHeight = 0;
  int windowWidth = 0, windowHeight = 0;
  // The stage's rectangle in the window.
  IntRect view;

  WindowFit() = default;
  WindowFit(int stageW, int stageH, int windowW, int windowH)
      : stageWidth(std::max(1, stageW)),
        stageHeight(std::max(1, stageH)),
        windowWidth(std::max(1, windowW)),
        windowHeight(std::max(1, windowH)) {
    const double s = std::min(double(windowWidth) / stageWidth, double(windowHeight) / stageHeight);
    const int w = std::clamp(int(std::lround(stageWidth * s)), 1, windowWidth);
    const int h = std::clamp(int(std::lround(stageHeight * s)), 1, windowHeight);
    view = {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
  }

  // Whether the window shows the stage pixel for pixel.
  bool identity() const {
    return view.x == 0 && view.y == 0 && view.width == stageWidth && view.height == stageHeight;
  }

  // A window point as a stage point; points on the bars lie outside the stage.
  Point toStage(double x, double y) const {
    return {(x - view.x) * stageWidth / view.width, (y - view.y) * stageHeight / view.height};
  }

  // A stage rectangle as the window pixels that show any of it, rounded outwards and kept
  // inside the stage's view.
  IntRect toWindow(const Rect& r) const {
    const double sx = double(view.width) / stageWidth, sy = double(view.height) / stageHeight;
    const int x0 = std::max(view.x, view.x + int(std::floor(r.x * sx)));
    const int y0 = std::max(view.y, view.y + int(std::floor(r.y * sy)));
    const int x1 = std::min(view.right(), view.x + int(std::ceil(r.right() * sx)));
    const int y1 = std::min(view.bottom(), view.y + int(std::ceil(r.bottom() * sy)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }

  // The stage pixel that the window pixel (x, y) of the view shows (nearest sampling; the
  // same rule for every pixel, so that rectangles shown apart meet without seams).
  int sourceX(int x) const {
    return std::clamp(int((x - view.x + 0.5) * stageWidth / view.width), 0, stageWidth - 1);
  }
  int sourceY(int y) const {
    return std::clamp(int((y - view.y + 0.5) * stageHeight / view.height), 0, stageHeight - 1);
  }
};

}  // namespace platform
