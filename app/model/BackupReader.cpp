/*
 * Opens a backup ZIP read-only and checks it in stages that run from cheap to costly: the kind of
 * file, the central directory, the manifest, the bytes of the entries, and last the wardrobe with
 * the CSV beside it. The stages share one map from entry name to ZIP index, size and checksum. The
 * directory walk fills in index and size, the manifest adds the checksum, and both the byte pass
 * and later reads hold the data to them. A failed check returns null with the outcome set, and the
 * half-built archive closes its ZIP handle as it goes. The wardrobe parser works on text alone and
 * turns the private exception of its field helpers into an empty result.
 */
#include "app/model/BackupReader.h"

#include <sys/stat.h>
#include <zip.h>

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "app/model/RowIds.h"
#include "platform/Log.h"
#include "platform/io/ImageDecode.h"

namespace kelmora::backup {

namespace {

using nlohmann::json;

// A malformed field: the parse of wardrobe.json stops at the first.
struct Malformed {};

// The text of `key` in `object`: the empty text when it is missing or null, Malformed when it
// is anything but a string.
std::string text(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw Malformed{};
  return it->get<std::string>();
}

// Integers pass is_number too, so 1 and 1.0 both read as 1.0. Missing and null give the fallback,
// which lets a layer without "scaleX" keep its natural size, while a number written as a string is
// malformed.
double number(const json& object, const char* key, double fallback) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw Malformed{};
  return it->get<double>();
}

// An id: empty, or a row id.
std::string id(const json& object, const char* key, bool required) {
  std::string value = text(object, key);
  // Empty text is malformed just when the field is required; text that is there must be a row id
  // either way. So "" passes for "categoryId" and fails for a piece's "id".
  if (value.empty() ? required : !isRowId(value)) throw Malformed{};
  return value;
}

// A file name the rows may hold: plain, or empty where that is allowed.
std::string fileName(const json& object, const char* key, bool required) {
  std::string value = text(object, key);
  // Restoring joins such names to folders of the account, so a separator or ".." in one would lead
  // out of the folder.
  if (value.empty() ? required : !isPlainName(value)) throw Malformed{};
  return value;
}

// An entry of pictures/, or empty.
std::string entry(const json& object, const char* key) {
  std::string value = text(object, key);
  // The prefix alone would not do: "pictures/../x" starts with the folder, and it is the entry
  // name check that refuses its "..".
  if (!value.empty() && (!isSafeEntryName(value) || !value.starts_with(kPicturesFolder)))
    throw Malformed{};
  return value;
}

const json& array(const json& object, const char* key) {
  static const json empty = json::array();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return empty;
  if (!it->is_array()) throw Malformed{};
  return *it;
}

// "YYYY-MM-DD" in digits, as the diary keeps its dates.
bool isDate(const std::string& date) {
  // The length is tested first because date[4] and date[7] are read right after it.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (std::size_t i = 0; i < date.size(); ++i)
    if (i != 4 && i != 7 && (date[i] < '0' || date[i] > '9')) return false;
  return true;
}

// Calling find on a JSON value that is not an object just gives end(), so an array element such as
// 5 would otherwise read as a row with every field missing.
const json& objectIn(const json& value) {
  if (!value.is_object()) throw Malformed{};
  return value;
}

}  // namespace

// All or nothing: the first malformed field anywhere drops the whole wardrobe, so a caller never
// gets one with rows left out.
std::optional<Wardrobe> parseWardrobe(std::string_view text_) {
  // With exceptions turned off, a syntax error comes back as a discarded value, tested on the next
  // line.
  const json doc = json::parse(text_, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  try {
    Wardrobe w;
    const auto accountIt = doc.find("account");
    if (accountIt == doc.end()) throw Malformed{};
    const json& account = objectIn(*accountIt);
    w.account.userName = text(account, "name");
    // The name is required because restoring into a new account creates the account under it.
    if (w.account.userName.empty()) throw Malformed{};
    w.account.gender = text(account, "gender");
    w.account.location = text(account, "location");
    w.account.email = text(account, "email");
    w.account.userImage = fileName(account, "photoFile", false);
    w.profilePhoto = entry(account, "photo");

    std::set<std::string> pieceIds;
    for (const json& value : array(doc, "pieces")) {
      const json& p = objectIn(value);
      Piece piece;
      ItemRecord& i = piece.item;
      i.id = id(p, "id", true);
      // Ids must be unique because restoring maps each one to a file name. With two pieces of id
      // "7", the layers and wear records that name "7" could point at only one of them.
      if (!pieceIds.insert(i.id).second) throw Malformed{};
      i.name = text(p, "name");
      i.catId = id(p, "categoryId", false);
      i.typeId = id(p, "typeId", false);
      i.occId = id(p, "occasionId", false);
      i.seasonId = id(p, "seasonId", false);
      piece.category = text(p, "category");
      piece.type = text(p, "type");
      piece.occasion = text(p, "occasion");
      piece.season = text(p, "season");
      i.price = text(p, "price");
      // The price stays text: empty, "0", or whatever isRowId accepts. Anything else makes the
      // whole file malformed.
      if (!i.price.empty() && i.price != "0" && !isRowId(i.price)) throw Malformed{};
      i.currency = text(p, "currency");
      i.brand = text(p, "brand");
      i.colour = text(p, "colour");
      i.notes = text(p, "notes");
      i.purchaseDate = text(p, "purchaseDate");
      // Required even when the archive holds no picture for the piece, since restoring derives the
      // piece's file name in the account from it.
      i.image = fileName(p, "imageFile", true);
      piece.picture = entry(p, "picture");
      piece.thumbnail = entry(p, "thumbnail");
      piece.original = entry(p, "original");
      w.pieces.push_back(std::move(piece));
    }
    std::set<std::string> outfitIds;
    for (const json& value : array(doc, "outfits")) {
      const json& o = objectIn(value);
      Outfit outfit;
      outfit.favorite.id = id(o, "id", true);
      if (!outfitIds.insert(outfit.favorite.id).second) throw Malformed{};
      outfit.favorite.name = text(o, "name");
      const auto item = o.find("item");
      if (item != o.end() && !item->is_null()) {
        if (!item->is_boolean()) throw Malformed{};
        outfit.favorite.item = item->get<bool>();
      }
      outfit.favorite.image = fileName(o, "imageFile", true);
      outfit.picture = entry(o, "picture");
      const auto recipeIt = o.find("recipe");
      if (recipeIt != o.end() && !recipeIt->is_null()) {
        const json& r = objectIn(*recipeIt);
        OutfitRecipe& recipe = outfit.recipe;
        recipe.folder = fileName(r, "folder", true);
        // Restoring tells an outfit with a recipe from one without by this copy being non-empty.
        // The folder is required inside a recipe object, so the two cases cannot blur.
        outfit.favorite.recipe = recipe.folder;
        recipe.photo = fileName(r, "photoFile", false);
        outfit.photo = entry(r, "photo");
        recipe.photoRotation = number(r, "photoRotation", 0);
        for (const json& layerValue : array(r, "layers")) {
          const json& l = objectIn(layerValue);
          RecipeLayer layer;
          layer.itemId = id(l, "pieceId", false);
          layer.picture = fileName(l, "pictureFile", false);
          layer.place = {number(l, "x", 0),      number(l, "y", 0),        number(l, "scaleX", 1),
                         number(l, "scaleY", 1), number(l, "rotation", 0), number(l, "alpha", 1)};
          recipe.layers.push_back(std::move(layer));
          // Pushed for every layer, with an empty entry where there is no picture, so that
          // layerPictures[n] belongs to recipe.layers[n]. Skipping the empty ones would shift
          // every later picture onto the wrong layer.
          outfit.layerPictures.push_back(entry(l, "picture"));
        }
      }
      w.outfits.push_back(std::move(outfit));
    }
    for (const json& value : array(doc, "wear")) {
      const json& r = objectIn(value);
      WearRecord record;
      record.date = text(r, "date");
      record.favId = id(r, "outfitId", false);
      record.itemId = id(r, "pieceId", false);
      record.writtenAt = text(r, "writtenAt");
      // Equal emptiness means that both ids are set or neither is, and a wear record must name
      // exactly one: an outfit or a single piece. Restoring relies on this when it picks the id to
      // look up by testing favId alone.
      if (record.favId.empty() == record.itemId.empty() || !isDate(record.date)) throw Malformed{};
      w.wear.push_back(std::move(record));
    }
    return w;
  } catch (const Malformed&) {
    return std::nullopt;
  } catch (const json::exception&) {
    // The helpers test a field's kind before converting it, so this only backs them up, keeping
    // the promise of an empty result for whatever the library itself throws.
    return std::nullopt;
  }
}

namespace {

// "MAJOR.MINOR" as two numbers; nothing when it is not that.
std::optional<std::pair<int, int>> versionOf(const std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return std::nullopt;
  int major = 0, minor = 0;
  const char* end = text.data() + text.size();
  const auto a = std::from_chars(text.data(), text.data() + dot, major);
  const auto b = std::from_chars(text.data() + dot + 1, end, minor);
  // from_chars stops at the first character that does not fit, so each part must also end where it
  // should. "1.0" gives {1, 0}; "1.2.3" stops at the second dot and "1.0b" at the "b", and both
  // are refused. A minus sign does parse, hence the tests below zero.
  if (a.ec != std::errc() || a.ptr != text.data() + dot || b.ec != std::errc() || b.ptr != end ||
      major < 0 || minor < 0)
    return std::nullopt;
  return std::pair{major, minor};
}

// Reads the entry `index` whole, at most `limit` bytes: nothing when it is longer or cannot be
// read. `counted` hears each block's size as it is read.
std::optional<std::string> readEntry(zip_t* archive, std::uint64_t index, std::uint64_t limit,
                                     const std::function<bool(std::uint64_t)>& counted = {}) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return std::nullopt;
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(file, block, sizeof block);
    // The order matters: a negative count must be caught before it is cast and added, and the
    // limit is tested before the append, so `bytes` never grows past it whatever size the
    // directory claims. The callback also hears the final block of 0 bytes.
    if (n < 0 || bytes.size() + static_cast<std::uint64_t>(n) > limit ||
        (counted && !counted(static_cast<std::uint64_t>(n)))) {
      zip_fclose(file);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  if (zip_fclose(file) != 0) return std::nullopt;
  return bytes;
}

// Attributes that cannot be read count as a link, so that such an entry is refused rather than let
// through.
bool isLink(zip_t* archive, std::uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return true;
  // For entries made on Unix, the upper 16 bits of the external attributes are the file mode.
  // 0xA1FF0000 shifted gives 0xA1FF, octal 120777, which is a symbolic link.
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

}  // namespace

Archive::~Archive() {
  // Discarding closes the handle without writing anything back. The handle is null when the file
  // could not be opened as a ZIP.
  if (_zip) zip_discard(_zip);
}

std::string Archive::sha256(const std::string& entry) const {
  const auto it = _entries.find(entry);
  return it == _entries.end() ? std::string() : it->second.sha256;
}

std::uint64_t Archive::size(const std::string& entry) const {
  const auto it = _entries.find(entry);
  return it == _entries.end() ? 0 : it->second.size;
}

std::optional<std::vector<std::uint8_t>> Archive::read(const std::string& entry) const {
  const auto it = _entries.find(entry);
  if (it == _entries.end()) return std::nullopt;
  const std::optional<std::string> bytes = readEntry(_zip, it->second.index, it->second.size);
  // The limit in readEntry refuses an entry longer than the size recorded on opening; the size
  // test here catches a shorter one before any time goes into hashing it.
  if (!bytes || bytes->size() != it->second.size || sha256Hex(*bytes) != it->second.sha256)
    return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::unique_ptr<Archive> Archive::open(const std::filesystem::path& path, ReadOutcome& outcome,
                                       const Progress& progress, const Limits& limits) {
  // The user gets the general message through the outcome and the log gets the precise cause.
  // Returning nullptr lets each check refuse in a single statement.
  const auto refuse = [&](const char* message, const std::string& why) {
    platform::log::line("restore: " + path.filename().string() + " refused: " + why);
    outcome = {ReadOutcome::Kind::Refused, message};
    return nullptr;
  };
  // Only a file: never a folder, a device or a pipe that would block the read.
  struct stat file {};
  // stat follows links, so a link to a regular file is accepted as that file.
  if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
    return refuse(kNotABackup, "not a regular file");
  // The constructor is private, which rules out make_unique. From here on, an early return
  // destroys the archive and thereby closes the ZIP.
  std::unique_ptr<Archive> archive(new Archive);
  archive->_limits = limits;
  int error = 0;
  archive->_zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive->_zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    const std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    // A file that begins as a ZIP does and has no whole directory was cut short.
    char head[4] = {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      // A file shorter than four bytes cannot hold the signature, so a partial read is made not to
      // match.
      if (std::fread(head, 1, sizeof head, f) != sizeof head) head[0] = 0;
      std::fclose(f);
    }
    const bool zipHead = std::string_view(head, 4) == std::string_view("PK\3\4", 4);
    return refuse(
        error == ZIP_ER_NOENT || error == ZIP_ER_OPEN || (error == ZIP_ER_NOZIP && !zipHead)
            ? kNotABackup
            : kDamaged,
        why);
  }
  zip_t* z = archive->_zip;

  // The central directory first: names, kinds and sizes, before any byte is inflated.
  const zip_int64_t count = zip_get_num_entries(z, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries)
    return refuse(kTooLarge, std::to_string(count) + " entries");
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    // libzip vouches only for the fields whose bits are set in `valid`, and the bounds below rest
    // on the name and both sizes.
    if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
      return refuse(kDamaged, "entry " + std::to_string(i) + " cannot be read");
    std::string name = st.name;
    if (!name.empty() && name.back() == '/') {
      // A folder: nothing to write, but its name must be as safe as a file's.
      name.pop_back();
      if (!isSafeEntryName(name) || st.size != 0) return refuse(kUnsafeEntry, st.name);
      // Folders stay out of the map, so a manifest that lists one is refused as listing something
      // that is not there.
      continue;
    }
    if (!isSafeEntryName(name)) return refuse(kUnsafeEntry, "entry name " + name);
    if (isLink(z, i)) return refuse(kUnsafeEntry, "link " + name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return refuse(kNotABackup, "encrypted " + name);
    if (st.size > limits.maxEntryBytes) return refuse(kTooLarge, name + " inflates too far");
    // The zero test guards the division. With the default limits, 210 MiB out of 1 MiB gives 210
    // and is refused, while out of 2 MiB it gives 105 and passes. Entries of up to 1 MiB are not
    // tested, since small repetitive files may well compress further.
    if (st.size > limits.ratioFloorBytes &&
        (st.comp_size == 0 || st.size / st.comp_size > limits.maxRatio))
      return refuse(kTooLarge, name + " is compressed too far");
    // Each size is already bounded and the sum is tested after every step, so under the default
    // limits it cannot overflow. The final sum also serves as the total for progress.
    total += st.size;
    if (total > limits.maxTotalBytes) return refuse(kTooLarge, "the entries inflate too far");
    // The checksum stays empty until the manifest supplies it. A second entry of the same name is
    // refused because the map could hold only one of them, leaving the other unchecked.
    if (!archive->_entries.emplace(name, Entry{i, st.size, ""}).second)
      return refuse(kUnsafeEntry, "two entries named " + name);
  }

  // The manifest: the format, the version, the checksums.
  const auto manifestIt = archive->_entries.find(kManifestEntry);
  if (manifestIt == archive->_entries.end()) return refuse(kNotABackup, "no manifest");
  const std::optional<std::string> manifestText = readEntry(
      z, manifestIt->second.index, std::min(limits.maxManifestBytes, manifestIt->second.size));
  if (!manifestText) return refuse(kDamaged, "the manifest cannot be read");
  const nlohmann::json manifest = nlohmann::json::parse(*manifestText, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object())
    return refuse(kNotABackup, "the manifest is not JSON");
  // A field of the wrong kind reads like a missing one, as empty text. That fails the format and
  // version tests, while "createdAt" may stay empty.
  const auto field = [&](const char* key) {
    const auto it = manifest.find(key);
    return it != manifest.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (field("format") != kFormatName) return refuse(kNotABackup, "format " + field("format"));
  archive->_version = field("version");
  const auto version = versionOf(archive->_version);
  if (!version || version->first < 1) return refuse(kNotABackup, "version " + archive->_version);
  // "0.9" has been refused as no backup, "2.0" is refused here as newer, and "1.7" passes, as the
  // minor number is not compared. This comes before the file list is read, since a higher major
  // version may arrange it differently.
  if (version->first > kMajorVersion) return refuse(kNewerVersion, "version " + archive->_version);
  archive->_createdAt = field("createdAt");
  const auto files = manifest.find("files");
  if (files == manifest.end() || !files->is_object())
    return refuse(kNotABackup, "the manifest lists no files");
  // The match is made both ways: here every listed file must exist, and in the byte pass every
  // entry must have been listed. The manifest cannot list itself, as it could not hold its own
  // checksum.
  for (const auto& [name, value] : files->items()) {
    const auto it = archive->_entries.find(name);
    if (it == archive->_entries.end() || name == kManifestEntry)
      return refuse(kDamaged, "the manifest lists " + name + ", which is not there");
    const auto sha = value.is_object() ? value.find("sha256") : value.end();
    // A length of 64 ensures that an empty checksum later on can only mean an unlisted entry. The
    // digits are compared exactly with sha256Hex's lower-case ones, so upper-case digits fail as a
    // mismatch.
    if (sha == value.end() || !sha->is_string() || sha->get<std::string>().size() != 64)
      return refuse(kDamaged, "no checksum for " + name);
    it->second.sha256 = sha->get<std::string>();
  }

  // Every entry's bytes against its checksum, every picture decoded.
  std::uint64_t done = 0;
  // readEntry returns nothing both for a failed read and for a cancel; this flag tells the two
  // apart.
  bool cancelled = false;
  const auto counted = [&](std::uint64_t n) {
    done += n;
    if (progress && !progress(done, total)) cancelled = true;
    return !cancelled;
  };
  std::string wardrobeText, itemsText;
  for (const auto& [name, e] : archive->_entries) {
    if (name == kManifestEntry) {
      // Already read above, but its size is part of the total, so it is counted to let progress
      // reach the end. A cancel answered here is kept in the flag and ends the next read.
      counted(e.size);
      continue;
    }
    if (e.sha256.empty()) return refuse(kDamaged, name + " is not in the manifest");
    const bool text = name == kWardrobeEntry || name == kItemsEntry;
    std::optional<std::string> bytes =
        readEntry(z, e.index, text ? std::min(limits.maxManifestBytes, e.size) : e.size, counted);
    if (!bytes) {
      if (cancelled) {
        outcome = {ReadOutcome::Kind::Cancelled, ""};
        return nullptr;
      }
      return refuse(text ? kTooLarge : kDamaged, name + " cannot be read");
    }
    if (bytes->size() != e.size) return refuse(kDamaged, name + " is not its size");
    if (sha256Hex(*bytes) != e.sha256) return refuse(kChecksum, name);
    // The two texts are put by until every entry has passed. An entry that is neither of them nor
    // under pictures/ is hashed and otherwise ignored.
    if (name == kWardrobeEntry) {
      wardrobeText = std::move(*bytes);
    } else if (name == kItemsEntry) {
      itemsText = std::move(*bytes);
    } else if (name.starts_with(kPicturesFolder)) {
      const platform::DecodedImage decoded = platform::decodeImage(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
          platform::PictureOrientation::AsStored, 64, platform::OverLimit::Refuse);
      if (!decoded.error.empty()) return refuse(kBadPicture, name + ": " + decoded.error);
    }
  }

  // The wardrobe, and the pieces' list for spreadsheets beside it.
  if (!archive->_entries.count(kWardrobeEntry)) return refuse(kNotABackup, "no wardrobe.json");
  std::optional<Wardrobe> wardrobe = parseWardrobe(wardrobeText);
  if (!wardrobe) return refuse(kBadWardrobe, "wardrobe.json is malformed");
  // Empty means that the wardrobe names no file, which is allowed. Once this has passed, any
  // picture named has an entry with a checksum, and restoring relies on that to recognise pieces
  // the account already has.
  const auto listed = [&](const std::string& entry) {
    return entry.empty() || archive->_entries.count(entry) > 0;
  };
  bool allListed = listed(wardrobe->profilePhoto);
  for (const Piece& p : wardrobe->pieces)
    allListed = allListed && listed(p.picture) && listed(p.thumbnail) && listed(p.original);
  for (const Outfit& o : wardrobe->outfits) {
    allListed = allListed && listed(o.picture) && listed(o.photo);
    for (const std::string& layer : o.layerPictures) allListed = allListed && listed(layer);
  }
  if (!allListed) return refuse(kDamaged, "wardrobe.json names a file that is not there");
  if (archive->_entries.count(kItemsEntry)) {
    const auto records = readCsv(itemsText);
    // One header record and one per piece: 3 pieces need 4 records. The CSV may be absent
    // altogether, and its cells are not compared with wardrobe.json.
    if (!records || records->size() != wardrobe->pieces.size() + 1 || records->front().empty() ||
        records->front().front() != "id")
      return refuse(kBadWardrobe, "items.csv is malformed");
    for (const auto& record : *records)
      if (record.size() != records->front().size())
        return refuse(kBadWardrobe, "items.csv has rows of different lengths");
  }
  archive->_wardrobe = std::move(*wardrobe);
  outcome = {ReadOutcome::Kind::Read, ""};
  return archive;
}

}  // namespace kelmora::backup
