#pragma once

#include <functional>

#include "platform/display/DisplayObject.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

// The eraser's brush and stroke, shared by the new-piece editor's eraser and the try-on
// eraser: a round mask of a whole diameter (BMPFunctions::brushMask) and a stroke that, from
// a press on a surface until its release wherever that is, erases on each move the brush's
// disc in a picture's own pixels. A press alone erases nothing.
//
// Where a move lands is the owner's: `centre` maps the stage point to the disc's centre in
// the pixel grid of `pixels`; the disc is the mask-sized square at round(centre) - d / 2
// (BMPFunctions::eraseDisc). Under one pixel the brush erases nothing; the last mask stays.
class BrushStroke {
 public:
  struct Handlers {
    // The pixels a move erases, read at each move; null erases nothing and skips `moved`.
    std::function<platform::PixelBuffer*()> pixels = nullptr;
    std::function<platform::Point(platform::Point stagePoint)> centre = nullptr;
    // After each move's erase (the owner's guide follows the finger there).
    std::function<void(platform::Point stagePoint)> moved = nullptr;
    // Once, when the stroke ends: release, lost capture or end().
    std::function<void()> ended = nullptr;
  };

  BrushStroke() = default;
  BrushStroke(const BrushStroke&) = delete;
  BrushStroke& operator=(const BrushStroke&) = delete;

  void setDiameter(int diameter);
  int diameter() const { return _diameter; }
  // The brush's mask; null until a diameter of at least one pixel is set.
  const platform::PixelBufferPtr& mask() const { return _mask; }

  // Erases the brush's disc centred on `centre` of `pixels`.
  void eraseAt(platform::PixelBuffer& pixels, platform::Point centre) const;

  // Starts a stroke on `surface` for the rest of the press (a stroke under way ends first).
  // The stroke counts as started even when the capture is refused, until end().
  void begin(platform::Stage& stage, platform::DisplayObject& surface, Handlers handlers);
  void end();
  bool stroking() const { return _stroking; }

 private:
  void move(const platform::TouchEvent& e);

  int _diameter = 0;
  platform::PixelBufferPtr _mask;
  Handlers _handlers;
  bool _stroking = false;
  platform::PointerCapture _capture;
};

}  // namespace kelmora
