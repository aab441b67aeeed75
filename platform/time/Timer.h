#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/time/FrameClock.h"

namespace platform {

class TimerEvent : public Event {
 public:
  static constexpr const char* kTimer = "timer";
  static constexpr const char* kTimerComplete = "timerComplete";
  using Event::Event;
  std::unique_ptr<Event> clone() const override { return std::make_unique<TimerEvent>(*this); }
};

// A timer on the frame clock. It ticks every `delayMs` after start(), counts its ticks and
// raises "timer" on each; with a repeat count it stops after that many ticks and raises
// "timerComplete". Ticks are due at whole multiples of the delay from the start, so a slow
// frame does not shift later ticks; at most one tick fires per frame.
class Timer : public EventDispatcher {
 public:
  Timer(FrameClock& clock, double delayMs, int repeatCount = 0);
  ~Timer() override;

  void start();
  void stop();
  // Stops and sets the count back to 0.
  void reset();
  bool running() const { return _call != 0; }
  int currentCount() const { return _count; }
  double delay() const { return _delay; }
  void setDelay(double ms) { _delay = ms; }
  int repeatCount() const { return _repeatCount; }

 private:
  void schedule(double dueMs);
  void fire();

  FrameClock& _clock;
  double _delay;
  int _repeatCount;
  int _count = 0;
  double _due = 0;
  CallId _call = 0;
  // Expires with the timer, so that fire() can tell when a listener destroyed it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
