/*
 * Gathers one account's rows into a Wardrobe, names each picture's entry, and writes CSV, JSON,
 * pictures and a manifest of SHA-256 sums into one zip. readWardrobe fills the entry names;
 * writeArchive first empties those whose file is not on the disk, and only then has the CSV and
 * JSON made, so that these agree with what is stored. Pictures are streamed through libzip
 * callbacks during zip_close, which also hash them and report progress through a shared Counter.
 * The manifest comes last because it needs those hashes. The archive is built in a temporary
 * beside the destination and renamed over it once flushed.
 */
#include "app/model/BackupWriter.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/model/AccountStore.h"
#include "app/model/DiaryStore.h"
#include "app/model/OutfitStore.h"
#include "app/model/RowColumn.h"
#include "app/model/WardrobeStore.h"
#include "platform/Log.h"
#include "platform/io/FileWrite.h"

#ifndef KELMORA_VERSION
// Stands in when the build defines no version; the value ends up as "appVersion" in the manifest.
#define KELMORA_VERSION "0"
#endif

namespace kelmora::backup {

namespace {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

// A linear search over a short list. An id that no record has gives the empty text, so the piece
// is still written, with its id and a blank name.
std::string nameOf(const ChoiceRecords& choices, const std::string& id) {
  for (const ChoiceRecord& c : choices)
    if (c.id == id) return c.name;
  return {};
}

std::string nameOf(const CategoryRecords& categories, const std::string& id) {
  for (const CategoryRecord& c : categories)
    if (c.id == id) return c.name;
  return {};
}

// A JSON string, or null for the empty text (an entry that is not in the archive).
ordered_json orNull(const std::string& text) {
  return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

}  // namespace

std::string pieceEntry(std::string_view kind, const std::string& file) {
  return std::string(kPicturesFolder) + std::string(kind) + "/" + file;
}
std::string outfitEntry(const std::string& file) {
  return std::string(kPicturesFolder) + "favorites/" + file;
}
// Recipe pictures keep their folder as one more level, so that two recipes may each have a file of
// the same name.
std::string recipeEntry(const std::string& folder, const std::string& file) {
  return std::string(kPicturesFolder) + "recipes/" + folder + "/" + file;
}
std::string profileEntry(const std::string& file) {
  return std::string(kPicturesFolder) + "profile/" + file;
}

// Returns nothing both when a read fails and when the account has no profile row: a caller gets a
// whole wardrobe or none. Only the database is read here; whether the pictures exist is settled in
// writeArchive.
std::optional<Wardrobe> readWardrobe(Statements& statements, const std::string& userId) {
  const std::optional<platform::db::Rows> profile = statements.read(
      "backupProfile", "SELECT * FROM Profile WHERE UserId = :UserId", {{":UserId", userId}});
  if (!profile || profile->empty()) return std::nullopt;
  Wardrobe w;
  const platform::db::Row& row = profile->front();
  // The password's hash stays out: a backup is a file the user moves around.
  w.account = {column(row, "UserId"),    column(row, "UserName"),   "",
               column(row, "UserImage"), column(row, "UserGender"), column(row, "UserLocation"),
               column(row, "UserEmail")};
  // The file name from the row becomes part of an entry name and of a path, so one that isn't
  // plain gives no entry. The empty profilePhoto is later written as null.
  if (isPlainName(w.account.userImage)) w.profilePhoto = profileEntry(w.account.userImage);

  WardrobeStore wardrobe(statements);
  OutfitStore outfits(statements);
  DiaryStore diary(statements);
  const auto categories = wardrobe.categories();
  const auto types = wardrobe.types();
  const auto occasions = wardrobe.occasions();
  const auto seasons = wardrobe.seasons();
  const auto items = wardrobe.allItems(userId);
  const auto favorites = wardrobe.favorites("backupOutfits", userId);
  const auto wear = diary.all(userId);
  // One failed list stops the backup: going on would write an archive that silently lacks, say,
  // the wear records.
  if (!categories || !types || !occasions || !seasons || !items || !favorites || !wear)
    return std::nullopt;

  for (const ItemRecord& item : *items) {
    Piece p{item,
            nameOf(*categories, item.catId),
            nameOf(*types, item.typeId),
            nameOf(*occasions, item.occId),
            nameOf(*seasons, item.seasonId),
            pieceEntry("items", item.image),
            pieceEntry("thumbs", item.image),
            pieceEntry("originals", item.image)};
    w.pieces.push_back(std::move(p));
  }
  // Oldest first, as they were added, so that a restore adds them in the same order.
  for (auto it = favorites->rbegin(); it != favorites->rend(); ++it) {
    // An outfit is left out altogether when its picture's name is not plain, its recipe with it.
    if (!isPlainName(it->image)) continue;
    Outfit o;
    o.favorite = *it;
    o.picture = outfitEntry(it->image);
    if (!it->recipe.empty()) {
      const std::optional<OutfitRecipe> recipe = outfits.recipe(it->id, userId);
      // The row says there is a recipe, so failing to read it fails the whole backup instead of
      // writing the outfit without its layers.
      if (!recipe) return std::nullopt;
      o.recipe = *recipe;
      // wardrobeJson names a layer's piece by itemId and does not write this field.
      for (RecipeLayer& layer : o.recipe.layers) layer.pieceImage.clear();
      if (isPlainName(o.recipe.folder)) {
        // Folder and file name are checked apart, as both become parts of the entry. A layer with
        // an unusable picture name still gets its "" so that the positions keep matching.
        if (isPlainName(o.recipe.photo)) o.photo = recipeEntry(o.recipe.folder, o.recipe.photo);
        for (const RecipeLayer& layer : o.recipe.layers)
          o.layerPictures.push_back(
              isPlainName(layer.picture) ? recipeEntry(o.recipe.folder, layer.picture) : "");
      }
    }
    // Keeps layerPictures as long as layers, since wardrobeJson and writeArchive index one by the
    // other. With three layers and an unusable folder the loop above adds nothing, and three empty
    // texts are put here. Without a recipe both are empty already.
    if (o.layerPictures.size() != o.recipe.layers.size())
      o.layerPictures.assign(o.recipe.layers.size(), "");
    w.outfits.push_back(std::move(o));
  }
  w.wear = *wear;
  return w;
}

// Call it after the missing files' entries have been emptied: "picture" is then null, while
// "imageFile" still gives the name in the row. ordered_json keeps the keys in the order written
// here.
std::string wardrobeJson(const Wardrobe& w) {
  ordered_json account = {{"name", w.account.userName},       {"gender", w.account.gender},
                          {"location", w.account.location},   {"email", w.account.email},
                          {"photoFile", w.account.userImage}, {"photo", orNull(w.profilePhoto)}};
  // Made as an array explicitly, so that an account without pieces gives [] and not null; outfits,
  // layers and wear do the same.
  ordered_json pieces = ordered_json::array();
  for (const Piece& p : w.pieces) {
    const ItemRecord& i = p.item;
    pieces.push_back({{"id", i.id},
                      {"name", i.name},
                      {"categoryId", i.catId},
                      {"category", p.category},
                      {"typeId", i.typeId},
                      {"type", p.type},
                      {"occasionId", i.occId},
                      {"occasion", p.occasion},
                      {"seasonId", i.seasonId},
                      {"season", p.season},
                      {"price", i.price},
                      {"currency", i.currency},
                      {"brand", i.brand},
                      {"colour", i.colour},
                      {"notes", i.notes},
                      {"purchaseDate", i.purchaseDate},
                      {"imageFile", i.image},
                      {"picture", orNull(p.picture)},
                      {"thumbnail", orNull(p.thumbnail)},
                      {"original", orNull(p.original)}});
  }
  ordered_json outfits = ordered_json::array();
  for (const Outfit& o : w.outfits) {
    ordered_json outfit = {{"id", o.favorite.id},          {"name", o.favorite.name},
                           {"item", o.favorite.item},      {"imageFile", o.favorite.image},
                           {"picture", orNull(o.picture)}, {"recipe", nullptr}};
    // Asks the outfit's row and not the number of layers: a recipe with no layers is written as an
    // object with an empty list, and only an outfit without a recipe keeps the null.
    if (!o.favorite.recipe.empty()) {
      ordered_json layers = ordered_json::array();
      for (std::size_t n = 0; n < o.recipe.layers.size(); ++n) {
        const RecipeLayer& l = o.recipe.layers[n];
        layers.push_back({{"pieceId", l.itemId},
                          {"pictureFile", l.picture},
                          {"picture", orNull(o.layerPictures[n])},
                          {"x", l.place.x},
                          {"y", l.place.y},
                          {"scaleX", l.place.scaleX},
                          {"scaleY", l.place.scaleY},
                          {"rotation", l.place.rotation},
                          {"alpha", l.place.alpha}});
      }
      outfit["recipe"] = {{"folder", o.recipe.folder},
                          {"photoFile", o.recipe.photo},
                          {"photo", orNull(o.photo)},
                          {"photoRotation", o.recipe.photoRotation},
                          {"layers", std::move(layers)}};
    }
    outfits.push_back(std::move(outfit));
  }
  ordered_json wear = ordered_json::array();
  for (const WearRecord& r : w.wear)
    wear.push_back({{"date", r.date},
                    {"outfitId", r.favId},
                    {"pieceId", r.itemId},
                    {"writtenAt", r.writtenAt}});
  const ordered_json doc = {{"account", std::move(account)},
                            {"pieces", std::move(pieces)},
                            {"outfits", std::move(outfits)},
                            {"wear", std::move(wear)}};
  return doc.dump(2) + "\n";
}

// The order here is the order of the columns in itemsCsv; a column added, removed or moved must be
// changed in both places. The list is built on the first call and shared by later ones.
const std::vector<std::string>& itemsCsvHeader() {
  static const std::vector<std::string> header = {
      "id",     "name",          "category", "type",      "occasion",
      "season", "price",         "currency", "brand",     "colour",
      "notes",  "purchase_date", "picture",  "thumbnail", "original"};
  return header;
}

std::string itemsCsv(const Wardrobe& w) {
  std::string out = csvLine(itemsCsvHeader());
  for (const Piece& p : w.pieces) {
    const ItemRecord& i = p.item;
    // Fifteen values in the order of itemsCsvHeader. An entry emptied for a missing file leaves
    // its cell empty here, where the JSON has null.
    out +=
        csvLine({i.id, i.name, p.category, p.type, p.occasion, p.season, i.price, i.currency,
                 i.brand, i.colour, i.notes, i.purchaseDate, p.picture, p.thumbnail, p.original});
  }
  return out;
}

namespace {

// The bytes counted across every picture entry of one archive, and the answer of the progress.
struct Counter {
  // Grows as blocks are read, across all the pictures, so the progress runs once from 0 to the
  // total and does not start again for each file.
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  const Progress* progress = nullptr;
  // These two flags carry the reason past libzip: zip_close only says that it failed, and
  // writeArchive looks here to tell a cancel and a bad picture from a failed write.
  bool cancelled = false;
  bool unreadable = false;
};

// A picture file read into the archive as libzip asks for it, hashed on the way: no file is
// read twice, none is held whole. The size is the one the file had when the list was made;
// a file that changed since then fails the write.
struct FileSource {
  fs::path path;
  std::uint64_t size = 0;
  // Points at this entry's value in writeArchive's map of hashes, which must outlive the source.
  std::string* sha = nullptr;
  Counter* counter = nullptr;
  // -1 means not open. Both CLOSE and FREE test it, so the descriptor is closed once whichever of
  // them comes after a failure.
  int fd = -1;
  std::uint64_t read = 0;
  crypto_hash_sha256_state state{};
  zip_error_t error{};
};

// Keeps the error in the source, where libzip fetches it with ZIP_SOURCE_ERROR, and gives the -1
// that tells it to ask.
zip_int64_t fail(FileSource& s, int code, int sys = 0) {
  zip_error_set(&s.error, code, sys);
  return -1;
}

// libzip calls this with one command at a time: OPEN, then READ until it gives 0, then CLOSE. The
// state is on the heap and belongs to the source, which deletes it on FREE.
zip_int64_t fileSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  FileSource& s = *static_cast<FileSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // O_NOFOLLOW matches the lstat in regularFileSize: a file replaced by a link since the list
      // was made fails to open and is not followed.
      s.fd = ::open(s.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (s.fd < 0) {
        s.counter->unreadable = true;
        return fail(s, ZIP_ER_OPEN, errno);
      }
      s.read = 0;
      crypto_hash_sha256_init(&s.state);
      return 0;
    case ZIP_SOURCE_READ: {
      // Asked before each block, with the bytes counted so far; an answer of false ends the write.
      // The second test is for an empty std::function, the default a caller may pass.
      if (s.counter->progress && *s.counter->progress &&
          !(*s.counter->progress)(s.counter->done, s.counter->total)) {
        s.counter->cancelled = true;
        return fail(s, ZIP_ER_CANCELLED);
      }
      ssize_t n;
      // A signal may interrupt a read before it gets any bytes; that is no error, so it is tried
      // again.
      do {
        n = ::read(s.fd, data, len);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        s.counter->unreadable = true;
        return fail(s, ZIP_ER_READ, errno);
      }
      s.read += static_cast<std::uint64_t>(n);
      // With a listed size of 100, a file that grew fails as soon as 101 bytes are read, and one
      // cut to 80 fails at its end, where n is 0 and read is 80. Only a count of exactly 100
      // reaches the end cleanly.
      if (s.read > s.size || (n == 0 && s.read != s.size)) {
        s.counter->unreadable = true;
        return fail(s, ZIP_ER_INCONS);
      }
      crypto_hash_sha256_update(&s.state, static_cast<const unsigned char*>(data),
                                static_cast<unsigned long long>(n));
      s.counter->done += static_cast<std::uint64_t>(n);
      return n;
    }
    case ZIP_SOURCE_CLOSE: {
      if (s.fd >= 0) ::close(s.fd);
      s.fd = -1;
      // The hash is finished here and put in the map as lower-case hex, two digits a byte: 0xa7
      // becomes "a7". The manifest reads it from there.
      unsigned char digest[crypto_hash_sha256_BYTES];
      crypto_hash_sha256_final(&s.state, digest);
      static constexpr char kHex[] = "0123456789abcdef";
      s.sha->clear();
      for (const unsigned char d : digest) {
        *s.sha += kHex[d >> 4];
        *s.sha += kHex[d & 15];
      }
      return 0;
    }
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s.size;
      // The size counts for libzip only when its bit is set in `valid`.
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
      // Still open when libzip gives the source up without a CLOSE.
      if (s.fd >= 0) ::close(s.fd);
      delete &s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list ends with -1. Seeking is not among the commands, so the file is read once from
      // front to back, which the running hash depends on.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return fail(s, ZIP_ER_OPNOTSUPP);
  }
}

// The manifest, made when libzip comes to it, the last entry: by then every picture has been
// read and hashed.
struct ManifestSource {
  std::function<std::string()> make;
  std::string bytes;
  std::uint64_t offset = 0;
  zip_error_t error{};
};

zip_int64_t manifestSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  ManifestSource& s = *static_cast<ManifestSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // The text is made at OPEN and not when the source is added, as the hashes are still empty
      // then.
      s.bytes = s.make();
      s.offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Gives what is left, at most len: 1000 bytes asked for by 400 go out as 400, 400 and 200,
      // and then 0, which tells libzip that the text has ended.
      const std::uint64_t n = std::min<std::uint64_t>(len, s.bytes.size() - s.offset);
      std::memcpy(data, s.bytes.data() + s.offset, n);
      s.offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      // No size is given: the text does not exist yet, and its length is not known.
      zip_stat_init(st);
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
      delete &s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The size of the regular file at `path`; nothing when there is none (a link is none).
std::optional<std::uint64_t> regularFileSize(const fs::path& path) {
  struct stat st {};
  // lstat looks at the link itself and not at its target. A folder or a device is refused by the
  // same test.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

// Takes the wardrobe by value, since it empties the entries of missing files and the caller's copy
// should not change. `dest` is touched only by the rename at the end, so an earlier failure or a
// cancel leaves a file already there as it was.
WriteOutcome writeArchive(Wardrobe w, const fs::path& documentsDir, const fs::path& dest,
                          const std::string& createdAt, const Progress& progress) {
  const fs::path app = documentsDir / ".kelmora";
  const std::string& user = w.account.id;
  // Every picture the rows name, with its place on the disk; a missing one leaves its entry
  // empty so that the JSON says the archive has no such file.
  struct Wanted {
    // Points into `w`, so no piece, outfit or layer list may grow or shrink once the first file is
    // wanted.
    std::string* entry;
    fs::path path;
    std::uint64_t size = 0;
  };
  std::vector<Wanted> wanted;
  const auto want = [&](std::string& entry, const fs::path& path) {
    // An empty entry was ruled out by readWardrobe, perhaps for its name; returning here keeps a
    // path built from such a name from being looked at.
    if (entry.empty()) return;
    const std::optional<std::uint64_t> size = regularFileSize(path);
    if (!size) {
      entry.clear();
      return;
    }
    wanted.push_back({&entry, path, *size});
  };
  if (!w.profilePhoto.empty())
    want(w.profilePhoto, app / "images" / "profile" / w.account.userImage);
  for (Piece& p : w.pieces) {
    want(p.picture, app / "items" / user / p.item.image);
    want(p.thumbnail, app / "thumbs" / user / p.item.image);
    want(p.original, app / "originals" / user / p.item.image);
  }
  for (Outfit& o : w.outfits) {
    want(o.picture, app / "favorites" / user / o.favorite.image);
    const fs::path recipe = app / "recipes" / user / o.recipe.folder;
    want(o.photo, recipe / o.recipe.photo);
    for (std::size_t n = 0; n < o.layerPictures.size(); ++n)
      want(o.layerPictures[n], recipe / o.recipe.layers[n].picture);
  }

  Counter counter;
  counter.progress = &progress;
  // The sizes are summed before anything is written, so that the first progress call already has
  // the full total.
  for (const Wanted& f : wanted) counter.total += f.size;

  fs::path temporary;
  // Beside the destination, so that the rename at the end stays within one file system. Only the
  // name is needed afterwards, so the descriptor is closed and libzip opens the path itself.
  const int fd = platform::createTemporaryBeside(dest, temporary);
  if (fd < 0) {
    // Kept at once: building and writing the log line may change errno.
    const int error = errno;
    platform::log::line("backup: cannot make a file beside " + dest.string() + ": " +
                        std::strerror(error));
    return {WriteOutcome::Kind::Failed, error == ENOSPC ? kBackupDiskFull : kBackupNotWritten};
  }
  ::close(fd);
  // For the failures once the temporary exists: logs the detail, removes the temporary and returns
  // the short message for the user. An error in removing it is ignored, so the first cause is the
  // one reported.
  const auto failed = [&](const std::string& why, const char* message) {
    platform::log::line("backup: " + why);
    std::error_code ec;
    fs::remove(temporary, ec);
    return WriteOutcome{WriteOutcome::Kind::Failed, message};
  };

  int zipError = 0;
  zip_t* archive = zip_open(temporary.c_str(), ZIP_TRUNCATE, &zipError);
  if (!archive) return failed("cannot open the archive for writing", kBackupNotWritten);

  // The texts first, then the pictures, then the manifest, which lists every entry before it.
  std::map<std::string, std::string> hashes;
  // Both texts are made after the loops above have emptied the missing entries; made earlier, they
  // would name files the archive lacks.
  std::vector<std::pair<std::string, std::string>> texts = {
      {std::string(kItemsEntry), itemsCsv(w)}, {std::string(kWardrobeEntry), wardrobeJson(w)}};
  const auto addFailed = [&](const std::string& name) {
    // The text of the error belongs to the archive, so it is copied before zip_discard frees it.
    const std::string why = "cannot add " + name + ": " + zip_strerror(archive);
    zip_discard(archive);
    return failed(why, kBackupNotWritten);
  };
  for (auto& [name, bytes] : texts) {
    hashes[name] = sha256Hex(bytes);
    // libzip frees the copy it is given once the archive is written.
    void* copy = std::malloc(bytes.size() + 1);
    // The extra byte in the request keeps it above zero, as malloc(0) may give null without being
    // out of memory.
    if (!copy) return addFailed(name);
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    if (!source) {
      // Without a source nobody else owns the copy. Once there is one, it frees the copy, and
      // after zip_file_add succeeds the archive frees the source; each failure below therefore
      // releases only the outermost thing still held.
      std::free(copy);
      return addFailed(name);
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return addFailed(name);
    }
  }
  for (const Wanted& f : wanted) {
    const std::string name = *f.entry;
    if (hashes.count(name)) continue;  // two rows naming one file: one entry
    // A reference into a std::map stays valid while later entries are added, so the source can
    // keep its address until zip_close fills it. A vector or another container that moves its
    // values would break this.
    std::string& sha = hashes[name];
    auto* state = new FileSource{f.path, f.size, &sha, &counter};
    zip_source_t* source = zip_source_function(archive, fileSource, state);
    if (!source) {
      delete state;
      return addFailed(name);
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return addFailed(name);
    }
    // PNG and JPEG are compressed already: stored as they are, read back at the speed of the
    // disk.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  const std::size_t pictures = wanted.size();
  auto* manifest = new ManifestSource;
  // Runs inside zip_close, long after this line: what it captures by reference must live until
  // then and must not be changed in between. The manifest has no hash of itself, as it is not in
  // the map.
  manifest->make = [&hashes, &w, &createdAt, pictures] {
    ordered_json files = ordered_json::object();
    for (const auto& [name, sha] : hashes) files[name] = {{"sha256", sha}};
    const ordered_json doc = {
        {"format", kFormatName},
        {"version", std::to_string(kMajorVersion) + "." + std::to_string(kMinorVersion)},
        {"appVersion", KELMORA_VERSION},
        {"createdAt", createdAt},
        {"account", w.account.userName},
        {"counts",
         {{"pieces", w.pieces.size()},
          {"outfits", w.outfits.size()},
          {"wear", w.wear.size()},
          {"pictures", pictures}}},
        {"files", std::move(files)}};
    return doc.dump(2) + "\n";
  };
  zip_source_t* source = zip_source_function(archive, manifestSource, manifest);
  if (!source) {
    delete manifest;
    return addFailed(std::string(kManifestEntry));
  }
  // Added after all the others, which puts it last; an entry added below this line would be read
  // after the manifest was made, and its hash would be missing there.
  if (zip_file_add(archive, std::string(kManifestEntry).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    return addFailed(std::string(kManifestEntry));
  }

  // The real work happens here: until now the sources were only registered, and this call reads,
  // hashes and writes them all. Cancels and unreadable pictures therefore show up as its failure.
  if (zip_close(archive) != 0) {
    const std::string why = std::string("cannot write the archive: ") + zip_strerror(archive);
    // Read with the message before the discard. A failed zip_close leaves the archive open, so it
    // must still be discarded.
    const int sys = zip_error_code_system(zip_get_error(archive));
    zip_discard(archive);
    // A cancel is asked about first, as it reaches this point as an error like the others; it gets
    // no message and no line in the log. Next comes an unreadable picture, then a full disk.
    if (counter.cancelled) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return {WriteOutcome::Kind::Cancelled, ""};
    }
    return failed(why, counter.unreadable ? kBackupPictureUnreadable
                       : sys == ENOSPC    ? kBackupDiskFull
                                          : kBackupNotWritten);
  }
  // libzip wrote its own temporary and renamed it over ours: flush it, then put it in place.
  const int out = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  // Flushed before the rename, so that after a power cut the destination's name doesn't stand for
  // an archive whose bytes never reached the disk.
  if (out < 0 || ::fsync(out) != 0) {
    const int error = errno;
    if (out >= 0) ::close(out);
    return failed("cannot flush the archive",
                  error == ENOSPC ? kBackupDiskFull : kBackupNotWritten);
  }
  ::close(out);
  if (::rename(temporary.c_str(), dest.c_str()) != 0)
    return failed(std::string("cannot rename the archive: ") + std::strerror(errno),
                  kBackupNotWritten);
  // The rename is a change in the folder, which has to be flushed too. A bare "backup.zip" has an
  // empty parent path, and "." is used for it.
  platform::syncFolder(dest.parent_path().empty() ? fs::path(".") : dest.parent_path());
  // A last call with everything done, even when there are no pictures and no block was ever read
  // (0 of 0). Its answer is ignored, as the archive is already in place.
  if (progress) progress(counter.total, counter.total);
  return {WriteOutcome::Kind::Written, "", counter.total};
}

}  // namespace kelmora::backup
