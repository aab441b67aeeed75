/*
 * Answers requests for decoded pictures from memory where it can, and otherwise joins them to one
 * asynchronous decode per file. request() looks among the kept entries, then the remembered
 * failures, then queues a waiter on the file's Load; arrived() takes that Load out, stores the
 * outcome and calls the waiters. _lru owns the entries in order of use and _index points into it,
 * so keep() and drop() change both together with _bytes. A Ticket holds a plain pointer to the
 * cache and must be cancelled or gone before the cache is.
 */
#include "app/apputils/ThumbnailCache.h"

#include <utility>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"

namespace kelmora {

namespace {
// Four bytes a pixel: 100 x 50 counts as 20000.
size_t bytesOf(const platform::PixelBuffer& pixels) {
  return static_cast<size_t>(pixels.width()) * static_cast<size_t>(pixels.height()) * 4;
}
}  // namespace

// The source is left empty, so that its destructor does not withdraw the request that has just
// moved.
ThumbnailCache::Ticket::Ticket(Ticket&& other) noexcept
    : _cache(std::exchange(other._cache, nullptr)), _id(std::exchange(other._id, 0)) {}

ThumbnailCache::Ticket& ThumbnailCache::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    cancel();
    _cache = std::exchange(other._cache, nullptr);
    _id = std::exchange(other._id, 0);
  }
  return *this;
}

void ThumbnailCache::Ticket::cancel() {
  if (_cache) _cache->withdraw(_id);
  _cache = nullptr;
  _id = 0;
}

ThumbnailCache::ThumbnailCache(platform::FrameClock& clock, int longSide, size_t byteBound)
    : _clock(clock), _longSide(longSide), _bound(byteBound) {}

ThumbnailCache::~ThumbnailCache() {
  // The load callbacks capture this, so they must not run once the cache is gone.
  for (auto& [file, load] : _loads) load.load.cancel();
}

ThumbnailCache::Ticket ThumbnailCache::request(const std::filesystem::path& path, Done done) {
  const std::string& file = path.native();
  if (auto it = _index.find(file); it != _index.end()) {
    // splice() moves the node without invalidating iterators, so _index needs no update.
    _lru.splice(_lru.begin(), _lru, it->second);
    platform::DecodedImage image;
    image.pixels = it->second->pixels;
    if (done) done(image);
    return {};
  }
  if (auto it = _failed.find(file); it != _failed.end()) {
    platform::DecodedImage image;
    image.error = it->second;
    if (done) done(image);
    return {};
  }
  if (!_loads.contains(file)) startLoad(file);
  Load& load = _loads[file];
  Ticket ticket;
  ticket._cache = this;
  ticket._id = _nextId++;
  load.waiters.push_back({ticket._id, std::move(done)});
  return ticket;
}

void ThumbnailCache::prefetch(const std::filesystem::path& path) {
  const std::string& file = path.native();
  if (_index.contains(file) || _failed.contains(file) || _loads.contains(file)) return;
  startLoad(file);
}

void ThumbnailCache::forget(const std::filesystem::path& path) {
  const std::string& file = path.native();
  if (auto it = _index.find(file); it != _index.end()) drop(it->second);
  _failed.erase(file);
  if (auto it = _loads.find(file); it != _loads.end()) it->second.keep = false;
}

void ThumbnailCache::clear() {
  while (!_lru.empty()) drop(_lru.begin());
  _failed.clear();
  for (auto& [file, load] : _loads) load.keep = false;
}

std::vector<std::filesystem::path> ThumbnailCache::order() const {
  std::vector<std::filesystem::path> out;
  out.reserve(_lru.size());
  for (const Entry& e : _lru) out.emplace_back(e.file);
  return out;
}

void ThumbnailCache::startLoad(const std::string& file) {
  ++_decodes;
  Load& load = _loads[file];
  load.load = platform::loadPictureAsync(
      _clock, file, [this, file](platform::DecodedImage image) { arrived(file, std::move(image)); },
      platform::PictureOrientation::Upright, _longSide, platform::OverLimit::Refuse);
}

void ThumbnailCache::arrived(const std::string& file, platform::DecodedImage image) {
  // Taken out of _loads before anyone is answered, so a request for the same file made from an
  // answer does not join a decode that is already over.
  auto node = _loads.extract(file);
  if (node.empty()) return;
  Load& load = node.mapped();
  if (load.keep) {
    if (image.ok()) {
      keep(file, image.pixels);
    } else {
      platform::log::line("A thumbnail could not be loaded: " + image.error);
      _failed[file] = image.error;
    }
  }
  // Answered in the order asked. An answer may withdraw the requests after it (a row let go
  // of), so they are looked up here while this runs.
  std::vector<Waiter> waiters = std::move(load.waiters);
  _answering.push_back(&waiters);
  for (size_t i = 0; i < waiters.size(); ++i) {
    // The function is moved out before the call: if it cancels its own ticket, withdraw() clears
    // an empty slot and not the function being run.
    if (Done done = std::exchange(waiters[i].done, nullptr)) done(image);
  }
  _answering.pop_back();
}

void ThumbnailCache::keep(const std::string& file, const platform::PixelBufferPtr& pixels) {
  const size_t size = bytesOf(*pixels);
  if (auto it = _index.find(file); it != _index.end()) drop(it->second);
  // A picture larger than the whole bound is not kept and pushes nothing out; its waiters still
  // get it. Otherwise entries go from the old end until it fits: with a bound of 100, 90 kept and
  // 20 arriving, until at most 80 remain.
  if (size > _bound) return;
  while (!_lru.empty() && _bytes + size > _bound) drop(std::prev(_lru.end()));
  const auto it = _lru.insert(_lru.begin(), Entry{file, pixels, size});
  _index[file] = it;
  _bytes += size;
}

void ThumbnailCache::drop(std::list<Entry>::iterator it) {
  // The size and the name are read from the entry, so the list node is erased last.
  _bytes -= it->bytes;
  _index.erase(it->file);
  _lru.erase(it);
}

// Blanks the waiter's function and leaves the waiter in place, because arrived() may be walking
// that very vector. Ids are not shared between files, so the search ends at the first match; an id
// already answered and gone changes nothing.
void ThumbnailCache::withdraw(uint64_t id) {
  for (std::vector<Waiter>* answering : _answering) {
    for (Waiter& w : *answering) {
      if (w.id == id) {
        w.done = nullptr;
        return;
      }
    }
  }
  for (auto& [file, load] : _loads) {
    for (Waiter& w : load.waiters) {
      if (w.id == id) {
        w.done = nullptr;
        return;
      }
    }
  }
}

}  // namespace kelmora
