#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/tween/Ease.h"

namespace platform {

// The display object properties a tween can move. Width and Height go through
// DisplayObject::setWidth/setHeight, so they move the scale (see DisplayObject).
enum class TweenProp { X, Y, ScaleX, ScaleY, Rotation, Alpha, Width, Height };

// What one tween does besides its target and duration.
struct TweenSpec {
  // End values; a property named twice ends at the later value.
  std::vector<std::pair<TweenProp, double>> to;
  // Seconds between creation and start.
  double delay = 0;
  Ease ease = Ease::Default;
  // X, Y, Width and Height (and the value of a generic tween) are rounded to whole numbers on
  // every step, the last one included.
  bool roundPixels = false;
  // onStart runs when the tween starts (after its start values are recorded, before its
  // first step), onUpdate after every step, onComplete after the last step. Each may create
  // or kill tweens, the running one included.
  std::function<void()> onStart, onUpdate, onComplete;
};

}  // namespace platform
