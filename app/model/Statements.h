#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Database.h"

namespace kelmora {

class CheckMarker;

// The working database as Model's parts use it: one statement a call, through
// platform::db::Database::run (open, bind, step, close). A failing statement (file missing,
// locked or damaged, table missing) logs one line naming the operation and returns nothing;
// nothing is shown to the user, and the next statement tries again.
class Statements {
 public:
  // No statement runs before the file is set, once the device profile is known. A lock held
  // elsewhere is waited for `waitMs` before a statement fails. A read-only database (one
  // written by a newer version of the app) is opened for reading only: every write fails and
  // the file never changes.
  void open(std::filesystem::path file, int waitMs = platform::db::Connection::kBusyTimeoutMs,
            bool readOnly = false);
  bool readOnly() const { return _readOnly; }

  // Every row of the statement, in the order SQLite stepped them; nothing on failure.
  std::optional<platform::db::Rows> read(std::string_view operation, std::string_view sql,
                                         const std::vector<platform::db::Param>& params = {});
  // The same, each row handed to `row` as it is stepped and none kept (a long list read
  // straight into its records); whether the statement ran. After a failure the rows already
  // handed over stand and are to be dropped by the caller.
  bool readEach(std::string_view operation, std::string_view sql,
                const std::vector<platform::db::Param>& params,
                const std::function<void(const platform::db::Statement&)>& row);
  // The same without the log line: for a pass that only looks whether there is work.
  std::optional<platform::db::Rows> readQuietly(
      std::string_view sql, const std::vector<platform::db::Param>& params = {});
  // Whether the statement ran.
  bool write(std::string_view operation, std::string_view sql,
             const std::vector<platform::db::Param>& params);

  // Every write from now on moves `marker` on (CheckMarker::follow); nothing: none does.
  void followWrites(CheckMarker* marker) { _marker = marker; }
  // One write of a transaction. With `takesFirstId`, the parameter ":FirstId" is bound to the
  // rowid that the transaction's first statement inserted.
  struct Write {
    std::string sql;
    std::vector<platform::db::Param> params;
    bool takesFirstId = false;
  };
  // Runs the writes in one transaction on one connection (BEGIN IMMEDIATE ... COMMIT): all
  // of them are committed or none is. Whether they were; the first failure is logged under
  // `operation` and kept as lastFailure(). `firstId`, when given, hears the first insert's
  // rowid.
  bool writeAll(std::string_view operation, const std::vector<Write>& writes,
                int64_t* firstId = nullptr);

  // SQLite's extended code of the last failed statement, 0 when the last one ran.
  int lastFailure() const { return _lastFailure; }

 private:
  // writeAll() without moving the mark on.
  bool runAll(std::string_view operation, const std::vector<Write>& writes, int64_t* firstId);

  std::optional<platform::db::Database> _database;
  int _lastFailure = 0;
  int _busyTimeout = platform::db::Connection::kBusyTimeoutMs;
  bool _readOnly = false;
  CheckMarker* _marker = nullptr;
};

}  // namespace kelmora
