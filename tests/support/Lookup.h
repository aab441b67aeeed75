#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/Log.h"
#include "platform/display/Container.h"

namespace testing_support {

// The first object named `name` below `root`, depth first; visible or not.
inline platform::DisplayObject* findIn(const platform::DisplayObject& root,
                                       const std::string& name) {
  const auto* c = dynamic_cast<const platform::Container*>(&root);
  if (!c) return nullptr;
  for (const platform::DisplayObjectPtr& child : c->children()) {
    if (child->name() == name) return child.get();
    if (platform::DisplayObject* found = findIn(*child, name)) return found;
  }
  return nullptr;
}

// How many log lines are exactly `text`.
inline size_t logged(const std::string& text) {
  const auto lines = platform::log::lines();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

}  // namespace testing_support
