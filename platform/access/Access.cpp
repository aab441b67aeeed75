/*
 * Works out an object's name afresh on each call, from its own description or a depth-first search
 * of the display tree.
 */
#include "platform/access/Access.h"

#include "platform/display/Container.h"
#include "platform/display/DisplayObject.h"

namespace platform {

namespace {

std::string shownWords(const DisplayObject& obj) {
  // Hiding a container silences its whole subtree, even children that are themselves visible.
  if (!obj.visible()) return {};
  std::string text = obj.displayText();
  if (!text.empty()) return text;
  if (const auto* box = dynamic_cast<const Container*>(&obj)) {
    for (const DisplayObjectPtr& child : box->children()) {
      text = shownWords(*child);
      if (!text.empty()) return text;
    }
  }
  return {};
}

}  // namespace

std::string accessName(const DisplayObject& obj) {
  // A description counts even on a hidden object; descendants' descriptions are not consulted.
  if (const AccessInfo* info = obj.accessInfo(); info && !info->description.empty())
    return info->description;
  return shownWords(obj);
}

}  // namespace platform
