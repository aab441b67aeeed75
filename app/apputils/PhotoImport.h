#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

// Many photos made into pieces at once, on worker threads: each file is decoded (reduced to
// the size the view needs), turned upright, scaled to the view's width (the piece's
// original) and cut out by the flood fill from the top-left corner at the given threshold,
// exactly as the add-item screen cuts a new photo. A photo that cannot be read comes back
// with its reason instead of pixels.
//
// Each photo's result carries the content hash of its original (contentHash()), and the
// import also hashes the originals of the pieces already in the wardrobe, on the same
// workers and before the photos, so that a photo of a piece already there is told as a
// duplicate.
//
// Results come back on the UI thread, inside the clock's frame listener phase, in the order
// the files were given. At most `threads` photos are decoded at once, so that the memory in
// flight stays a few full-size pictures whatever the number of files. On a clock that waits
// for background work (headless runs) each tick hands on exactly the next result, waiting
// for it: the n of N a script sees does not depend on the workers' speed.
class PhotoImport {
 public:
  struct Settings {
    int viewWidth = 0;    // the width of a piece's picture
    int minLongSide = 0;  // the long side decodes need (see platform::decodeImage)
    uint32_t threshold = 0;
    int threads = 4;
    // When above 0, a result keeps only `preview`, the cut-out shrunk to about this long side
    // (never more), and lets go of the view-sized pictures once they are hashed: a review of many
    // photos then holds a few kilobytes a photo, and the save makes the pictures again from the
    // file.
    int previewSide = 0;
  };
  struct Result {
    size_t index = 0;  // in the order given
    std::filesystem::path file;
    std::string error;  // why there are no pixels; empty when there are
    platform::PixelBufferPtr original;
    platform::PixelBufferPtr cut;
    platform::PixelBufferPtr preview;  // with Settings::previewSide only
    uint64_t hash = 0;
    bool duplicate = false;  // the same picture as a piece already in the wardrobe
  };
  struct Listener {
    std::function<void(Result)> onResult;  // one per file
    std::function<void()> onDone;          // after the last result; not after cancel()
  };

  PhotoImport(platform::FrameClock& clock, Settings settings);
  // Stops the workers (see cancel()).
  ~PhotoImport();
  PhotoImport(const PhotoImport&) = delete;
  PhotoImport& operator=(const PhotoImport&) = delete;

  // Starts on `files`; `existing` are the originals of the pieces in the wardrobe (missing
  // files are skipped). A running import is cancelled first.
  void start(std::vector<std::filesystem::path> files, std::vector<std::filesystem::path> existing,
             Listener listener);
  // Stops: no result arrives any more, the photos not begun are never read, the workers are
  // joined (a photo being decoded is finished first and dropped) and every picture held for
  // delivery is let go of.
  void cancel();
  bool running() const { return _running; }
  // Results handed on so far / the number of files.
  size_t delivered() const { return _delivered; }
  size_t total() const { return _total; }
  // Worker threads alive.
  size_t workers() const { return _threads.size(); }

  // The hash the import compares pictures by: 64-bit FNV-1a over the size and the
  // premultiplied pixels, row by row. 0 for a null or empty buffer.
  static uint64_t contentHash(const platform::PixelBuffer& picture);
  // One photo's work, as a worker does it (for tests and benchmarks).
  static Result process(const std::filesystem::path& file, const Settings& settings);

 private:
  struct Shared;
  void onTick();
  void stopThreads();

  platform::FrameClock& _clock;
  Settings _settings;
  std::shared_ptr<Shared> _shared;
  std::vector<std::thread> _threads;
  Listener _listener;
  platform::CallId _frameListener = 0;
  bool _running = false;
  size_t _delivered = 0;
  size_t _total = 0;
};

}  // namespace kelmora
