#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/io/ImageDecode.h"
#include "platform/io/PictureLoader.h"

namespace platform {
class FrameClock;
}

namespace kelmora {

// Decoded thumbnails of the items sheet, kept by file up to a bound in bytes of pixels: the
// least recently shown go first when a new one would pass the bound. A thumbnail asked for
// again is handed over at once; one not kept is decoded once off the UI thread, however many
// rows ask for it meanwhile, and kept when it arrives. A file that cannot be decoded is
// logged once and remembered as such (its error handed to whoever asks) until it is
// forgotten.
class ThumbnailCache {
 public:
  using Done = std::function<void(const platform::DecodedImage&)>;

  // A request's interest in its answer: letting go of it (or cancel()) means `done` will not
  // be called. The decode itself goes on, and its result is kept.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { cancel(); }
    void cancel();

   private:
    friend class ThumbnailCache;
    ThumbnailCache* _cache = nullptr;
    uint64_t _id = 0;
  };

  // Results arrive on `clock`'s ticks; files are decoded no larger than `longSide` pixels
  // (a larger file is refused, as a photo is no thumbnail).
  ThumbnailCache(platform::FrameClock& clock, int longSide, size_t byteBound);
  ~ThumbnailCache();
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  // Hands `file`'s decode to `done`: before returning when it is kept (it becomes the most
  // recently shown) or known to fail, else when the decode under way or started now arrives.
  Ticket request(const std::filesystem::path& file, Done done);
  // Starts decoding `file` into the cache unless it is kept, known to fail or under way: a
  // thumbnail about to be shown, kept as the most recently shown when it arrives.
  void prefetch(const std::filesystem::path& file);
  // `file` changed or went: its pixels and failure are dropped, and a decode under way is
  // not kept (its requests still get its answer).
  void forget(const std::filesystem::path& file);
  // Drops every kept thumbnail and failure; decodes under way are not kept.
  void clear();

  bool holds(const std::filesystem::path& file) const { return _index.contains(file.native()); }
  bool decoding(const std::filesystem::path& file) const { return _loads.contains(file.native()); }
  // The files kept, the most recently shown first.
  std::vector<std::filesystem::path> order() const;
  size_t bytes() const { return _bytes; }
  size_t byteBound() const { return _bound; }
  // Decodes started since the cache was made.
  int decodesStarted() const { return _decodes; }

 private:
  struct Entry {
    std::string file;
    platform::PixelBufferPtr pixels;
    size_t bytes = 0;
  };
  struct Waiter {
    uint64_t id = 0;
    Done done;
  };
  struct Load {
    platform::PictureLoad load;
    std::vector<Waiter> waiters;
    bool keep = true;
  };

  void startLoad(const std::string& file);
  void arrived(const std::string& file, platform::DecodedImage image);
  void keep(const std::string& file, const platform::PixelBufferPtr& pixels);
  void drop(std::list<Entry>::iterator it);
  void withdraw(uint64_t id);

  platform::FrameClock& _clock;
  int _longSide;
  size_t _bound;
  size_t _bytes = 0;
  int _decodes = 0;
  uint64_t _nextId = 1;
  // Most recently shown first.
  std::list<Entry> _lru;
  std::unordered_map<std::string, std::list<Entry>::iterator> _index;
  std::unordered_map<std::string, std::string> _failed;
  std::map<std::string, Load> _loads;
  // The answers of arrived decodes being handed out.
  std::vector<std::vector<Waiter>*> _answering;
};

}  // namespace kelmora
