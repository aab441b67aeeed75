#include "platform/io/Database.h"

#include <sqlite3.h>

#include <utility>

namespace platform::db {

Connection::Connection(const std::filesystem::path& file, OpenMode mode, int busyTimeoutMs) {
  int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands out a connection object even for a failed open; it must be closed too.
    _error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    _code = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    return;
  }
  _db = db;
  // A lock held elsewhere is waited for a few seconds (see the class comment).
  sqlite3_busy_timeout(_db, busyTimeoutMs);
  sqlite3_extended_result_codes(_db, 1);
}

Connection::~Connection() {
  // Statements are finalised before their connection, so the plain close always succeeds;
  // close_v2 still frees everything should one be left over.
  if (_db) sqlite3_close_v2(_db);
}

std::string Connection::lastError() const {
  return _db ? sqlite3_errmsg(_db) : _error;
}

int Connection::lastCode() const {
  return _db ? sqlite3_extended_errcode(_db) : _code;
}

Statement::Statement(Connection& connection, std::string_view sql) : _connection(connection) {
  if (!connection.isOpen()) {
    _error = connection.error().empty() ? "the database is not open" : connection.error();
    _code = connection.lastCode() != 0 ? connection.lastCode() : SQLITE_CANTOPEN;
    return;
  }
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                    &_stmt, &tail);
  if (rc != SQLITE_OK) {
    _error = connection.lastError();
    _code = connection.lastCode();
    sqlite3_finalize(_stmt);
    _stmt = nullptr;
    return;
  }
  // Text without a statement (blank, or only a comment) prepares to nothing.
  if (!_stmt) {
    _error = "the statement text holds no statement";
    _code = SQLITE_MISUSE;
  }
}

Statement::~Statement() {
  sqlite3_finalize(_stmt);
}

bool Statement::bind(int position, const Value& value) {
  if (!ok()) return false;
  if (position < 1 || position > sqlite3_bind_parameter_count(_stmt)) {
    _error = "the statement has no parameter " + std::to_string(position);
    return false;
  }
  const int rc = value ? sqlite3_bind_text64(_stmt, position, value->data(), value->size(),
                                             SQLITE_TRANSIENT, SQLITE_UTF8)
                       : sqlite3_bind_null(_stmt, position);
  if (rc != SQLITE_OK) {
    _error = _connection.lastError();
    _code = _connection.lastCode();
    return false;
  }
  return true;
}

bool Statement::bind(std::string_view name, const Value& value) {
  if (!ok()) return false;
  const std::string key(name);
  const int position = sqlite3_bind_parameter_index(_stmt, key.c_str());
  if (position == 0) {
    _error = "the statement has no parameter " + key;
    return false;
  }
  return bind(position, value);
}

bool Statement::bind(const std::vector<Param>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const Param& p = params[i];
    const bool bound =
        p.name.empty() ? bind(static_cast<int>(i + 1), p.value) : bind(p.name, p.value);
    if (!bound) return false;
  }
  return true;
}

Statement::Step Statement::step() {
  if (!ok()) return Step::Error;
  const int rc = sqlite3_step(_stmt);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  _error = _connection.lastError();
  _code = _connection.lastCode();
  return Step::Error;
}

Row Statement::row() const {
  Row out;
  if (!_stmt) return out;
  const int n = sqlite3_column_count(_stmt);
  for (int i = 0; i < n; ++i) {
    // The text pointer must be taken before the byte count (SQLite's documented order).
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, i));
    const int bytes = sqlite3_column_bytes(_stmt, i);
    const char* name = sqlite3_column_name(_stmt, i);
    out.emplace(name ? name : "",
                text ? std::string(text, static_cast<size_t>(bytes)) : std::string());
  }
  return out;
}

std::string_view Statement::text(int index) const {
  if (!_stmt || index < 0 || index >= sqlite3_column_count(_stmt)) return {};
  // The text pointer must be taken before the byte count (SQLite's documented order).
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, index));
  const int bytes = sqlite3_column_bytes(_stmt, index);
  return text ? std::string_view(text, static_cast<size_t>(bytes)) : std::string_view();
}

Result Database::run(std::string_view sql, const std::vector<Param>& params) const {
  Result result;
  Result stepped =
      each(sql, params, [&result](const Statement& s) { result.rows.push_back(s.row()); });
  stepped.rows = std::move(result.rows);
  if (stepped.failed) stepped.rows.clear();
  return stepped;
}

Result Database::each(std::string_view sql, const std::vector<Param>& params,
                      const std::function<void(const Statement&)>& row) const {
  Result result;
  // Declared in this order, the statement is finalised before the connection is closed, on
  // every return.
  Connection connection(_file, _mode, _busyTimeoutMs);
  Statement statement(connection, sql);
  statement.bind(params);
  for (;;) {
    const Statement::Step s = statement.step();
    if (s == Statement::Step::Row) {
      row(statement);
      continue;
    }
    if (s == Statement::Step::Error) {
      result.failed = true;
      result.error = statement.error();
      result.code = statement.code() != 0 ? statement.code() : SQLITE_ERROR;
      return result;
    }
    break;
  }
  result.lastInsertId = sqlite3_last_insert_rowid(connection.handle());
  result.changes = sqlite3_changes(connection.handle());
  return result;
}

}  // namespace platform::db
