/*
 * Reads one picked picture at a time: waits for the handle's data, decodes its file through the
 * clock, and gives the result or an error text to the caller's callback. A new read() or a
 * cancel() drops the earlier read without an answer.
 */
#include "platform/media/PickedPictureReader.h"

#include <utility>

namespace platform {

PickedPictureReader::PickedPictureReader(FrameClock& clock) : _clock(clock) {}

PickedPictureReader::~PickedPictureReader() {
  _load.cancel();
}

void PickedPictureReader::read(const MediaHandle& handle, Done done, int minLongSide) {
  cancel();
  _handle = handle;
  _minLongSide = minLongSide;
  _done = std::move(done);
  _reading = true;
  // Callbacks carry this number and are ignored once it has moved on. If read A holds 2, starting
  // read B makes it 3 in cancel() and 4 here, so A's late result no longer matches.
  const unsigned generation = ++_generation;
  if (!handle.valid()) {
    failLater(generation, "the picture has no data");
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  handle.whenDone([this, alive, generation] {
    if (alive.lock()) decode(generation);
  });
}

void PickedPictureReader::cancel() {
  _load.cancel();
  _load = {};
  _done = nullptr;
  _reading = false;
  ++_generation;
}

void PickedPictureReader::failLater(unsigned generation, std::string why) {
  // The answer still comes on a tick, as every other answer does.
  std::weak_ptr<bool> alive = _alive;
  _clock.delayedCall(0, [this, alive, generation, why = std::move(why)] {
    if (alive.lock()) finish(generation, DecodedImage{nullptr, 0, why});
  });
}

void PickedPictureReader::decode(unsigned generation) {
  if (generation != _generation) return;
  if (!_handle.complete()) {
    failLater(generation, _handle.error());
    return;
  }
  if (_handle.file().empty()) {
    failLater(generation, "the picture has no file");
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  _load = loadPictureAsync(
      _clock, _handle.file(),
      [this, alive, generation](DecodedImage result) {
        if (alive.lock()) finish(generation, std::move(result));
      },
      PictureOrientation::Upright, _minLongSide);
}

void PickedPictureReader::finish(unsigned generation, DecodedImage result) {
  if (generation != _generation || !_reading) return;
  _reading = false;
  _load = {};
  // The callback is moved out and the reader reset before the call, so that it may start another
  // read() without having that state wiped afterwards.
  Done done = std::move(_done);
  _done = nullptr;
  if (done) done(std::move(result));
}

}  // namespace platform
