#pragma once

#include <cmath>
#include <memory>

#include "platform/display/Stage.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

namespace testing_support {

// A stage whose frames are ticked by hand: frame n runs at n * FrameClock::kFrameMs.
struct FrameStepper {
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(640, 960);
  int frame = 0;

  platform::TweenEngine& tweens() { return stage->tweens(); }
  double seconds() const { return frame / 60.0; }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) stage->advanceFrame(++frame * platform::FrameClock::kFrameMs);
  }
  // Frames up to and including the first one at or after `s` seconds from now.
  void run(double s) { step(static_cast<int>(std::ceil(s * 60 - 1e-9))); }
};

}  // namespace testing_support
