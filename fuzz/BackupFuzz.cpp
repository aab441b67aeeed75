// The backup reader on any bytes: as a whole archive (its directory, entry names, manifest,
// checksums, pictures, wardrobe.json and items.csv), and as the texts of wardrobe.json and
// items.csv and an entry name on their own. Whatever it reads it has checked: every entry the
// wardrobe names is a safe name under pictures/, and every file name a row would take is plain.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/model/BackupFormat.h"
#include "app/model/BackupReader.h"
#include "platform/Log.h"

namespace backup = kelmora::backup;

namespace {

void check(const backup::Wardrobe& w) {
  const auto entry = [](const std::string& e) {
    if (!e.empty() && (!backup::isSafeEntryName(e) || !e.starts_with(backup::kPicturesFolder)))
      std::abort();
  };
  const auto plain = [](const std::string& name, bool required) {
    if (name.empty() ? required : !backup::isPlainName(name)) std::abort();
  };
  entry(w.profilePhoto);
  plain(w.account.userImage, false);
  for (const backup::Piece& p : w.pieces) {
    plain(p.item.image, true);
    entry(p.picture);
    entry(p.thumbnail);
    entry(p.original);
  }
  for (const backup::Outfit& o : w.outfits) {
    plain(o.favorite.image, true);
    plain(o.recipe.folder, !o.favorite.recipe.empty());
    if (o.layerPictures.size() != o.recipe.layers.size()) std::abort();
    entry(o.picture);
    entry(o.photo);
    for (const std::string& layer : o.layerPictures) entry(layer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (platform::log::setEcho(false), true);
  (void)quiet;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  if (const auto w = backup::parseWardrobe(bytes)) check(*w);
  if (const auto records = backup::readCsv(bytes)) {
    // What was read is written back to the same records.
    std::string again;
    for (const auto& record : *records) again += backup::csvLine(record);
    const auto reread = backup::readCsv(again);
    if (!reread || *reread != *records) std::abort();
  }
  backup::isSafeEntryName(bytes);

  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kelmora-fuzz-backup-" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  backup::ReadOutcome outcome;
  const auto archive = backup::Archive::open(file, outcome);
  if (archive)
    check(archive->wardrobe());
  else if (outcome.kind == backup::ReadOutcome::Kind::Read || outcome.message.empty())
    std::abort();
  platform::log::clear();
  return 0;
}
