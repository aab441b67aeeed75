#pragma once

#include <memory>
#include <string>

#include "platform/events/Event.h"

namespace kelmora {

class UIListItem;

// What a UIList reports when a row is tapped: the row's `index` and `itemType`, and the row
// itself. Dispatched on the list; it does not bubble.
class UIListChangeEvent : public platform::Event {
 public:
  static constexpr const char* CHANGE = "Change";

  explicit UIListChangeEvent(std::string type, int index = -1, std::string itemType = "",
                             std::shared_ptr<UIListItem> listItem = nullptr, bool bubbles = false,
                             bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable),
        index(index),
        itemType(std::move(itemType)),
        listItem(std::move(listItem)) {}

  int index = -1;
  std::string itemType;
  std::shared_ptr<UIListItem> listItem;

  std::unique_ptr<platform::Event> clone() const override {
    return std::make_unique<UIListChangeEvent>(type(), index, itemType, listItem, bubbles(),
                                               cancelable());
  }
};

}  // namespace kelmora
