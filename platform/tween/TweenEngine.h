#pragma once

#include "platform/time/FrameClock.h"

namespace platform {

// Runs every tween, timeline and throw of one stage on the frame clock's animator phase.
class TweenEngine {
 public:
  explicit TweenEngine(FrameClock& clock) : _clock(clock) {}

 private:
  FrameClock& _clock;
};

}  // namespace platform
