/*
 * Runs SQL against the app's SQLite database and turns each outcome into a plain result, a log
 * line and a stored failure code. Single statements go through the shared database object, while a
 * transaction opens a connection of its own, since its statements must all run on the same one.
 * Both kinds of write take the database's state beforehand and hand it to the marker afterwards.
 * Until open() has run, every call fails without reaching SQLite.
 */
#include "app/model/Statements.h"

#include <string>
#include <utility>

#include <sqlite3.h>

#include "app/model/CheckMarker.h"
#include "platform/Log.h"

namespace kelmora {

void Statements::open(std::filesystem::path file, int waitMs, bool readOnly) {
  _readOnly = readOnly;
  // Kept here as well because runAll() opens its own connection and has to wait for locks just as
  // long.
  _busyTimeout = waitMs;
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
  // The rows are a member of a local, which a plain return would copy, so the move is explicit.
  return std::move(result.rows);
}

bool Statements::readEach(std::string_view operation, std::string_view sql,
                          const std::vector<platform::db::Param>& params,
                          const std::function<void(const platform::db::Statement&)>& row) {
  if (!_database) {
    platform::log::line(std::string(operation) + ": the database is not set up yet");
    _lastFailure = SQLITE_MISUSE;
    return false;
  }
  const platform::db::Result result = _database->each(sql, params, row);
  _lastFailure = result.code;
  if (!result.ok()) {
    platform::log::line(std::string(operation) + ": database error: " + result.error);
    return false;
  }
  return true;
}

std::optional<platform::db::Rows> Statements::readQuietly(
    std::string_view sql, const std::vector<platform::db::Param>& params) {
  if (!_database) return std::nullopt;
  platform::db::Result result = _database->run(sql, params);
  // Only the log line is left out: lastFailure() still tells the outcome of a statement that ran
  // quietly.
  _lastFailure = result.code;
  if (!result.ok()) return std::nullopt;
  return std::move(result.rows);
}

bool Statements::write(std::string_view operation, std::string_view sql,
                       const std::vector<platform::db::Param>& params) {
  // A read-only database still gets the statement, so the refusal is logged, but the mark is left
  // alone.
  if (!_marker || _readOnly) return read(operation, sql, params).has_value();
  // Taken before the statement runs, since afterwards the earlier state can no longer be seen.
  // follow() is called even when the write failed.
  const auto before = _marker->databaseState();
  const bool ran = read(operation, sql, params).has_value();
  _marker->follow(before);
  return ran;
}

bool Statements::writeAll(std::string_view operation, const std::vector<Write>& writes,
                          int64_t* firstId) {
  if (!_marker || _readOnly) return runAll(operation, writes, firstId);
  const auto before = _marker->databaseState();
  const bool ran = runAll(operation, writes, firstId);
  _marker->follow(before);
  return ran;
}

bool Statements::runAll(std::string_view operation, const std::vector<Write>& writes,
                        int64_t* firstId) {
  using platform::db::Connection;
  using platform::db::Statement;
  if (!_database) {
    platform::log::line(std::string(operation) + ": the database is not set up yet");
    _lastFailure = SQLITE_MISUSE;
    return false;
  }
  Connection c(_database->file(), _database->mode(), _busyTimeout);
  auto fail = [&](const std::string& error, int code) {
    // A failure reported with code 0 becomes SQLITE_ERROR, because 0 in lastFailure() means
    // success.
    _lastFailure = code != 0 ? code : SQLITE_ERROR;
    platform::log::line(std::string(operation) + ": database error: " + error);
    return false;
  };
  if (!c.isOpen()) return fail(c.error(), c.lastCode());
  // Each statement is finalised before the next one, and before the connection closes.
  auto run = [&c](std::string_view sql, const std::vector<platform::db::Param>& params,
                  std::string& error, int& code) {
    Statement statement(c, sql);
    statement.bind(params);
    while (true) {
      const Statement::Step step = statement.step();
      // Rows are skipped, not treated as the end: the statement has finished only at Done.
      if (step == Statement::Step::Row) continue;
      if (step == Statement::Step::Done) return true;
      error = statement.error();
      code = statement.code();
      return false;
    }
  };
  std::string error;
  int code = 0;
  // IMMEDIATE takes the write lock here, so a wait for another writer happens before any of the
  // writes has run.
  if (!run("BEGIN IMMEDIATE", {}, error, code)) return fail(error, code);
  int64_t first = 0;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    std::vector<platform::db::Param> params = writes[i].params;
    // If the first write inserted row 41, a later write with takesFirstId binds ":FirstId" to
    // "41". In the first write itself it would be "0".
    if (writes[i].takesFirstId) params.push_back({":FirstId", std::to_string(first)});
    if (!run(writes[i].sql, params, error, code)) {
      std::string ignoredError;
      int ignoredCode = 0;
      run("ROLLBACK", {}, ignoredError, ignoredCode);
      // Reports the write's own error; the rollback's outcome is dropped so that it cannot hide
      // the cause.
      return fail(error, code);
    }
    // Read right after the first write, as a later insert on this connection would replace the
    // value.
    if (i == 0) first = sqlite3_last_insert_rowid(c.handle());
  }
  // A COMMIT that fails, for instance on a lock, can leave the transaction open, hence the
  // rollback.
  if (!run("COMMIT", {}, error, code)) {
    std::string ignoredError;
    int ignoredCode = 0;
    run("ROLLBACK", {}, ignoredError, ignoredCode);
    return fail(error, code);
  }
  _lastFailure = 0;
  // Set only after the commit, so a failed call leaves the caller's value as it was. An empty list
  // commits nothing and gives 0.
  if (firstId) *firstId = first;
  return true;
}

}  // namespace kelmora
