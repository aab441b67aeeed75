#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/display/Geometry.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

// The ring round the control that has the keyboard focus (the stage's FocusManager), in the
// accent colour, above everything else on the stage. It is on the stage only while the
// focus manager shows it, and follows its control as it moves (a list that scrolls, a screen
// that slides) on the frame ticks that run anyway.
class FocusRing {
 public:
  explicit FocusRing(platform::Stage& stage);
  ~FocusRing();
  FocusRing(const FocusRing&) = delete;
  FocusRing& operator=(const FocusRing&) = delete;

  // The ring's shape, while it is shown; for tests and dumps.
  const std::shared_ptr<platform::Shape>& shape() const { return _shape; }
  // Where the ring is drawn on the stage, while it is shown.
  std::optional<platform::Rect> drawnAround() const { return _drawn; }

 private:
  // Draws, moves or hides the ring; answers whether it changed.
  bool refresh();

  platform::Stage& _stage;
  std::shared_ptr<platform::Shape> _shape = platform::Shape::create();
  std::optional<platform::Rect> _drawn;
  // The control's bounds when its shown part was last measured, and that part.
  std::optional<std::pair<platform::Rect, platform::Rect>> _measured;
  std::weak_ptr<platform::DisplayObject> _measuredTarget;
  platform::ListenerHandle _changes;
  platform::CallId _follow = 0;
};

}  // namespace kelmora
