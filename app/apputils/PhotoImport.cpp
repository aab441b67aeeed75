/*
 * Turns a list of photo files into scaled, cut-out and hashed pictures on worker threads, and
 * hands them on in list order from the clock's frame tick. start() fills a Shared block with the
 * jobs; workers take them by index and store what they finish in a map, and onTick() moves out the
 * run of results that continues from _delivered. Workers touch Shared and their own copy of the
 * settings, while _delivered, _running and the listener stay with the thread that ticks.
 * stopThreads() serves both the normal end and cancel().
 */
#include "app/apputils/PhotoImport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "app/apputils/BMPFunctions.h"
#include "platform/io/ImageDecode.h"

namespace kelmora {

struct PhotoImport::Shared {
  // Guards stop, next, done, known and existingDone while workers run. The two path lists are
  // filled before the first thread starts and then stay as they are, so their sizes may be read
  // without it.
  std::mutex mutex;
  std::condition_variable ready;
  bool stop = false;
  // The jobs: the existing originals first, then the photos; a worker takes the next.
  std::vector<std::filesystem::path> existing;
  std::vector<std::filesystem::path> files;
  // One index runs over both lists: with 3 existing files and 5 photos, jobs 0 to 2 are existing
  // files and job 3 is photo 0.
  size_t next = 0;
  // Finished and not handed on yet, by photo index.
  std::map<size_t, Result> done;
  // The hashes of the pieces already there, and how many of them are finished.
  std::set<uint64_t> known;
  size_t existingDone = 0;
};

PhotoImport::PhotoImport(platform::FrameClock& clock, Settings settings)
    : _clock(clock), _settings(settings) {}

PhotoImport::~PhotoImport() {
  cancel();
}

uint64_t PhotoImport::contentHash(const platform::PixelBuffer& picture) {
  if (picture.width() <= 0 || picture.height() <= 0) return 0;
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  // The size goes in first, so that a 2 x 8 and a 4 x 4 picture with the same run of pixels hash
  // differently.
  mix(static_cast<uint32_t>(picture.width()));
  mix(static_cast<uint32_t>(picture.height()));
  const uint32_t* p = picture.data();
  // A row in memory may be longer than the picture is wide; stepping by rowPixels() but reading
  // width() pixels keeps the padding out of the hash.
  for (int y = 0; y < picture.height(); ++y, p += picture.rowPixels())
    for (int x = 0; x < picture.width(); ++x) mix(p[x]);
  return h;
}

PhotoImport::Result PhotoImport::process(const std::filesystem::path& file,
                                         const Settings& settings) {
  Result r;
  r.file = file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    r.error = std::filesystem::exists(file, ec) ? "Not a file" : "File not found";
    return r;
  }
  platform::DecodedImage decoded =
      platform::decodeImageFile(file, platform::PictureOrientation::Upright, settings.minLongSide);
  if (!decoded.ok()) {
    r.error = decoded.error.empty() ? std::string("Cannot read the picture") : decoded.error;
    // The file is named beside the reason already.
    const std::string named = "Cannot read " + file.string() + ": ";
    if (r.error.starts_with(named)) r.error = "Cannot read: " + r.error.substr(named.size());
    const std::string inBrackets = " (" + file.string() + ")";
    // The path in brackets has to go before the endings below are tested, as it would hide them.
    if (r.error.ends_with(inBrackets)) r.error.resize(r.error.size() - inBrackets.size());
    if (r.error.ends_with("neither PNG nor JPEG data")) r.error = "Not a PNG or JPEG picture";
    if (r.error.ends_with("the file is empty")) r.error = "The file is empty";
    return r;
  }
  r.original = BMPFunctions::scaleToWidth(*decoded.pixels, settings.viewWidth);
  if (!r.original || r.original->width() <= 0 || r.original->height() <= 0) {
    r.error = "This picture is too thin to use.";
    r.original.reset();
    return r;
  }
  r.cut = BMPFunctions::removeBackground(*decoded.pixels, settings.viewWidth, settings.threshold);
  // Hashed before the preview step below lets go of the original.
  r.hash = contentHash(*r.original);
  if (settings.previewSide > 0 && r.cut) {
    const int longSide = std::max(r.cut->width(), r.cut->height());
    // A 600 x 800 cut-out with previewSide 200 gets width 600 * 200 / 800 = 150. A 300 x 100 one
    // with previewSide 400 would get 400, so it is used as it is, not enlarged. The lower limit of
    // 1 catches very narrow cut-outs, where the division gives 0.
    const int w = std::max(1, r.cut->width() * settings.previewSide / longSide);
    r.preview = w < r.cut->width() ? BMPFunctions::scaleToWidth(*r.cut, w) : r.cut;
    r.cut.reset();
    r.original.reset();
  }
  return r;
}

void PhotoImport::start(std::vector<std::filesystem::path> files,
                        std::vector<std::filesystem::path> existing, Listener listener) {
  cancel();
  _shared = std::make_shared<Shared>();
  _shared->files = std::move(files);
  _shared->existing = std::move(existing);
  _listener = std::move(listener);
  _total = _shared->files.size();
  _delivered = 0;
  _running = true;
  const size_t jobs = _shared->files.size() + _shared->existing.size();
  // No more threads than jobs: 2 jobs with 4 threads allowed start 2, and no jobs start none.
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(1, _settings.threads)), jobs);
  for (size_t i = 0; i < count; ++i) {
    // The lambda holds its own reference to Shared and a copy of the settings, so a worker never
    // reaches into the PhotoImport itself.
    _threads.emplace_back([shared = _shared, settings = _settings] {
      for (;;) {
        size_t job = 0;
        std::filesystem::path file;
        {
          std::lock_guard lock(shared->mutex);
          if (shared->stop) return;
          job = shared->next;
          if (job >= shared->existing.size() + shared->files.size()) return;
          ++shared->next;
          file = job < shared->existing.size() ? shared->existing[job]
                                               : shared->files[job - shared->existing.size()];
        }
        if (job < shared->existing.size()) {
          // Existing originals are hashed as stored, without scaling, so a photo matches when its
          // scaled original has the same size and pixels.
          const platform::DecodedImage d = platform::decodeImageFile(file);
          const uint64_t h = d.ok() ? contentHash(*d.pixels) : 0;
          std::lock_guard lock(shared->mutex);
          if (h) shared->known.insert(h);
          // Counted even when the file could not be read; otherwise the count would never reach
          // existing.size() and no photo would be handed on.
          ++shared->existingDone;
        } else {
          Result r = process(file, settings);
          r.index = job - shared->existing.size();
          std::lock_guard lock(shared->mutex);
          if (shared->stop) return;
          shared->done.emplace(r.index, std::move(r));
        }
        shared->ready.notify_all();
      }
    });
  }
  if (!_frameListener) _frameListener = _clock.addFrameListener([this] { onTick(); });
  // Without photos there is no result to wait for: onDone runs before start() returns, and hashing
  // of existing files is cut short.
  if (_total == 0) onTick();
}

void PhotoImport::onTick() {
  if (!_running) return;
  std::vector<Result> out;
  {
    std::unique_lock lock(_shared->mutex);
    // A photo is handed on once the hashes it is compared with are all in.
    auto nextReady = [&] {
      return _shared->existingDone == _shared->existing.size() &&
             _shared->done.contains(_delivered);
    };
    if (_delivered < _total && !nextReady() && _clock.waitsForBackgroundWork())
      _shared->ready.wait(lock, nextReady);
    size_t n = _delivered;
    while (n < _total && _shared->existingDone == _shared->existing.size()) {
      auto it = _shared->done.find(n);
      if (it == _shared->done.end()) break;
      Result r = std::move(it->second);
      _shared->done.erase(it);
      // known holds just the hashes of existing pieces, so two equal photos within one import are
      // not marked as duplicates of each other.
      r.duplicate = r.hash != 0 && _shared->known.contains(r.hash);
      out.push_back(std::move(r));
      ++n;
      if (_clock.waitsForBackgroundWork()) break;
    }
  }
  // The listener is called after the lock is released, so it may call cancel(), which takes the
  // same mutex; the check of _running then drops the rest.
  for (Result& r : out) {
    ++_delivered;
    if (_listener.onResult) _listener.onResult(std::move(r));
    if (!_running) return;
  }
  if (_delivered == _total) {
    stopThreads();
    _running = false;
    // Moved to a local first, so that onDone can call start() and set a new listener while the old
    // function is still running.
    Listener l = std::move(_listener);
    _listener = {};
    if (l.onDone) l.onDone();
  }
}

void PhotoImport::stopThreads() {
  if (_shared) {
    // The lock ends with this block, before the joins: a worker needs the mutex to see stop and
    // return.
    std::lock_guard lock(_shared->mutex);
    _shared->stop = true;
    _shared->done.clear();
  }
  for (std::thread& t : _threads) t.join();
  _threads.clear();
  if (_shared) _shared->done.clear();
  if (_frameListener) _clock.removeFrameListener(_frameListener);
  _frameListener = 0;
}

void PhotoImport::cancel() {
  stopThreads();
  _running = false;
  _listener = {};
  _shared.reset();
}

}  // namespace kelmora
