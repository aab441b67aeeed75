/*
 * Encodes a picture piecemeal on the frame clock. Starting creates a codec job and registers a
 * frame listener; each frame then runs one slice of that job and reports progress, completion or
 * failure as an event. The job pointer doubles as the running flag, so it is cleared before a
 * final event goes out, which lets a listener start again at once.
 */
#include "platform/io/AsyncImageEncoder.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/io/SlicedEncoder.h"

namespace platform {

AsyncImageEncoder::AsyncImageEncoder(FrameClock& clock, ImageFormat format, double sliceMs)
    : _clock(clock), _format(format), _sliceMs(std::max(kMinSliceMs, sliceMs)) {}

AsyncImageEncoder::AsyncImageEncoder(FrameClock& clock, ImageFormat format)
    : AsyncImageEncoder(clock, format, format == ImageFormat::Png ? kPngSliceMs : kJpegSliceMs) {}

AsyncImageEncoder::~AsyncImageEncoder() {
  stopListening();
}

bool AsyncImageEncoder::start(const PixelBufferPtr& source) {
  auto refuse = [this](const char* text) {
    _lastError = text;
    log::line(text);
    return false;
  };
  if (running()) return refuse(kAlreadyRunning);
  if (!source) return refuse(kNullSource);
  if (source->width() <= 0 || source->height() <= 0) return refuse(kEmptySource);

  // Cleared only after the refusals above, so a refused start keeps earlier bytes that were not
  // yet taken.
  _bytes.clear();
  _lastError.clear();
  if (_format == ImageFormat::Png)
    _job = codec::makePngEncoder(codec::PixelCopy::of(*source), kPngZlibLevel);
  else
    _job = codec::makeJpegEncoder(*source, kJpegQuality);
  if (!_job->error().empty()) {
    // The message is copied out first because the reset destroys the job it comes from.
    const std::string text = "Cannot start encoding: " + _job->error();
    _job.reset();
    _lastError = text;
    log::line(text);
    return false;
  }
  _frameListener = _clock.addFrameListener([this] { runSlice(); });
  return true;
}

void AsyncImageEncoder::runSlice() {
  if (!_job) return;
  const double start = _clock.workNow();
  // Time is checked after each unit, so a slice can overrun: with a 4 ms limit and 3 ms units, the
  // second unit still starts at 3 ms and the slice ends at 6.
  do {
    if (!_job->encodeUnit()) return fail(_job->error());
  } while (!_job->allEncoded() && _clock.workNow() - start < _sliceMs);

  if (!_job->allEncoded()) {
    EncodeProgressEvent progress(_job->donePixels(), _job->totalPixels());
    dispatchEvent(progress);
    return;
  }
  if (!_job->finish()) return fail(_job->error());
  _bytes = _job->takeBytes();
  _job.reset();
  stopListening();
  // Last: a listener may start the next encoding, or drop this encoder.
  Event complete(events::kComplete);
  dispatchEvent(complete);
}

// The text is taken by value, since the job it was read from is destroyed on the first line.
void AsyncImageEncoder::fail(std::string text) {
  _job.reset();
  stopListening();
  _lastError = "Cannot encode picture: " + text;
  log::line(_lastError);
  EncodeErrorEvent error(_lastError);
  dispatchEvent(error);
}

void AsyncImageEncoder::stopListening() {
  // Id 0 means no listener is registered, which makes repeated calls harmless, such as the
  // destructor's after a completed encoding.
  if (_frameListener != 0) _clock.removeFrameListener(_frameListener);
  _frameListener = 0;
}

}  // namespace platform
