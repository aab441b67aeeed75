#pragma once

#include <memory>

#include "platform/events/Event.h"

namespace kelmora {

// Dispatched from Main when a screen slide ends. `prop` is the screen arrived at after a
// forward move, and the screen that was left after a back move.
class ScreenTransEvent : public platform::Event {
 public:
  static constexpr const char* TRANS_COMPLETE = "TransComplete";

  explicit ScreenTransEvent(std::string type, int prop = -1, bool bubbles = true,
                            bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable), prop(prop) {}

  int prop = -1;

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<ScreenTransEvent>(type(), prop, bubbles(), cancelable());
  }
};

}  // namespace kelmora
