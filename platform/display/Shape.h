#pragma once

#include <memory>
#include <string_view>

#include "platform/display/DisplayObject.h"
#include "platform/display/Graphics.h"

namespace platform {

// A leaf that shows a vector drawing. Its bounds are the drawing's fills and strokes; it
// takes touches on its filled areas only (an alpha-0 fill makes an invisible hit area).
class Shape : public DisplayObject {
 public:
  Shape() = default;

  static std::shared_ptr<Shape> create() { return std::make_shared<Shape>(); }

  Graphics& graphics() { return _graphics; }
  const Graphics& graphics() const { return _graphics; }

  std::string_view typeName() const override { return "Shape"; }
  Rect localBounds() const override;
  bool coversPoint(Point local) const override;
  void paint(RenderContext& rc) const override;
  std::pair<uint64_t, uint64_t> lookStamp() const override {
    return {_graphics.version(), _graphics.bitmapVersions()};
  }

 private:
  Graphics _graphics;
};

using ShapePtr = std::shared_ptr<Shape>;

}  // namespace platform
