#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "platform/display/DisplayObject.h"
#include "platform/display/PixelBuffer.h"

namespace platform {

// Shows a pixel buffer with its top-left corner at the origin; its size is the buffer's.
// The buffer is shared, not copied: pictures over one buffer show the same pixels, and a
// change to the buffer shows in all of them. Touches land anywhere in the buffer's
// rectangle, transparent pixels included.
class Picture : public DisplayObject {
 public:
  explicit Picture(PixelBufferPtr buffer = nullptr, bool smoothing = false);

  static std::shared_ptr<Picture> create(PixelBufferPtr buffer = nullptr, bool smoothing = false) {
    return std::make_shared<Picture>(std::move(buffer), smoothing);
  }

  const PixelBufferPtr& buffer() const { return _buffer; }
  void setBuffer(PixelBufferPtr buffer);
  // Smooth sampling when drawn scaled or turned (the stage's quality setting may veto it).
  bool smoothing() const { return _smoothing; }
  void setSmoothing(bool smoothing);

  std::string_view typeName() const override { return "Picture"; }
  // {0, 0, buffer width, buffer height}; empty without a buffer.
  Rect localBounds() const override;
  bool coversPoint(Point local) const override;
  void paint(RenderContext& rc) const override;
  std::pair<uint64_t, uint64_t> lookStamp() const override {
    return {reinterpret_cast<uintptr_t>(_buffer.get()), _buffer ? _buffer->version() : 0};
  }

 private:
  PixelBufferPtr _buffer;
  bool _smoothing = false;
};

using PicturePtr = std::shared_ptr<Picture>;

}  // namespace platform
