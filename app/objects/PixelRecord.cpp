/*
 * Holds a private clone of a picture's pixels beside a weak link to that picture, and writes the
 * clone back into it on request.
 */
#include "app/objects/PixelRecord.h"

namespace kelmora {

void PixelRecord::take(const std::shared_ptr<platform::Picture>& picture) {
  if (!picture || !picture->buffer()) return;
  _picture = picture;
  _copy = picture->buffer()->clone();
}

void PixelRecord::restore() const {
  const auto picture = _picture.lock();
  if (!picture || !_copy) return;
  const platform::PixelBufferPtr& now = picture->buffer();
  if (now && now->width() == _copy->width() && now->height() == _copy->height()) {
    // In place: whatever else shows these pixels shows the restored ones.
    now->copyPixels(*_copy, _copy->rect(), {0, 0});
    return;
  }
  // The centre is read before the buffer changes the width: x 10 and width 100 give centre 60, so
  // a restored width of 40 lands at x 40.
  const double cx = picture->x() + picture->width() / 2, cy = picture->y() + picture->height() / 2;
  picture->setBuffer(_copy->clone());
  picture->setPosition(cx - picture->width() / 2, cy - picture->height() / 2);
}

}  // namespace kelmora
