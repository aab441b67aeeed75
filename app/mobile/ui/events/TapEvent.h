#pragma once

#include <memory>
#include <string>

#include "platform/events/Event.h"

namespace kelmora {

// What the touch widgets report: "Press" on touch-down, "Tap" on the next release anywhere.
class TapEvent : public platform::Event {
 public:
  static constexpr const char* TAP = "Tap";
  static constexpr const char* PRESS = "Press";

  explicit TapEvent(std::string type, std::string prop = "none", int index = -1,
                    bool bubbles = false, bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable), prop(std::move(prop)), index(index) {}

  // The widgets pass "inside", a fixed marker.
  std::string prop;
  // -1 for a plain button; a list row passes its own index.
  int index = -1;

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<TapEvent>(type(), prop, index, bubbles(), cancelable());
  }
};

}  // namespace kelmora
