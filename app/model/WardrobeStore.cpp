/*
 * Reads and writes the wardrobe's tables through a Statements object that the store only refers
 * to. A read hands its rows to records(), which turns each into a typed record by column name;
 * items() and itemsAfter() go through itemsFrom() instead, which fills records by column position
 * while the statement runs. A failed read stays nullopt all the way to the caller, apart from an
 * empty list. Rows of pieces and favourites that fail the id and file name check are left out, and
 * the read still succeeds. Writes bind every value and pass on whether the statement went through.
 */
#include "app/model/WardrobeStore.h"

#include <utility>

#include "app/apputils/PlainFileName.h"
#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"
#include "app/model/TextBounds.h"
#include "app/objects/Item.h"
#include "platform/Log.h"

namespace kelmora {

namespace {

using platform::db::Param;
using platform::db::Row;
using platform::db::Rows;

// Names are cut to what the input fields take.
std::string name(const Row& row, std::string_view columnName) {
  // The bound is 100 code points, not bytes: a name of 130 ASCII letters comes back as its first
  // 100, while 100 two-byte letters stay whole at 200 bytes.
  return bounds::cut(column(row, columnName), bounds::kName);
}

CategoryRecord categoryFrom(const Row& row) {
  return {column(row, "CatId"), name(row, "CatName")};
}

// The values fill ItemRecord by position, and all of them are strings, so two swapped lines would
// still compile and put, say, a brand under colour. itemsFrom() builds the same record in the same
// order; a new field has to go into both.
ItemRecord itemFrom(const Row& row) {
  return {column(row, "ItemId"),
          name(row, "ItemName"),
          column(row, "CatId"),
          column(row, "TypeId"),
          column(row, "OccId"),
          column(row, "SeasonId"),
          column(row, "Image"),
          column(row, "UserId"),
          column(row, "Price"),
          column(row, "Currency"),
          bounds::cut(column(row, "Brand"), bounds::kName),
          bounds::cut(column(row, "Colour"), bounds::kName),
          bounds::cut(column(row, "Notes"), bounds::kNotes),
          column(row, "PurchaseDate")};
}

FavoriteRecord favoriteFrom(const Row& row) {
  // The try-on screen stores "1" or "0".
  const std::string& flag = column(row, "FavItem");
  // Any text but an empty one or "0" counts as set, so "1" gives true and so would "2";
  // insertFavorite() writes only "1" and "0".
  return {column(row, "FavId"), name(row, "FavName"), !flag.empty() && flag != "0",
          column(row, "FavImage"), column(row, "FavRecipe")};
}

// A row of Type, Occasion or Season, whose own id is in `idColumn`.
ChoiceRecord choiceFrom(const Row& row, std::string_view idColumn) {
  return {column(row, idColumn), name(row, "Name"), column(row, "CatId")};
}

// Whether a row of pieces or favourites may be taken: its own id (`idColumn`) and its
// owner's are numbers and its picture (`fileColumn`) a plain file name, or none (a row
// without a picture shows as one that cannot be read). Their ids and file names go into
// paths (the owner's folder, the files a delete removes), so any other row is refused, with
// one log line naming the read.
bool plainRow(std::string_view operation, const Row& row, std::string_view idColumn,
              std::string_view fileColumn) {
  const std::string& file = column(row, fileColumn);
  if (isRowId(column(row, idColumn)) && isRowId(column(row, "UserId")) &&
      (file.empty() || isPlainFileName(file)))
    return true;
  // The line carries the name of the read and none of the row's own text. A refused row does not
  // fail the read: the caller gets the remaining rows.
  platform::log::line(std::string(operation) +
                      ": a row is refused: its ids are not numbers or its file name not plain");
  return false;
}

// Converts the rows that `accept` lets through, keeping their order, so an ORDER BY in the
// statement still holds for the records. Ten rows with two refused give a list of eight. No rows
// at all give an empty list, while nullopt is returned only for a read that failed.
template <class Record, class From, class Accept>
std::optional<std::vector<Record>> records(const std::optional<Rows>& rows, From from,
                                           Accept accept) {
  if (!rows) return std::nullopt;
  std::vector<Record> out;
  out.reserve(rows->size());
  for (const Row& row : *rows)
    if (accept(row)) out.push_back(from(row));
  return out;
}

// For rows that need no check. Record cannot be deduced from the arguments, so callers name it, as
// in records<ChoiceRecord>(...); the number of arguments then picks between the two overloads.
template <class Record, class From>
std::optional<std::vector<Record>> records(const std::optional<Rows>& rows, From from) {
  return records<Record>(rows, from, [](const Row&) { return true; });
}

// The pieces' columns in the order itemsFrom() reads them by position.
constexpr const char* kItemColumns =
    "SELECT ItemId, ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId, Price, Currency, "
    "Brand, Colour, Notes, PurchaseDate FROM Items";

// The pieces a statement over kItemColumns gives, read straight from its rows into records
// (a category may hold tens of thousands), by position and with no row of names kept in
// between. A row is refused as plainRow() refuses one.
std::optional<ItemRecords> itemsFrom(Statements& statements, const std::string& sql,
                                     const std::vector<Param>& params) {
  ItemRecords out;
  const bool ran =
      statements.readEach("loadItems", sql, params, [&out](const platform::db::Statement& s) {
        // The numbers count from 0 along kItemColumns: 0 is ItemId, 6 is Image, 13 is
        // PurchaseDate. A column put into the middle of that SELECT shifts every number after it,
        // so the two lists have to change together. Each text becomes the record's own string,
        // because the records are kept after the statement has moved on.
        ItemRecord r{std::string(s.text(0)),
                     bounds::cut(std::string(s.text(1)), bounds::kName),
                     std::string(s.text(2)),
                     std::string(s.text(3)),
                     std::string(s.text(4)),
                     std::string(s.text(5)),
                     std::string(s.text(6)),
                     std::string(s.text(7)),
                     std::string(s.text(8)),
                     std::string(s.text(9)),
                     bounds::cut(std::string(s.text(10)), bounds::kName),
                     bounds::cut(std::string(s.text(11)), bounds::kName),
                     bounds::cut(std::string(s.text(12)), bounds::kNotes),
                     std::string(s.text(13))};
        // The same condition as in plainRow(), which needs a Row and so cannot be called here. The
        // two have to stay alike, or items() and allItems() would disagree on which pieces exist.
        if (isRowId(r.id) && isRowId(r.userId) && (r.image.empty() || isPlainFileName(r.image))) {
          // The return ends the callback for this row only; the log line below is reached by
          // refused rows alone.
          out.push_back(std::move(r));
          return;
        }
        platform::log::line(
            "loadItems: a row is refused: its ids are not numbers or its file name not plain");
      });
  // Rows may already have been gathered when the read fails. They are dropped, so that a caller
  // cannot take part of a category for the whole of it.
  if (!ran) return std::nullopt;
  return out;
}

// records() hands its converter nothing but the row, so the lambda carries the id column along;
// that is what lets Type, Occasion and Season share choiceFrom().
std::optional<ChoiceRecords> choices(const std::optional<Rows>& rows, std::string_view idColumn) {
  return records<ChoiceRecord>(rows, [idColumn](const Row& r) { return choiceFrom(r, idColumn); });
}

}  // namespace

// Only a reference is kept, so `statements` has to outlive the store.
WardrobeStore::WardrobeStore(Statements& statements) : _statements(statements) {}

std::optional<CategoryRecords> WardrobeStore::categories() {
  // categoryFrom() looks its columns up by name, so the column order behind SELECT * plays no part
  // here, unlike in itemsFrom().
  return records<CategoryRecord>(_statements.read("loadCategories", "SELECT * FROM Categories"),
                                 categoryFrom);
}

std::optional<ItemRecords> WardrobeStore::items(const std::string& catId, const std::string& userId,
                                                const std::optional<std::string>& typeId,
                                                const std::optional<std::string>& occId,
                                                const std::optional<std::string>& seasonId) {
  // Every value is bound; the optional filters only add fixed clauses.
  std::string sql = std::string(kItemColumns) + " WHERE CatId = ? AND UserId = ?";
  // The ? marks have no names, so values meet them by position: each clause added below needs its
  // value pushed in the same step. With typeId "3" and seasonId "2" the statement ends in "AND
  // TypeId = ? AND SeasonId = ?" and the values are catId, userId, "3", "2".
  std::vector<Param> params{{"", catId}, {"", userId}};
  // Only nullopt means no filter. A filter given as an empty string still adds its clause and is
  // compared with the column.
  if (typeId) {
    sql += " AND TypeId = ?";
    params.push_back({"", *typeId});
  }
  if (occId) {
    sql += " AND OccId = ?";
    params.push_back({"", *occId});
  }
  if (seasonId) {
    sql += " AND SeasonId = ?";
    params.push_back({"", *seasonId});
  }
  return itemsFrom(_statements, sql, params);
}

std::optional<ItemRecords> WardrobeStore::itemsAfter(const std::string& catId,
                                                     const std::string& userId,
                                                     const std::string& afterId) {
  // With afterId "41", pieces 42 and 45 come back in that order, ready to be appended to the list
  // that ended with 41. When nothing was added since, the result is an empty list, not nullopt.
  return itemsFrom(
      _statements,
      std::string(kItemColumns) + " WHERE CatId = ? AND UserId = ? AND ItemId > ? ORDER BY ItemId",
      {{"", catId}, {"", userId}, {"", afterId}});
}

std::optional<FavoriteRecords> WardrobeStore::favorites(std::string_view operation,
                                                        const std::string& userId) {
  // `operation` names both the read and any row refused from it. The lambda may hold it as a view
  // because records() has finished with the lambda before this method returns.
  return records<FavoriteRecord>(
      _statements.read(operation, "SELECT * FROM Favorites WHERE UserId = ? ORDER BY FavId DESC",
                       {{"", userId}}),
      favoriteFrom,
      [operation](const Row& r) { return plainRow(operation, r, "FavId", "FavImage"); });
}

std::optional<ChoiceRecords> WardrobeStore::types() {
  return choices(_statements.read("loadTypes", "SELECT * FROM Type ORDER BY Name"), "TypeId");
}

std::optional<ChoiceRecords> WardrobeStore::occasions() {
  return choices(_statements.read("loadOccasion", "SELECT * FROM Occasion ORDER BY Name"), "OccId");
}

std::optional<ChoiceRecords> WardrobeStore::seasons() {
  return choices(_statements.read("loadSeason", "SELECT * FROM Season"), "SeasonId");
}

// Gives one entry per piece, so a file name stored by two pieces appears twice.
std::optional<std::vector<std::string>> WardrobeStore::itemImages(const std::string& userId) {
  return records<std::string>(
      _statements.read("saveItem", "SELECT Image FROM Items WHERE UserId = :UserId",
                       {{":UserId", userId}}),
      [](const Row& r) { return column(r, "Image"); });
}

// ItemId is not among the columns, so the table has to supply it. Price, brand and the other
// details are not written either; they keep their column defaults until updateItem() fills them.
bool WardrobeStore::insertItem(const Item& item, const std::string& userId) {
  return _statements.write(
      "saveItem",
      "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
      "(:ItemName, :CatId, :TypeId, :OccId, :SeasonId, :Image, :UserId)",
      {{":ItemName", item.name()},
       {":CatId", item.catId()},
       {":TypeId", item.typeId()},
       {":OccId", item.occasionId()},
       {":SeasonId", item.seasonId()},
       {":Image", item.image()},
       {":UserId", userId}});
}

bool WardrobeStore::setItemImage(const std::string& itemID, const std::string& userId,
                                 const std::string& image) {
  if (!_statements.write(
          "replaceItemCut",
          "UPDATE Items SET Image = :image WHERE ItemId = :itemID AND UserId = :user",
          {{":image", image}, {":itemID", itemID}, {":user", userId}}))
    return false;
  // An UPDATE that matches no row is no error in SQL, so the row is looked up by its id and the
  // new file name. Finding none means the name was not stored.
  const auto rows = _statements.read(
      "replaceItemCut", "SELECT ItemId FROM Items WHERE ItemId = :itemID AND Image = :image",
      {{":itemID", itemID}, {":image", image}});
  // A failed look-up gives false as well, even though the UPDATE before it went through; false is
  // therefore no proof that the old file name still stands.
  return rows && !rows->empty();
}

bool WardrobeStore::deleteItem(const std::string& itemID) {
  return _statements.write("deleteItem", "DELETE FROM Items WHERE ItemId = :itemID",
                           {{":itemID", itemID}});
}

std::optional<ItemRecords> WardrobeStore::allItems(const std::string& userId) {
  // Reads by name through itemFrom(), so a new detail column needs adding there as well as in
  // kItemColumns and itemsFrom().
  return records<ItemRecord>(
      _statements.read("loadAllItems", "SELECT * FROM Items WHERE UserId = ? ORDER BY ItemId",
                       {{"", userId}}),
      itemFrom, [](const Row& r) { return plainRow("loadAllItems", r, "ItemId", "Image"); });
}

bool WardrobeStore::updateItem(const ItemRecord& item, const std::string& userId) {
  // An empty detail is stored as NULL: nothing told.
  auto value = [](const std::string& text) -> platform::db::Value {
    return text.empty() ? platform::db::Value() : platform::db::Value(text);
  };
  // Only the six details from Price to PurchaseDate pass through value(); the name and the three
  // ids are written as they are, even when empty.
  return _statements.write(
      "updateItem",
      "UPDATE Items SET ItemName = :ItemName, TypeId = :TypeId, OccId = :OccId, "
      "SeasonId = :SeasonId, Price = :Price, Currency = :Currency, Brand = :Brand, "
      "Colour = :Colour, Notes = :Notes, PurchaseDate = :PurchaseDate "
      "WHERE ItemId = :ItemId AND UserId = :UserId",
      {{":ItemName", item.name},
       {":TypeId", item.typeId},
       {":OccId", item.occId},
       {":SeasonId", item.seasonId},
       {":Price", value(item.price)},
       {":Currency", value(item.currency)},
       {":Brand", value(item.brand)},
       {":Colour", value(item.colour)},
       {":Notes", value(item.notes)},
       {":PurchaseDate", value(item.purchaseDate)},
       {":ItemId", item.id},
       {":UserId", userId}});
}

// The record's id is not used, as the row is new, and FavRecipe is not among the columns, so it
// keeps its default.
bool WardrobeStore::insertFavorite(const FavoriteRecord& favorite, const std::string& userId) {
  return _statements.write("saveFavorite",
                           "INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES "
                           "(:FavName, :FavImage, :FavItem, :UserId)",
                           {{":FavName", favorite.name},
                            {":FavImage", favorite.image},
                            {":FavItem", favorite.item ? "1" : "0"},
                            {":UserId", userId}});
}

bool WardrobeStore::deleteFavorite(const std::string& favID) {
  return _statements.write("deleteFavorite", "DELETE FROM Favorites WHERE FavId = :FavID",
                           {{":FavID", favID}});
}

}  // namespace kelmora
