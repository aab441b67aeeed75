#pragma once

#include <memory>

#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"

namespace kelmora {

// The undo record of the eraser and the magic wand: an exact copy of a picture's pixels,
// restored into that same picture. It outlives the tool that took it; once the picture is
// gone (its layer removed) restoring does nothing.
class PixelRecord {
 public:
  // Copies the picture's pixels now; a picture without pixels leaves no record.
  void take(const std::shared_ptr<platform::Picture>& picture);
  // The picture's pixels become the recorded ones, again at each call; nothing without a
  // record. A picture whose pixels were replaced by others of another size (the distort
  // tool bakes into a new buffer) gets a copy of the record and keeps its centre.
  void restore() const;

  bool taken() const { return _copy != nullptr; }
  const platform::PixelBufferPtr& bitmap() const { return _copy; }

 private:
  std::weak_ptr<platform::Picture> _picture;
  platform::PixelBufferPtr _copy;
};

}  // namespace kelmora
