#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/events/Event.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/FrameClock.h"

namespace platform {

namespace codec {
class SlicedEncoder;
}

enum class ImageFormat { Png, Jpeg };

// Reported by AsyncImageEncoder after each frame that left pixels to encode.
class EncodeProgressEvent : public Event {
 public:
  static constexpr const char* kType = "progress";

  EncodeProgressEvent(int64_t done, int64_t total) : Event(kType), _done(done), _total(total) {}
  // Pixels encoded so far, and in the whole picture; done < total always.
  int64_t done() const { return _done; }
  int64_t total() const { return _total; }
  std::unique_ptr<Event> clone() const override {
    return std::make_unique<EncodeProgressEvent>(_done, _total);
  }

 private:
  int64_t _done;
  int64_t _total;
};

// Reported by AsyncImageEncoder when an encoding it had started could not be finished
// (which takes a failure of the compression library, in practice running out of memory).
class EncodeErrorEvent : public Event {
 public:
  static constexpr const char* kType = "error";

  explicit EncodeErrorEvent(std::string text) : Event(kType), _text(std::move(text)) {}
  const std::string& text() const { return _text; }
  std::unique_ptr<Event> clone() const override {
    return std::make_unique<EncodeErrorEvent>(_text);
  }

 private:
  std::string _text;
};

// Encodes a picture to PNG or JPEG in slices, one per frame of the clock, so that the
// interface keeps drawing during a long encoding.
//
//   start(source)   copies the source's pixels (later changes to the source do not reach the
//                   file; the JPEG encoder keeps them already converted to the file's luma
//                   and chroma), writes the file head and returns at once.
//   every frame     works through the picture in order (top row first, left to right) for
//                   at most the slice length, measured with the clock's work clock and
//                   stopping between two units of work (PNG: a row, or part of a wide one;
//                   JPEG: a band of 16 rows; at least one unit per frame). With pixels left it
//                   dispatches "progress" (EncodeProgressEvent); otherwise it writes the file tail
//                   and dispatches "complete" (events::kComplete) instead: the last frame reports
//                   no progress. takeBytes() then hands out the file.
//
// PNG: 8-bit RGBA, not interlaced, filter None on every scanline, all scanlines in one IDAT
// chunk compressed with zlib (level kPngZlibLevel), then IEND; an opaque source gets alpha
// 255. JPEG: baseline, 4:2:0, with the standard Huffman tables at quality kJpegQuality and
// the accurate integer DCT, written band by band; translucent pixels give their colour
// without the alpha.
//
// One encoding at a time; the next one may start in the "complete" listener. The clock must
// outlive the encoder. Everything runs on the UI thread.
class AsyncImageEncoder : public EventDispatcher {
 public:
  static constexpr double kPngSliceMs = 50;
  // A JPEG slice leaves most of a 60 Hz frame to its drawing, so that the progress overlay
  // counts while an outfit or a photo is written: a 1080x1920 outfit takes 5 to 14 ms to
  // encode, which a longer slice (150 ms) did in one frame, showing "0%" and then nothing.
  static constexpr double kJpegSliceMs = 4;
  static constexpr double kMinSliceMs = 1;
  static constexpr int kJpegQuality = 80;
  // Level 1 of 9: a 1080x1440 photo takes half the time of level 6 for a file only about
  // 6 % larger.
  static constexpr int kPngZlibLevel = 1;

  static constexpr const char* kAlreadyRunning = "Async image encoder is already running.";
  static constexpr const char* kNullSource = "The source parameter is null.";
  static constexpr const char* kEmptySource = "The source has no pixels.";

  // `sliceMs` below kMinSliceMs counts as kMinSliceMs.
  AsyncImageEncoder(FrameClock& clock, ImageFormat format, double sliceMs);
  // With the slice length of the format (kPngSliceMs or kJpegSliceMs).
  AsyncImageEncoder(FrameClock& clock, ImageFormat format);
  ~AsyncImageEncoder() override;

  // Starts encoding `source`. Refuses, returning false, logging the text and keeping it as
  // lastError(), when an encoding is running (kAlreadyRunning; the running one goes on),
  // when `source` is null (kNullSource) or has no pixels (kEmptySource). Starting drops the
  // bytes of an earlier encoding that were not taken.
  bool start(const PixelBufferPtr& source);
  // From start() until the frame that completes it (or fails it).
  bool running() const { return _job != nullptr; }
  // The text of the last refusal or failure; empty when there was none.
  const std::string& lastError() const { return _lastError; }
  // The file of the last completed encoding, once; empty before completion and after.
  std::vector<uint8_t> takeBytes() { return std::move(_bytes); }

  ImageFormat format() const { return _format; }
  double sliceMs() const { return _sliceMs; }

 private:
  void runSlice();
  void stopListening();
  void fail(std::string text);

  FrameClock& _clock;
  ImageFormat _format;
  double _sliceMs;
  std::unique_ptr<codec::SlicedEncoder> _job;
  CallId _frameListener = 0;
  std::vector<uint8_t> _bytes;
  std::string _lastError;
};

}  // namespace platform
