/*
 * Reads and writes a favourite's row together with the rows of its layers, through the shared
 * Statements object. The writing methods build an ordered list of SQL writes and hand it to
 * writeAll as one unit, so the order within each list matters. Reading goes the other way: the
 * favourite's row first, checked against the user, then its layers by depth. File names from the
 * database are checked to be plain before a recipe carries them out.
 */
#include "app/model/OutfitStore.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/apputils/PlainFileName.h"
#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"
#include "platform/Log.h"

namespace kelmora {

namespace {

using platform::db::Param;
using platform::db::Row;

// A number as SQL text, exact to the last bit a double keeps.
std::string real(double v) {
  char buf[40];
  // Sign, 17 digits, point and exponent come to 24 characters at most, so the buffer holds any
  // finite double.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Gives the fallback for empty text and for text with anything left over after the number: "1.5"
// is read as 1.5, while "1.5x" falls back.
double realOf(const Row& row, std::string_view name, double fallback) {
  const std::string& text = column(row, name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end && *end == '\0' ? v : fallback;
}

// One insert a layer, with its index in the recipe as Depth, so the bottom layer is 0. An empty
// favId means that the favourite has no id yet: the SQL then names :FirstId and the write is
// marked takesFirstId.
std::vector<Statements::Write> layerInserts(const OutfitRecipe& recipe, const std::string& favId) {
  std::vector<Statements::Write> writes;
  for (std::size_t depth = 0; depth < recipe.layers.size(); ++depth) {
    const RecipeLayer& l = recipe.layers[depth];
    Statements::Write w;
    w.sql =
        "INSERT INTO OutfitLayers (FavId, Depth, ItemId, LayerImage, X, Y, ScaleX, ScaleY, "
        "Rotation, Alpha) VALUES (" +
        std::string(favId.empty() ? ":FirstId" : ":FavId") +
        ", :Depth, :ItemId, :LayerImage, :X, :Y, :ScaleX, :ScaleY, :Rotation, :Alpha)";
    w.takesFirstId = favId.empty();
    w.params = {{":Depth", std::to_string(depth)},
                {":ItemId", l.itemId.empty() ? platform::db::Value() : l.itemId},
                {":LayerImage", l.picture.empty() ? platform::db::Value() : l.picture},
                {":X", real(l.place.x)},
                {":Y", real(l.place.y)},
                {":ScaleX", real(l.place.scaleX)},
                {":ScaleY", real(l.place.scaleY)},
                {":Rotation", real(l.place.rotation)},
                {":Alpha", real(l.place.alpha)}};
    // Bound only when the SQL above names it; the :FirstId form has no such parameter.
    if (!favId.empty()) w.params.push_back({":FavId", favId});
    writes.push_back(std::move(w));
  }
  return writes;
}

// Shared by insert and replace, so that both store the same columns in the same form; replace adds
// :FavId to the list itself.
std::vector<Param> favoriteParams(const FavoriteRecord& favorite, const OutfitRecipe& recipe,
                                  const std::string& userId) {
  return {{":FavName", favorite.name},
          {":FavImage", favorite.image},
          {":FavItem", favorite.item ? "1" : "0"},
          {":FavRecipe", recipe.folder.empty() ? platform::db::Value() : recipe.folder},
          {":FavPhoto", recipe.photo.empty() ? platform::db::Value() : recipe.photo},
          {":FavPhotoRotation", real(recipe.photoRotation)},
          {":UserId", userId}};
}

}  // namespace

// Only a reference is kept, so the Statements object must outlive the store.
OutfitStore::OutfitStore(Statements& statements) : _statements(statements) {}

std::optional<OutfitRecipe> OutfitStore::recipe(const std::string& favId,
                                                const std::string& userId) {
  const auto favorite =
      _statements.read("openOutfit",
                       "SELECT FavRecipe, FavPhoto, FavPhotoRotation FROM Favorites "
                       "WHERE FavId = :FavId AND UserId = :UserId",
                       {{":FavId", favId}, {":UserId", userId}});
  // A failed statement and a favourite that is missing or another user's end alike here, and the
  // caller cannot tell them apart.
  if (!favorite || favorite->empty()) return std::nullopt;
  OutfitRecipe recipe;
  recipe.folder = column(favorite->front(), "FavRecipe");
  // No folder marks a favourite saved as its picture only: the layers are not queried, and photo
  // and layers stay empty.
  if (recipe.folder.empty()) return recipe;
  // A bad folder name refuses the whole recipe, since its files all lie under that folder; a bad
  // photo or layer name further down is only blanked.
  if (!isPlainFileName(recipe.folder)) {
    platform::log::line("openOutfit: the recipe's folder is no plain name: " + recipe.folder);
    return std::nullopt;
  }
  recipe.photo = column(favorite->front(), "FavPhoto");
  recipe.photoRotation = realOf(favorite->front(), "FavPhotoRotation", 0);
  // The piece's picture only while the piece is the user's own.
  const auto layers = _statements.read(
      "openOutfit",
      "SELECT l.ItemId AS ItemId, l.LayerImage AS LayerImage, l.X AS X, l.Y AS Y, "
      "l.ScaleX AS ScaleX, l.ScaleY AS ScaleY, l.Rotation AS Rotation, l.Alpha AS Alpha, "
      "i.Image AS Image FROM OutfitLayers l "
      "LEFT JOIN Items i ON i.ItemId = l.ItemId AND i.UserId = :UserId "
      "WHERE l.FavId = :FavId ORDER BY l.Depth",
      {{":FavId", favId}, {":UserId", userId}});
  // A failed read must not pass for an outfit without layers, so the favourite's data read so far
  // is dropped too.
  if (!layers) return std::nullopt;
  for (const Row& row : *layers) {
    RecipeLayer l;
    l.itemId = column(row, "ItemId");
    l.picture = column(row, "LayerImage");
    // Scales and opacity fall back to 1, not 0, so a layer whose number cannot be read still
    // shows.
    l.place = {realOf(row, "X", 0),      realOf(row, "Y", 0),        realOf(row, "ScaleX", 1),
               realOf(row, "ScaleY", 1), realOf(row, "Rotation", 0), realOf(row, "Alpha", 1)};
    // The left join keeps the layer's row when its piece is deleted or belongs to another user;
    // only this name is then empty.
    l.pieceImage = column(row, "Image");
    // A name that is no plain file name is never joined to a folder.
    if (!l.picture.empty() && !isPlainFileName(l.picture)) l.picture.clear();
    if (!l.pieceImage.empty() && !isPlainFileName(l.pieceImage)) l.pieceImage.clear();
    recipe.layers.push_back(std::move(l));
  }
  if (!recipe.photo.empty() && !isPlainFileName(recipe.photo)) recipe.photo.clear();
  return recipe;
}

// Gives one entry a layer, so a piece lying in two layers is listed twice.
std::optional<std::vector<std::string>> OutfitStore::pieces(const std::string& favId) {
  const auto rows = _statements.read(
      "outfitPieces", "SELECT ItemId FROM OutfitLayers WHERE FavId = :FavId ORDER BY Depth",
      {{":FavId", favId}});
  if (!rows) return std::nullopt;
  std::vector<std::string> out;
  for (const Row& row : *rows) out.push_back(column(row, "ItemId"));
  return out;
}

bool OutfitStore::insert(const FavoriteRecord& favorite, const OutfitRecipe& recipe,
                         const std::string& userId, std::string* favId) {
  std::vector<Statements::Write> writes;
  writes.push_back(
      {"INSERT INTO Favorites (FavName, FavImage, FavItem, UserId, FavRecipe, FavPhoto, "
       "FavPhotoRotation) VALUES (:FavName, :FavImage, :FavItem, :UserId, :FavRecipe, :FavPhoto, "
       ":FavPhotoRotation)",
       favoriteParams(favorite, recipe, userId), false});
  // The layer rows follow the favourite's own insert because they take the id which that insert
  // creates.
  for (Statements::Write& w : layerInserts(recipe, {})) writes.push_back(std::move(w));
  int64_t id = 0;
  if (!_statements.writeAll("saveFavorite", writes, &id)) return false;
  // Set only on success; after a failure the caller's string is unchanged.
  if (favId) *favId = std::to_string(id);
  return true;
}

// The order of the writes carries the logic: update, guard, delete, then insert. The guard has to
// come straight after the update, because SQLite's changes() counts the rows of the latest insert,
// update or delete; after the layers' delete it would count those instead. A matched row counts
// even when its new values equal the old ones, so saving an unchanged favourite passes the guard.
bool OutfitStore::replace(const std::string& favId, const FavoriteRecord& favorite,
                          const OutfitRecipe& recipe, const std::string& userId) {
  std::vector<Param> params = favoriteParams(favorite, recipe, userId);
  params.push_back({":FavId", favId});
  std::vector<Statements::Write> writes;
  // The row keeps its id; a row of another user is not touched (the changes check below).
  writes.push_back(
      {"UPDATE Favorites SET FavName = :FavName, FavImage = :FavImage, "
       "FavItem = :FavItem, FavRecipe = :FavRecipe, FavPhoto = :FavPhoto, "
       "FavPhotoRotation = :FavPhotoRotation "
       "WHERE FavId = :FavId AND UserId = :UserId",
       std::move(params), false});
  // When the update changed no row (the favourite is gone, or is another user's), this row
  // without a FavId breaks the column's NOT NULL and the whole transaction is undone.
  writes.push_back(
      {"INSERT INTO OutfitLayers (FavId, Depth, X, Y, ScaleX, ScaleY, Rotation, "
       "Alpha) SELECT NULL, 0, 0, 0, 1, 1, 0, 1 WHERE changes() = 0",
       {},
       false});
  // The old layers go before the new ones arrive, as (FavId, Depth) is the primary key: going from
  // five layers to three would collide at depth 0, and depths 3 and 4 would otherwise stay behind.
  writes.push_back({"DELETE FROM OutfitLayers WHERE FavId = :FavId", {{":FavId", favId}}, false});
  for (Statements::Write& w : layerInserts(recipe, favId)) writes.push_back(std::move(w));
  return _statements.writeAll("replaceFavorite", writes);
}

// OutfitLayers has no foreign key to Favorites, so nothing in the schema clears the layers with
// their favourite; both deletes go into one writeAll.
bool OutfitStore::remove(const std::string& favId) {
  return _statements.writeAll(
      "deleteFavorite",
      {{"DELETE FROM OutfitLayers WHERE FavId = :FavID", {{":FavID", favId}}, false},
       {"DELETE FROM Favorites WHERE FavId = :FavID", {{":FavID", favId}}, false}});
}

}  // namespace kelmora
