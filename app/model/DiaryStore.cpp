/*
 * Turns diary calls into SQL on the Wear table and its rows back into records. Both reads pass
 * through wearsFrom(), which leaves out rows that do not fit the diary's form. Every statement
 * carries the user id, so a call works on that user's rows alone.
 */
#include "app/model/DiaryStore.h"

#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"

namespace kelmora {

namespace {

using platform::db::Param;
using platform::db::Row;
using platform::db::Rows;

// A failed read stays nothing, so that callers can tell it from an empty diary.
std::optional<WearRecords> wearsFrom(const std::optional<Rows>& rows) {
  if (!rows) return std::nullopt;
  WearRecords out;
  out.reserve(rows->size());
  for (const Row& r : *rows) {
    WearRecord w{column(r, "WearId"), column(r, "WornOn"), column(r, "FavId"), column(r, "ItemId"),
                 column(r, "WrittenAt")};
    // A row that names neither an outfit nor a piece by a plain id is not shown.
    if (!isRowId(w.id) || !CalendarDate::parse(w.date)) continue;
    // A record is for an outfit or for a piece; a row with both ids set is left out.
    if (!(isRowId(w.favId) && w.itemId.empty()) && !(isRowId(w.itemId) && w.favId.empty()))
      continue;
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace

DiaryStore::DiaryStore(Statements& statements) : _statements(statements) {}

bool DiaryStore::record(const std::string& userId, const CalendarDate& date,
                        const std::optional<std::string>& favId,
                        const std::vector<std::string>& itemIds, const std::string& writtenAt) {
  if (!isRowId(userId) || (favId && !isRowId(*favId))) return false;
  // Nothing to record counts as success; without this the statement would end after VALUES and
  // fail.
  if (!favId && itemIds.empty()) return true;
  // All ids are checked before any SQL is built, so one bad id refuses the whole call.
  for (const std::string& id : itemIds)
    if (!isRowId(id)) return false;
  // One row of placeholders per record; the text of the statement holds no value.
  std::string sql = "INSERT OR IGNORE INTO Wear (UserId, WornOn, FavId, ItemId, WrittenAt) VALUES ";
  std::vector<Param> params;
  // Adds one row; the five parameters must keep the order of the columns above. An outfit with two
  // pieces makes three rows and 15 parameters. The empty list marks the first row, so the text
  // must grow before the parameters do.
  auto add = [&](const platform::db::Value& fav, const platform::db::Value& item) {
    sql += params.empty() ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
    params.push_back({"", userId});
    params.push_back({"", date.iso()});
    params.push_back({"", fav});
    params.push_back({"", item});
    params.push_back({"", writtenAt});
  };
  if (favId) add(*favId, std::nullopt);
  for (const std::string& id : itemIds) add(std::nullopt, id);
  return _statements.write("markWorn", sql, params);
}

std::optional<WearRecords> DiaryStore::between(const std::string& userId, const CalendarDate& first,
                                               const CalendarDate& last) {
  // Dates of fixed width compare as text in calendar order, so the range works on strings.
  return wearsFrom(_statements.read("loadWorn",
                                    "SELECT * FROM Wear WHERE UserId = ? AND WornOn >= ? AND "
                                    "WornOn <= ? ORDER BY WornOn, WearId",
                                    {{"", userId}, {"", first.iso()}, {"", last.iso()}}));
}

std::optional<WearRecords> DiaryStore::all(const std::string& userId) {
  return wearsFrom(_statements.read(
      "loadWorn", "SELECT * FROM Wear WHERE UserId = ? ORDER BY WornOn, WearId", {{"", userId}}));
}

bool DiaryStore::remove(const std::string& userId, const std::string& wearId) {
  // Another user's record matches no row and stays; the call still returns true if the statement
  // ran.
  return _statements.write("removeWorn", "DELETE FROM Wear WHERE WearId = ? AND UserId = ?",
                           {{"", wearId}, {"", userId}});
}

}  // namespace kelmora
