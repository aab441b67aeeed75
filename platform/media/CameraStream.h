#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"

namespace platform {

// One full-resolution camera frame as GStreamer delivered it (BGRx rows), shared by the
// preview that shows it and the shot taken of it.
struct CameraFrame {
  GstSample* sample = nullptr;  // owned: one reference
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row

  CameraFrame() = default;
  ~CameraFrame();
  CameraFrame(const CameraFrame&) = delete;
  CameraFrame& operator=(const CameraFrame&) = delete;
};
using CameraFramePtr = std::shared_ptr<const CameraFrame>;

// Writes `frame` as a JPEG file at `file` (written whole or not at all). Any thread. Answers
// the empty string, or why it failed.
std::string writeFrameJpeg(const CameraFrame& frame, const std::filesystem::path& file,
                           int quality = 92);

// A running camera: `source ! videoconvert ! appsink` giving BGRx frames. GStreamer's
// streaming thread takes each frame, scales it to cover a preview of a fixed size (centred,
// the overflow cut) into a free buffer of a small pool and puts it into a one-slot mailbox;
// a frame still in the mailbox when the next one arrives is dropped, so only the newest is
// ever kept. The UI thread takes the newest with takeFrame() (on its frame clock) and hears
// the end of the stream (an error, or the source running dry) with takeEnd().
//
// Pool: the buffer shown, the one in the mailbox and the one being written; a buffer goes
// back to the pool only when a newer one is taken, so the one shown is never written.
// The preview buffers are opaque and made on the UI thread; the streaming thread writes
// their pixels only, and the UI thread marks them modified when it takes them.
class CameraStream {
 public:
  // Frames are shown at previewWidth x previewHeight (the view's size).
  CameraStream(int previewWidth, int previewHeight);
  // Stops the pipeline (waits for the streaming thread to leave).
  ~CameraStream();
  CameraStream(const CameraStream&) = delete;
  CameraStream& operator=(const CameraStream&) = delete;

  // Builds and plays `source ! videoconvert ! videoflip ! appsink`. `source` is an element
  // (the stream takes its floating reference) or a pipeline description that ends in an
  // element (made a bin with ghost pads). False with `error` set when it cannot be built or
  // played; an error that comes later arrives through takeEnd().
  bool start(GstElement* source, std::string& error);
  bool start(const std::string& sourceDescription, std::string& error);
  void stop();
  bool running() const { return _pipeline != nullptr; }

  // UI thread: the newest frame, when one arrived since the last call: its preview buffer
  // (marked modified) and the full frame behind it.
  struct Taken {
    PixelBufferPtr preview;
    CameraFramePtr frame;
  };
  std::optional<Taken> takeFrame();
  // UI thread: why the stream ended, once, when it did.
  std::optional<std::string> takeEnd();
  // Blocks until a frame newer than the last taken or the end is there, or `ms` pass.
  // Answers whether one is.
  bool waitForNews(double ms);
  // Blocks until the stream has ended (not yet taken), or `ms` pass. Answers whether it has.
  bool waitForEnd(double ms);

  // How many frames the streaming thread dropped unseen (a newer one replaced them).
  uint64_t droppedFrames() const;
  // When the frame taken last arrived, in steady-clock microseconds.
  int64_t arrivedAtUs() const { return _shownArrivedUs; }

 private:
  static GstFlowReturn onSample(GstElement* sink, gpointer self);
  static GstBusSyncReply onBus(GstBus* bus, GstMessage* message, gpointer self);
  void frameArrived(GstSample* sample);
  void ended(std::string why);

  const int _previewWidth, _previewHeight;
  GstElement* _pipeline = nullptr;

  // The pool and the mailbox; the mutex guards everything below it.
  mutable std::mutex _mutex;
  std::condition_variable _news;
  struct Slot {
    PixelBufferPtr preview;
    uint32_t* pixels = nullptr;  // taken on the UI thread when the buffer was made
    int rowPixels = 0;
    CameraFramePtr frame;
    int64_t arrivedUs = 0;
  };
  std::vector<Slot> _free;
  std::optional<Slot> _mailbox;
  std::optional<std::string> _end;
  bool _endTaken = false;
  uint64_t _dropped = 0;

  // UI thread only.
  std::optional<Slot> _shown;
  int64_t _shownArrivedUs = 0;
};

// Makes sure GStreamer is initialised (once per program). Answers whether it is usable.
bool ensureGstreamer();

}  // namespace platform
