#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/BackupFormat.h"
#include "app/model/BackupWriter.h"

struct zip;

namespace kelmora::backup {

// What opening an archive came to; `message` is the one line the user is told on Refused.
struct ReadOutcome {
  enum class Kind { Read, Refused, Cancelled };
  Kind kind = Kind::Refused;
  std::string message;
};

// The lines of a refused archive.
inline constexpr const char* kNotABackup = "This file is not a Kelmora backup.";
inline constexpr const char* kDamaged = "This backup is damaged and cannot be read.";
inline constexpr const char* kNewerVersion =
    "This backup was made by a newer version of Kelmora: update Kelmora to restore it.";
inline constexpr const char* kUnsafeEntry =
    "This backup is refused: it holds a file that would be written outside its folder.";
inline constexpr const char* kTooLarge = "This backup is refused: it is larger than any wardrobe.";
inline constexpr const char* kChecksum =
    "This backup is damaged: a file does not match its checksum.";
inline constexpr const char* kBadWardrobe =
    "This backup is damaged: its list of pieces and outfits cannot be read.";
inline constexpr const char* kBadPicture = "This backup is damaged: a picture cannot be opened.";

// An archive that has been checked whole: every entry's name, kind, size and compression
// ratio (Limits), the manifest's format and version, every entry's SHA-256 against the
// manifest, every picture decoding within the picture limit, wardrobe.json and items.csv.
// Nothing is believed, and nothing written anywhere, before all of it has passed. Runs on
// any thread; one archive is used from one thread at a time.
class Archive {
 public:
  // Opens and checks the archive at `path`; nothing, with the outcome saying why, when it is
  // refused or the check was cancelled. `progress` hears the bytes checked of all entries.
  static std::unique_ptr<Archive> open(const std::filesystem::path& path, ReadOutcome& outcome,
                                       const Progress& progress = {}, const Limits& limits = {});
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The wardrobe as wardrobe.json gives it; every entry it names is in the archive.
  const Wardrobe& wardrobe() const { return _wardrobe; }
  // The manifest's fields.
  const std::string& version() const { return _version; }
  const std::string& createdAt() const { return _createdAt; }
  // The manifest's SHA-256 of the entry, or the empty text for none.
  std::string sha256(const std::string& entry) const;
  // The inflated size of the entry (0 for none).
  std::uint64_t size(const std::string& entry) const;
  // The entry's bytes, hashed again as they are read: nothing when the entry is not there or
  // its bytes no longer match (the file changed since it was checked).
  std::optional<std::vector<std::uint8_t>> read(const std::string& entry) const;

 private:
  Archive() = default;
  struct Entry {
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::string sha256;
  };
  zip* _zip = nullptr;
  Limits _limits;
  std::map<std::string, Entry, std::less<>> _entries;
  Wardrobe _wardrobe;
  std::string _version;
  std::string _createdAt;
};

// The wardrobe of a wardrobe.json text; nothing when it is malformed (not JSON, a field of the
// wrong kind, an id or a file name that is not plain, an entry outside pictures/). Fields it
// does not know are ignored.
std::optional<Wardrobe> parseWardrobe(std::string_view json);

}  // namespace kelmora::backup
