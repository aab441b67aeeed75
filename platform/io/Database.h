#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

// One result row: column name -> value as text. SQL NULL and the empty text both read as the
// empty text (the app compares texts and never needs to tell them apart); numbers read in
// SQLite's text form ("1", "2.5"). When a result has two columns of one name, the first
// one is kept.
using Row = std::map<std::string, std::string, std::less<>>;
using Rows = std::vector<Row>;

// A value bound to a statement parameter: text, or SQL NULL (std::nullopt). Texts are bound
// with their length, so any bytes (every Unicode text, control characters) are stored and
// read back exactly.
using Value = std::optional<std::string>;

// A parameter of a statement. A named one (":UserName", with its prefix character) binds
// every occurrence of that name; one with an empty name binds the positional "?" whose
// number is the parameter's position in the list (1 for the first).
struct Param {
  std::string name;
  Value value;
};

// What one statement did. Errors are values: a failed open, prepare, bind or step leaves
// ok() false with SQLite's message in `error`, and `rows` empty.
struct [[nodiscard]] Result {
  std::string error;
  // SQLite's extended result code of the failure (SQLITE_BUSY, SQLITE_FULL, SQLITE_READONLY,
  // SQLITE_CANTOPEN, SQLITE_NOTADB, ...); 0 when the statement ran.
  int code = 0;
  // Every row the statement returned, in the order SQLite stepped them.
  Rows rows;
  // The rowid of the last insert on the connection, and the rows the statement changed
  // (inserts, updates, deletes); 0 for other statements.
  int64_t lastInsertId = 0;
  int changes = 0;
  bool failed = false;

  bool ok() const { return !failed; }
};

// What Connection does when the file does not exist.
enum class OpenMode {
  Existing,  // the open fails: a missing database is an error, never an empty new file
  Create,    // an empty database file is made
  ReadOnly,  // an existing file, opened for reading only: every write fails, nothing changes
};

// An open SQLite connection, closed when the object goes. The open itself can fail (the
// file is missing, or is no file SQLite can open): isOpen() is false then and error() says
// why. A file that exists but is not a database opens; the first statement fails.
//
// Busy handling: a file locked by another connection is waited for, up to kBusyTimeoutMs,
// before the statement fails with SQLITE_BUSY: a lock held for a moment by another program
// (a backup, a viewer) is ridden out, and one held longer fails in bounded time.
class Connection {
 public:
  static constexpr int kBusyTimeoutMs = 3000;

  explicit Connection(const std::filesystem::path& file, OpenMode mode = OpenMode::Existing,
                      int busyTimeoutMs = kBusyTimeoutMs);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool isOpen() const { return _db != nullptr; }
  const std::string& error() const { return _error; }
  sqlite3* handle() const { return _db; }
  // SQLite's message for the last failed call on this connection.
  std::string lastError() const;
  // SQLite's extended code for the last failed call (or for the failed open).
  int lastCode() const;

 private:
  sqlite3* _db = nullptr;
  std::string _error;
  int _code = 0;
};

// A prepared statement on an open connection, finalised when the object goes (so before its
// connection, when both are locals of one scope in the usual order). A statement that could
// not be prepared has ok() false; binding and stepping it then do nothing and fail.
class Statement {
 public:
  Statement(Connection& connection, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return _stmt != nullptr && _error.empty(); }
  const std::string& error() const { return _error; }
  // SQLite's extended code of the failure; 0 while ok().
  int code() const { return _code; }

  // Binds one value; false (and error() set) when the statement has no such parameter or
  // the bind fails.
  bool bind(int position, const Value& value);
  bool bind(std::string_view name, const Value& value);
  // Binds the list as Param describes; stops at the first failure.
  bool bind(const std::vector<Param>& params);

  enum class Step { Row, Done, Error };
  // Runs the statement to its next row. Error also when ok() was already false.
  Step step();
  // The current row, valid after step() returned Row.
  Row row() const;
  // The text of the current row's column at `index` (0 for the first), without copying it:
  // valid until the next step(). NULL, and a column the row does not have, read as the empty
  // text, as in row().
  std::string_view text(int index) const;

 private:
  Connection& _connection;
  sqlite3_stmt* _stmt = nullptr;
  std::string _error;
  int _code = 0;
};

// The one database file of the app, and the pattern every statement follows: run() opens
// the file, prepares the statement, binds its parameters, steps it to the end, takes every
// row and closes the connection again, on every path (also when a step fails). Nothing is
// kept open between two calls, so a file that was missing, locked or damaged during one
// call serves the next one as soon as it is sound again. There are no explicit
// transactions: every statement commits by itself.
class Database {
 public:
  // `busyTimeoutMs`: how long a statement waits for a lock held elsewhere (Connection).
  // `mode`: Existing, or ReadOnly for a file that must never change.
  explicit Database(std::filesystem::path file, int busyTimeoutMs = Connection::kBusyTimeoutMs,
                    OpenMode mode = OpenMode::Existing)
      : _file(std::move(file)), _busyTimeoutMs(busyTimeoutMs), _mode(mode) {}

  const std::filesystem::path& file() const { return _file; }
  OpenMode mode() const { return _mode; }

  Result run(std::string_view sql, const std::vector<Param>& params = {}) const;
  // The same, but each row is handed to `row` as it is stepped (read its columns with
  // Statement::text) and none is kept: the result's `rows` stay empty. After a failed step
  // the rows already handed over stand; the result says the statement failed.
  Result each(std::string_view sql, const std::vector<Param>& params,
              const std::function<void(const Statement&)>& row) const;

 private:
  std::filesystem::path _file;
  int _busyTimeoutMs;
  OpenMode _mode;
};

}  // namespace platform::db
