/*
 * Merges a checked archive into an account, in the order plan, journal, files, rows, journal
 * cleared. The plan, finished before the first copy, settles what the account already has, a free
 * file name for everything new, and the lists of copies, journal entries and SQL writes. File
 * names tie it together: archive ids map to names in the account, and later inserts find row ids
 * through those names. A failure or cancel before the commit takes back the files and the journal
 * records. Restoring into a new account creates it first, runs the same merge, and deletes it
 * again unless the merge succeeds.
 */
#include "app/model/BackupRestore.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>

#include "app/model/AccountStore.h"
#include "app/model/IntentJournal.h"
#include "app/model/OutfitRecipe.h"
#include "app/model/PictureStore.h"
#include "app/model/RowColumn.h"
#include "app/model/WardrobeStore.h"
#include "platform/Log.h"
#include "platform/io/KillPoint.h"

namespace kelmora::backup {

namespace {

namespace fs = std::filesystem;
using platform::db::Value;

// After parsing, a missing field and an empty one look the same, so both are bound as a default
// Value instead of as empty text.
Value orNull(const std::string& text) {
  return text.empty() ? Value() : Value(text);
}

// Seventeen significant digits bring any finite double back exactly: 0.1 is written as
// 0.10000000000000001. The longest such text has 24 characters, well within the buffer.
std::string real(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The SHA-256 of the regular file at `path`, or the empty text when it cannot be read.
std::string fileSha(const fs::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link counts as no regular file and gives the empty
  // text, just as a missing file does.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string bytes;
  char block[64 * 1024];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  // fread returns 0 at the end of the file and on an error alike. Without ferror, a half-read
  // picture would get a checksum of its own and look like a different picture.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok ? sha256Hex(bytes) : std::string();
}

// `wanted`, or its first free copy "stem_N.ext": a name no row holds (`taken`) and no file of
// `folders` has, whose every extra name (`alsoFree`, a recipe folder) is free as well.
std::string freeName(const std::string& wanted, const std::set<std::string>& taken,
                     const std::vector<fs::path>& folders,
                     const std::function<bool(const std::string&)>& alsoFree = {}) {
  const fs::path p(wanted);
  const std::string stem = p.stem().string();
  const std::string ext = p.extension().string();
  // With "shirt.jpg" in use, the next tries are "shirt_2.jpg" and "shirt_3.jpg". Rows and folders
  // are both asked, since a row may name a file that has gone and a file may lie there without a
  // row. Even a dangling link makes a name count as used.
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? wanted : stem + "_" + std::to_string(n) + ext;
    if (taken.count(name)) continue;
    bool free = !alsoFree || alsoFree(name);
    std::error_code ec;
    for (const fs::path& folder : folders)
      free = free && !fs::exists(fs::symlink_status(folder / name, ec));
    if (free) return name;
  }
}

}  // namespace

RestoreOutcome restoreArchive(const Archive& archive, Statements& statements,
                              const fs::path& documentsDir, const std::string& userId,
                              const Progress& progress) {
  RestoreOutcome outcome;
  const auto failed = [&](const char* message, const std::string& why) {
    platform::log::line("restore: " + why);
    outcome.kind = RestoreOutcome::Kind::Failed;
    outcome.message = message;
    return outcome;
  };
  const Wardrobe& w = archive.wardrobe();
  PictureStore pictures(documentsDir);
  const fs::path items = pictures.userFolder("items", userId);
  const fs::path thumbs = pictures.userFolder("thumbs", userId);
  const fs::path originals = pictures.userFolder("originals", userId);
  const fs::path favorites = pictures.userFolder("favorites", userId);
  const fs::path recipes = pictures.userFolder("recipes", userId);

  // What the account has: its pieces and outfits by their pictures' checksums.
  WardrobeStore store(statements);
  const auto ownItems = store.allItems(userId);
  const auto ownFavorites = store.favorites("restoreOutfits", userId);
  const auto profile =
      statements.read("restoreProfile", "SELECT UserImage FROM Profile WHERE UserId = :UserId",
                      {{":UserId", userId}});
  // An empty profile result means that there is no such account. The test also guards the later
  // use of profile->front().
  if (!ownItems || !ownFavorites || !profile || profile->empty())
    return failed(kRestoreNotSaved, "the account " + userId + " cannot be read");
  std::map<std::string, std::string> pieceBySha, outfitBySha;
  std::set<std::string> pieceNames, outfitNames;
  // A piece or an outfit whose picture is missing is known by its row instead.
  const auto pieceKey = [](const ItemRecord& item, const std::string& sha) {
    // The key is either 64 hex digits or starts with "row:", so the two kinds can never be
    // mistaken for each other. The same function makes the keys for the account and for the
    // archive, which is what makes them comparable.
    return sha.empty() ? "row:" + item.catId + "/" + item.name : sha;
  };
  const auto outfitKey = [](const FavoriteRecord& favorite, const std::string& sha) {
    return sha.empty() ? "row:" + favorite.name : sha;
  };
  for (const ItemRecord& item : *ownItems) {
    pieceNames.insert(item.image);
    // Every picture of the account is read and hashed here. Of several pieces with the same key,
    // emplace keeps the first, and that one then stands for them all.
    pieceBySha.emplace(pieceKey(item, fileSha(items / item.image)), item.image);
  }
  for (const FavoriteRecord& favorite : *ownFavorites) {
    outfitNames.insert(favorite.image);
    outfitBySha.emplace(outfitKey(favorite, fileSha(favorites / favorite.image)), favorite.image);
  }

  // The plan: the file name each piece and outfit of the archive has in the account.
  struct Copy {
    std::string entry;
    fs::path dest;
  };
  std::vector<Copy> copies;
  std::vector<IntentJournal::Entry> intents;
  std::vector<Statements::Write> writes;
  // Filled for kept pieces and outfits as well as new ones, so that layers and wear records from
  // the archive can attach to rows the account already had.
  std::map<std::string, std::string> pieceImage, outfitImage;  // archive id -> file name
  for (const Piece& p : w.pieces) {
    const std::string sha =
        pieceKey(p.item, p.picture.empty() ? std::string() : archive.sha256(p.picture));
    // Restoring the same archive a second time finds the pictures of the first run here and counts
    // those pieces as kept instead of adding them again.
    if (const auto it = pieceBySha.find(sha); it != pieceBySha.end()) {
      pieceImage[p.item.id] = it->second;
      ++outcome.piecesKept;
      continue;
    }
    const std::string name = freeName(p.item.image, pieceNames, {items, thumbs, originals});
    // Name and key are entered at once because the archive's own pieces can clash too. Two
    // different pictures both named "a.jpg" become "a.jpg" and "a_2.jpg", while two pieces with
    // the same picture end up as one row, the second counted as kept.
    pieceNames.insert(name);
    pieceBySha.emplace(sha, name);
    pieceImage[p.item.id] = name;
    ++outcome.piecesAdded;
    if (!p.picture.empty()) copies.push_back({p.picture, items / name});
    if (!p.thumbnail.empty()) copies.push_back({p.thumbnail, thumbs / name});
    if (!p.original.empty()) copies.push_back({p.original, originals / name});
    // One record covers the piece's picture, thumbnail and original, as all three share the name.
    intents.push_back({IntentJournal::Op::Save, IntentJournal::Kind::Piece, userId, name, ""});
    const ItemRecord& i = p.item;
    writes.push_back(
        {"INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId, Price, "
         "Currency, Brand, Colour, Notes, PurchaseDate) VALUES (:ItemName, :CatId, :TypeId, "
         ":OccId, :SeasonId, :Image, :UserId, :Price, :Currency, :Brand, :Colour, :Notes, "
         ":PurchaseDate)",
         {{":ItemName", i.name},
          {":CatId", orNull(i.catId)},
          {":TypeId", orNull(i.typeId)},
          {":OccId", orNull(i.occId)},
          {":SeasonId", orNull(i.seasonId)},
          {":Image", name},
          {":UserId", userId},
          {":Price", orNull(i.price)},
          {":Currency", orNull(i.currency)},
          {":Brand", orNull(i.brand)},
          {":Colour", orNull(i.colour)},
          {":Notes", orNull(i.notes)},
          {":PurchaseDate", orNull(i.purchaseDate)}}});
  }
  for (const Outfit& o : w.outfits) {
    const std::string sha =
        outfitKey(o.favorite, o.picture.empty() ? std::string() : archive.sha256(o.picture));
    if (const auto it = outfitBySha.find(sha); it != outfitBySha.end()) {
      // A kept outfit keeps its own recipe: the continue passes over the layers from the archive,
      // and only the name is noted, for the wear records.
      outfitImage[o.favorite.id] = it->second;
      ++outcome.outfitsKept;
      continue;
    }
    const bool hasRecipe = !o.favorite.recipe.empty();
    // The recipe folder's name is derived from the picture's, so a candidate must be free as both.
    // A name whose picture is gone but whose recipe folder remains is passed over, which keeps two
    // recipes from mixing in one folder.
    const std::string name =
        freeName(o.favorite.image, outfitNames, {favorites}, [&](const std::string& candidate) {
          std::error_code ec;
          return !hasRecipe ||
                 !fs::exists(fs::symlink_status(recipes / recipeFolderOf(candidate), ec));
        });
    outfitNames.insert(name);
    outfitBySha.emplace(sha, name);
    outfitImage[o.favorite.id] = name;
    ++outcome.outfitsAdded;
    // Derived from the name just chosen, not taken from the archive's folder, which may belong to
    // another outfit in this account.
    const std::string folder = hasRecipe ? recipeFolderOf(name) : std::string();
    if (!o.picture.empty()) copies.push_back({o.picture, favorites / name});
    if (hasRecipe && !o.photo.empty())
      copies.push_back({o.photo, recipes / folder / o.recipe.photo});
    for (std::size_t n = 0; hasRecipe && n < o.layerPictures.size(); ++n)
      if (!o.layerPictures[n].empty())
        copies.push_back({o.layerPictures[n], recipes / folder / o.recipe.layers[n].picture});
    intents.push_back({IntentJournal::Op::Save, IntentJournal::Kind::Outfit, userId, name, ""});
    writes.push_back(
        {"INSERT INTO Favorites (FavName, FavImage, FavItem, UserId, FavRecipe, FavPhoto, "
         "FavPhotoRotation) VALUES (:FavName, :FavImage, :FavItem, :UserId, :FavRecipe, "
         ":FavPhoto, :FavPhotoRotation)",
         {{":FavName", o.favorite.name},
          {":FavImage", name},
          {":FavItem", o.favorite.item ? "1" : "0"},
          {":UserId", userId},
          {":FavRecipe", orNull(folder)},
          {":FavPhoto", hasRecipe ? orNull(o.recipe.photo) : Value()},
          {":FavPhotoRotation", real(o.recipe.photoRotation)}}});
    for (std::size_t depth = 0; hasRecipe && depth < o.recipe.layers.size(); ++depth) {
      const RecipeLayer& l = o.recipe.layers[depth];
      // An id the archive does not explain leaves :PieceImage without a name. The subselect then
      // finds no row and gives NULL, and the layer is still written with its picture and place.
      const auto piece = pieceImage.find(l.itemId);
      // The layers name their pieces by the pieces' pictures: the ids are the transaction's.
      writes.push_back(
          {"INSERT INTO OutfitLayers (FavId, Depth, ItemId, LayerImage, X, Y, ScaleX, ScaleY, "
           "Rotation, Alpha) VALUES ((SELECT FavId FROM Favorites WHERE UserId = :UserId AND "
           "FavImage = :FavImage), :Depth, (SELECT ItemId FROM Items WHERE UserId = :UserId AND "
           "Image = :PieceImage), :LayerImage, :X, :Y, :ScaleX, :ScaleY, :Rotation, :Alpha)",
           {{":UserId", userId},
            {":FavImage", name},
            {":Depth", std::to_string(depth)},
            {":PieceImage", piece == pieceImage.end() ? Value() : Value(piece->second)},
            {":LayerImage", orNull(l.picture)},
            {":X", real(l.place.x)},
            {":Y", real(l.place.y)},
            {":ScaleX", real(l.place.scaleX)},
            {":ScaleY", real(l.place.scaleY)},
            {":Rotation", real(l.place.rotation)},
            {":Alpha", real(l.place.alpha)}}});
    }
  }
  for (const WearRecord& r : w.wear) {
    const auto piece = pieceImage.find(r.itemId);
    const auto outfit = outfitImage.find(r.favId);
    // A record of a piece or an outfit the archive does not hold has nothing to name.
    if (r.favId.empty() ? piece == pieceImage.end() : outfit == outfitImage.end()) continue;
    // OR IGNORE passes over a record that breaks a uniqueness rule of the table, where a plain
    // insert would fail the whole restore. These writes come after the pieces and outfits because
    // their subselects look those rows up.
    writes.push_back(
        {"INSERT OR IGNORE INTO Wear (UserId, WornOn, FavId, ItemId, WrittenAt) VALUES "
         "(:UserId, :WornOn, (SELECT FavId FROM Favorites WHERE UserId = :UserId AND FavImage = "
         ":FavImage), (SELECT ItemId FROM Items WHERE UserId = :UserId AND Image = :PieceImage), "
         ":WrittenAt)",
         {{":UserId", userId},
          {":WornOn", r.date},
          {":FavImage", r.favId.empty() ? Value() : Value(outfit->second)},
          {":PieceImage", r.favId.empty() ? Value(piece->second) : Value()},
          {":WrittenAt", r.writtenAt}}});
  }
  // The profile: only what the account lacks.
  if (column(profile->front(), "UserImage").empty() && !w.profilePhoto.empty()) {
    // The file is named after the account, not as it was in the archive: account "12" gets
    // "12.jpg".
    const std::string photo = userId + ".jpg";
    copies.push_back({w.profilePhoto, pictures.profilePhoto(photo)});
    intents.push_back({IntentJournal::Op::Save, IntentJournal::Kind::Photo, userId, photo, ""});
    writes.push_back({"UPDATE Profile SET UserImage = :UserImage WHERE UserId = :UserId",
                      {{":UserImage", photo}, {":UserId", userId}}});
  }
  // NULLIF turns an empty column into NULL, and COALESCE then takes the archive's value. A
  // location already set to "Oslo" stays, and an empty one is filled in.
  writes.push_back(
      {"UPDATE Profile SET UserGender = COALESCE(NULLIF(UserGender, ''), :Gender), "
       "UserLocation = COALESCE(NULLIF(UserLocation, ''), :Location), "
       "UserEmail = COALESCE(NULLIF(UserEmail, ''), :Email) WHERE UserId = :UserId",
       {{":Gender", orNull(w.account.gender)},
        {":Location", orNull(w.account.location)},
        {":Email", orNull(w.account.email)},
        {":UserId", userId}}});

  // The files, each under its journal record.
  const IntentJournal journal(documentsDir / ".kelmora");
  // Holds only files whose write succeeded, so undo removes exactly those.
  std::vector<fs::path> written;
  // Files go first, then the recipe folder if that has left it empty, and the journal record last,
  // so a record is not dropped while files it stands for are still to be removed.
  const auto undo = [&] {
    for (const fs::path& path : written) PictureStore::removeFile(path);
    for (const IntentJournal::Entry& e : intents) {
      if (e.kind == IntentJournal::Kind::Outfit) {
        std::error_code ec;
        const fs::path folder = recipes / recipeFolderOf(e.file);
        if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec))
          fs::remove(folder, ec);
      }
      journal.remove(e);
    }
  };
  // Every record is written before the first file, so no copied picture ever lies in the account's
  // folders without one.
  for (IntentJournal::Entry& e : intents) {
    int error = 0;
    if (!journal.write(e, &error)) {
      undo();
      return failed(error == ENOSPC ? kRestoreDiskFull : kRestoreNotWritten,
                    "cannot write the journal record of " + e.file);
    }
  }
  // Counted in inflated bytes. archive.read returns exactly the recorded size or nothing, so
  // `done` ends equal to `total`.
  std::uint64_t total = 0, done = 0;
  for (const Copy& c : copies) total += archive.size(c.entry);
  for (const Copy& c : copies) {
    if (progress && !progress(done, total)) {
      undo();
      // The counts were made with the plan. They are cleared because nothing of it was carried
      // out.
      outcome = {};
      outcome.kind = RestoreOutcome::Kind::Cancelled;
      return outcome;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = archive.read(c.entry);
    if (!bytes) {
      undo();
      return failed(kChecksum, c.entry + " changed since it was checked");
    }
    int error = 0;
    if (!PictureStore::write(c.dest, *bytes, &error)) {
      undo();
      return failed(error == ENOSPC ? kRestoreDiskFull : kRestoreNotWritten,
                    "cannot write " + c.dest.string());
    }
    written.push_back(c.dest);
    done += bytes->size();
  }
  // The last chance to cancel, asked when all files are in place. After this the rows are
  // committed and no answer is heard any more.
  if (progress && !progress(done, total)) {
    undo();
    outcome = {};
    outcome.kind = RestoreOutcome::Kind::Cancelled;
    return outcome;
  }

  platform::killPoint("before-commit");
  // The order of the list matters: pieces, then outfits with their layers, then wear records,
  // since the subselects find rows inserted earlier in the same batch. The list is never empty, as
  // the profile update is added unconditionally.
  if (!statements.writeAll("restoreBackup", writes)) {
    undo();
    return failed(kRestoreNotSaved, "the rows were not committed");
  }
  platform::killPoint("after-commit");
  // Only now do the rows name the files. Dropping the records before the commit would leave files
  // that neither a row nor a record accounts for if the process ended in between.
  for (const IntentJournal::Entry& e : intents) journal.remove(e);
  outcome.kind = RestoreOutcome::Kind::Restored;
  return outcome;
}

RestoreOutcome restoreIntoNewAccount(const Archive& archive, Statements& statements,
                                     const fs::path& documentsDir, const std::string& password,
                                     const Progress& progress, std::string* userId) {
  RestoreOutcome outcome;
  // The account takes the name it had in the archive, which the parser guarantees is not empty.
  const std::string& name = archive.wardrobe().account.userName;
  AccountStore accounts(statements);
  switch (accounts.insertUser(name, password)) {
    case AccountStore::Insert::Done:
      break;
    case AccountStore::Insert::NameTaken:
      outcome.message = kRestoreNameTaken;
      return outcome;
    case AccountStore::Insert::Failed:
      outcome.message = kRestoreNoAccount;
      return outcome;
  }
  // The name is the unique index's: exactly one local account has it now.
  const auto rows = statements.read(
      "restoreAccount",
      "SELECT UserId FROM Profile WHERE UserName = :UserName AND FacebookId IS NULL",
      {{":UserName", name}});
  // insertUser does not hand back the id, so it is read by name. A failed query and any count of
  // rows but one both give the empty id and end the restore.
  const std::string id = rows && rows->size() == 1 ? column(rows->front(), "UserId") : "";
  if (id.empty()) {
    outcome.message = kRestoreNoAccount;
    return outcome;
  }
  outcome = restoreArchive(archive, statements, documentsDir, id, progress);
  // Cancelled counts here as well as Failed. The merge has already taken back its own files by
  // then, so only the new account's row is left to delete. If that fails, it is logged and the
  // caller still gets the merge's outcome.
  if (outcome.kind != RestoreOutcome::Kind::Restored) {
    if (!statements.write("restoreAccount", "DELETE FROM Profile WHERE UserId = :UserId",
                          {{":UserId", id}}))
      platform::log::line("restore: the account " + id + " made for the restore stays");
    return outcome;
  }
  // Set only on success, and the caller may pass null if it has no use for the id.
  if (userId) *userId = id;
  return outcome;
}

}  // namespace kelmora::backup
