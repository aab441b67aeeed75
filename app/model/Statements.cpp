#include "app/model/Statements.h"

#include <string>
#include <utility>

#include <sqlite3.h>

#include "app/model/CheckMarker.h"
#include "platform/Log.h"

namespace kelmora {

void Statements::open(std::filesystem::path file, int waitMs, bool readOnly) {
  _readOnly = readOnly;
  _database.emplace(std::move(file), waitMs,
                    readOnly ? platform::db::OpenMode::ReadOnly : platform::db::OpenMode::Existing);
}

std::optional<platform::db::Rows> Statements::read(std::string_view operation, std::string_view sql,
                                                   const std::vector<platform::db::Param>& params) {
  if (!_database) {
    platform::log::line(std::string(operation) + ": the database is not set up yet");
    _lastFailure = SQLITE_MISUSE;
    return std::nullopt;
  }
  platform::db::Result result = _database->run(sql, params);
  _lastFailure = result.code;
  if (!result.ok()) {
    // SQLite's messages name the failure, never a bound value, so no password or hash can
    // reach the log through them.
    platform::log::line(std::string(operation) + ": database error: " + result.error);
    return std::nullopt;
  }
  return std::move(result.rows);
}

std::optional<platform::db::Rows> Statements::readQuietly(
    std::string_view sql, const std::vector<platform::db::Param>& params) {
  if (!_database) return std::nullopt;
  platform::db::Result result = _database->run(sql, params);
  _lastFailure = result.code;
  if (!result.ok()) return std::nullopt;
  return std::move(result.rows);
}

bool Statements::write(std::string_view operation, std::string_view sql,
                       const std::vector<platform::db::Param>& params) {
  if (!_marker || _readOnly) return read(operation, sql, params).has_value();
  const auto before = _marker->databaseState();
  const bool ran = read(operation, sql, params).has_value();
  _marker->follow(before);
  return ran;
}

}  // namespace kelmora
