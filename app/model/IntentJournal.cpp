/*
 * Keeps a small text record for a save or delete of a piece, an outfit or a photo. write() stores
 * the record and notes its name in the entry, remove() uses that name to delete it, and read()
 * sorts what lies in the folder into entries, temporaries and unknown names. files() and
 * recipeFolder() turn an entry into the path parts it concerns. The user id and file name end up
 * in those paths, so they are checked both on writing and on reading.
 */
#include "app/model/IntentJournal.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/apputils/PlainFileName.h"
#include "app/model/OutfitRecipe.h"
#include "app/model/RowIds.h"
#include "platform/Log.h"
#include "platform/io/FileWrite.h"
#include "platform/io/KillPoint.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {

// The first line of every record; the lines after it: the operation, the kind, the user id,
// the file name.
constexpr const char* kHeader = "kelmora-intent 1";
// read() takes a file without this ending for unknown, so names made by newRecordName() must carry
// it.
constexpr const char* kSuffix = ".intent";
// A record is a few short lines; anything larger is no record of ours.
constexpr std::uintmax_t kLargestRecord = 4096;

// These words and those of kindName() are the ones parse() compares with; change them together, or
// records already on disk become unknown.
const char* opName(IntentJournal::Op op) {
  return op == IntentJournal::Op::Save ? "save" : "delete";
}

const char* kindName(IntentJournal::Kind kind) {
  switch (kind) {
    case IntentJournal::Kind::Piece:
      return "piece";
    case IntentJournal::Kind::Outfit:
      return "outfit";
    case IntentJournal::Kind::Photo:
      return "photo";
  }
  return "";
}

// Fills the entry as it goes, so after false it may be half filled; read() then keeps just the
// file's name.
bool parse(const std::string& text, IntentJournal::Entry& entry) {
  std::istringstream in(text);
  std::string header, op, kind;
  // The whole line must match, number included: "kelmora-intent 2" is refused.
  if (!std::getline(in, header) || header != kHeader) return false;
  if (!std::getline(in, op) || !std::getline(in, kind) || !std::getline(in, entry.user) ||
      !std::getline(in, entry.file))
    return false;
  if (op == "save")
    entry.op = IntentJournal::Op::Save;
  else if (op == "delete")
    entry.op = IntentJournal::Op::Delete;
  else
    return false;
  if (kind == "piece")
    entry.kind = IntentJournal::Kind::Piece;
  else if (kind == "outfit")
    entry.kind = IntentJournal::Kind::Outfit;
  else if (kind == "photo")
    entry.kind = IntentJournal::Kind::Photo;
  else
    return false;
  return isRowId(entry.user) && isPlainFileName(entry.file);
}

// A name no other record takes: the process id and 16 random hex digits.
std::string newRecordName() {
  unsigned long long value = 0;
  // Without random bytes, a counter times an odd constant still gives successive calls different
  // numbers, and the process id in front keeps processes apart.
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    static unsigned long long counter = 0;
    value ^= ++counter * 0x9E3779B97F4A7C15ull;
  }
  // Sixteen digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return std::to_string(::getpid()) + "-" + text + kSuffix;
}

}  // namespace

IntentJournal::IntentJournal(fs::path kelmoraDir) : _dir(std::move(kelmoraDir)) {}

bool IntentJournal::write(Entry& entry, int* error) const {
  if (error) *error = 0;
  // The same two checks parse() ends with, so that a record is not written only to be refused when
  // read.
  if (!isRowId(entry.user) || !isPlainFileName(entry.file)) {
    platform::log::line("Journal: no record for " + entry.file + " of user " + entry.user +
                        ": not a plain name");
    if (error) *error = EINVAL;
    return false;
  }
  const std::string text = std::string(kHeader) + "\n" + opName(entry.op) + "\n" +
                           kindName(entry.kind) + "\n" + entry.user + "\n" + entry.file + "\n";
  const std::string name = newRecordName();
  // Needs a name: it must live until the write below is done.
  const platform::KillPointsPaused paused;
  if (!platform::writeFileAtomically(folder() / name, text, platform::MissingFolders::Create,
                                     error))
    return false;
  // Set only after the write succeeded, so a failed write gives remove() no new name to act on.
  entry.record = name;
  return true;
}

void IntentJournal::remove(const Entry& entry) const {
  // An empty name would make the path the folder itself, and a name with folders in it could lead
  // elsewhere.
  if (entry.record.empty() || !isPlainFileName(entry.record)) return;
  std::error_code ec;
  const fs::path path = folder() / entry.record;
  // A record that is already gone is no error and goes the same way as a removed one. The sync
  // makes the removal last; without it a power cut could bring the record back.
  if (!fs::remove(path, ec) && ec)
    platform::log::line("Journal: cannot remove " + path.string() + ": " + ec.message());
  else
    platform::syncFolder(folder());
}

// Each path is a list of parts for the caller to join. A piece has three files under one name,
// while a photo's path does not contain the user.
std::vector<std::vector<std::string>> IntentJournal::files(const Entry& entry) {
  switch (entry.kind) {
    case Kind::Piece:
      return {{"items", entry.user, entry.file},
              {"thumbs", entry.user, entry.file},
              {"originals", entry.user, entry.file}};
    case Kind::Outfit:
      return {{"favorites", entry.user, entry.file}};
    case Kind::Photo:
      return {{"images", "profile", entry.file}};
  }
  return {};
}

std::vector<std::string> IntentJournal::recipeFolder(const Entry& entry) {
  if (entry.kind != Kind::Outfit) return {};
  return {"recipes", entry.user, recipeFolderOf(entry.file)};
}

IntentJournal::Found IntentJournal::read() const {
  Found found;
  std::error_code ec;
  // Does not follow links: a link in the folder's place gives ENOTDIR instead of a listing of its
  // target. A folder that does not exist yet reads as an empty journal.
  const fs::file_status status = fs::symlink_status(folder(), ec);
  if (!fs::exists(status)) return found;
  if (!fs::is_directory(status)) {
    found.error = ENOTDIR;
    return found;
  }
  std::vector<fs::path> paths;
  fs::directory_iterator it(folder(), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
    paths.push_back(it->path());
  // A listing that breaks off returns the error alone, not the part found so far.
  if (ec) {
    found.error = ec.value();
    return found;
  }
  // Makes the result independent of the directory's order. Names start with the process id, so
  // this is not the order of writing.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    const std::string name = path.filename().string();
    std::error_code fileEc;
    // Asked first, so that what an interrupted write left is listed apart from unknown files.
    if (platform::isTemporaryWriteName(name)) {
      found.temporaries.push_back(name);
      continue;
    }
    Entry entry;
    entry.record = name;
    const fs::file_status fileStatus = fs::symlink_status(path, fileEc);
    // The order matters: the size is asked for only once the path is known to be a regular file,
    // and fileEc is looked at after that call has set it. A file of 4096 bytes is still read, one
    // of 4097 is unknown.
    bool ok = fs::is_regular_file(fileStatus) && name.ends_with(kSuffix) &&
              fs::file_size(path, fileEc) <= kLargestRecord && !fileEc;
    if (ok) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      // False when the file could not be opened; it then counts as unknown.
      ok = in.good() || in.eof();
      ok = ok && parse(text.str(), entry);
    }
    if (ok)
      found.entries.push_back(std::move(entry));
    else
      found.unknown.push_back(name);
  }
  return found;
}

}  // namespace kelmora
