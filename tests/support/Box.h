#pragma once

#include <memory>

#include "platform/display/DisplayObject.h"
#include "platform/render/RenderContext.h"

namespace testing_support {

// A leaf of a fixed rectangle in its own coordinates; it draws nothing. Lets display-list
// tests build trees without pictures or drawings.
class Box : public platform::DisplayObject {
 public:
  explicit Box(double w = 10, double h = 10, double x0 = 0, double y0 = 0) : _rect{x0, y0, w, h} {}
  static std::shared_ptr<Box> make(double w, double h, const char* name = "") {
    auto b = std::make_shared<Box>(w, h);
    b->setName(name);
    return b;
  }
  std::string_view typeName() const override { return "Box"; }
  platform::Rect localBounds() const override { return _rect; }
  bool coversPoint(platform::Point p) const override { return _rect.contains(p); }
  void paint(platform::RenderContext&) const override {}

 private:
  platform::Rect _rect;
};

}  // namespace testing_support
