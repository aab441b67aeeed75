#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmora::backup {

// The wardrobe's backup archive: one ZIP of one account (docs/backup-format.md).
//
//   manifest.json   the format's name and version, the app's version, when it was made, the
//                   account's name, the counts, and the SHA-256 of every other entry
//   items.csv       one piece a line, for spreadsheets
//   wardrobe.json   the pieces, outfits with their recipes, wear records and profile fields
//   pictures/...    every picture file the rows name
//
// The version is "MAJOR.MINOR". A reader refuses a higher major version and ignores the fields
// it does not know of its own major version, so that a minor version only ever adds fields.
inline constexpr std::string_view kFormatName = "kelmora-wardrobe-backup";
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 0;

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kItemsEntry = "items.csv";
inline constexpr std::string_view kWardrobeEntry = "wardrobe.json";
inline constexpr std::string_view kPicturesFolder = "pictures/";

// The bounds a reader holds an archive to before it believes anything in it: they refuse a
// ZIP bomb (a small file that inflates without end) and archives no app could have written.
struct Limits {
  std::uint64_t maxEntries = 100'000;
  std::uint64_t maxEntryBytes = 256ull << 20;    // one entry, inflated
  std::uint64_t maxTotalBytes = 8ull << 30;      // every entry, inflated
  std::uint64_t maxManifestBytes = 16ull << 20;  // manifest.json, wardrobe.json, items.csv
  // Inflated size over compressed size, for entries above ratioFloorBytes.
  std::uint64_t maxRatio = 200;
  std::uint64_t ratioFloorBytes = 1 << 20;
};

// Progress by bytes, told from the thread that does the work: `done` of `total` bytes so far.
// Answering false cancels the work, which then ends as cancelled and leaves nothing behind.
using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// A flag another thread may raise to cancel a backup or a restore under way.
using CancelFlag = std::atomic<bool>;

// Whether `name` may be an entry of a backup: relative, '/'-separated, every part a plain
// name (not empty, not "." or ".."), no backslash, no drive letter or other colon, no control
// character, at most 255 bytes a part and 1024 in all.
bool isSafeEntryName(std::string_view name);
// Whether `name` is a plain file name the rows may hold (one part of a safe entry name).
bool isPlainName(std::string_view name);

// The SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view bytes);

// One CSV cell (RFC 4180): quoted when it holds a comma, a quote, a line break or a space at
// either end, each quote doubled. A cell that a spreadsheet would take for a formula (it
// starts with "=", "+", "-", "@", a tab or a carriage return) is written with a leading "'",
// the usual guard, so that opening the file never runs anything; readCsv takes it off again.
std::string csvCell(std::string_view text);
// The cells of one record joined with commas, ended by CRLF.
std::string csvLine(const std::vector<std::string>& cells);
// The records of a CSV text as csvLine writes them (CRLF or LF line ends, quoted cells over
// several lines); nothing when the text is malformed (a quote inside an unquoted cell, text
// after a closing quote, an unterminated quote).
std::optional<std::vector<std::vector<std::string>>> readCsv(std::string_view text);
// A cell as it was before csvCell guarded it.
std::string unguardCsvCell(std::string_view cell);

}  // namespace kelmora::backup
