#include "app/model/AccountStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/model/RowColumn.h"
#include "app/model/RowIds.h"
#include "app/model/TextBounds.h"
#include "platform/Log.h"

namespace kelmora {

namespace {

// The interactive limits keep a login well under half a second.

bool sodiumReady() {
  // sodium_init() is idempotent and thread-safe; it runs once here.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> hashPassword(std::string_view password) {
  if (!sodiumReady()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  const char* bytes = password.empty() ? "" : password.data();
  if (crypto_pwhash_str_alg(out, bytes, password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(out);
}

bool passwordMatches(const std::string& stored, std::string_view password) {
  // A value that cannot be a hash string (empty, too long) matches no password; in
  // particular a password stored in the clear by other means never logs anyone in.
  if (!sodiumReady() || stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
  const char* bytes = password.empty() ? "" : password.data();
  return crypto_pwhash_str_verify(stored.c_str(), bytes, password.size()) == 0;
}

// The texts the profile shows are cut to what its fields take.
AccountRecord accountFrom(const platform::db::Row& row) {
  return {column(row, "UserId"),
          bounds::cut(column(row, "UserName"), bounds::kName),
          column(row, "UserPass"),
          column(row, "UserImage"),
          bounds::cut(column(row, "UserGender"), bounds::kName),
          bounds::cut(column(row, "UserLocation"), bounds::kName),
          bounds::cut(column(row, "UserEmail"), bounds::kEmail)};
}

}  // namespace

AccountStore::AccountStore(Statements& statements) : _statements(statements) {
  if (!sodiumReady()) platform::log::line("Password hashing is not available");
}

bool AccountStore::readUsers() {
  const std::optional<platform::db::Rows> rows =
      _statements.read("loadUsers", "SELECT * FROM Profile");
  _usersStale = !rows;
  if (!rows) return false;
  if (rows->empty()) {
    users_arr = std::nullopt;
    return true;
  }
  AccountRecords users;
  users.reserve(rows->size());
  for (const platform::db::Row& row : *rows) {
    if (!column(row, "FacebookId").empty()) continue;
    // The id names the user's folders. (The photo's name is checked where it is read: a
    // name outside the profile folder is never opened, and the account stays usable.)
    if (!isRowId(column(row, "UserId"))) {
      platform::log::line("loadUsers: an account is refused: its id is not a number");
      continue;
    }
    users.push_back(accountFrom(row));
  }
  if (users.empty()) {
    users_arr = std::nullopt;
    return true;
  }
  users_arr = std::move(users);
  return true;
}

void AccountStore::refreshUsersIfStale() {
  if (_usersStale) readUsers();
}

std::optional<UserRecord> AccountStore::login(const std::string& userName,
                                              const std::string& password) {
  refreshUsersIfStale();
  if (!users_arr) return std::nullopt;
  for (const AccountRecord& account : *users_arr) {
    // The name is compared first, so that only rows of that name pay for a hash.
    if (account.userName != userName) continue;
    if (!passwordMatches(account.userPass, password)) continue;
    UserRecord user;
    user._id = account.id;
    user._userName = account.userName;
    user._userImage = account.userImage;
    user._gender = account.gender;
    user._location = account.location;
    user._email = account.email;
    return user;
  }
  return std::nullopt;
}

bool AccountStore::exists(const std::string& userName) {
  refreshUsersIfStale();
  if (!users_arr) return false;
  return std::any_of(users_arr->begin(), users_arr->end(),
                     [&](const AccountRecord& a) { return a.userName == userName; });
}

AccountStore::Insert AccountStore::insertUser(const std::string& userName,
                                              const std::string& userPass) {
  const std::optional<std::string> hash = hashPassword(userPass);
  if (!hash) {
    platform::log::line("registerUser: the password could not be hashed");
    return Insert::Failed;
  }
  const bool inserted = _statements.write(
      "registerUser",
      "INSERT INTO Profile (UserName, UserImage, UserEmail, UserPass, UserGender) VALUES "
      "(:UserName, :UserImage, :UserEmail, :UserPass, :UserGender)",
      {{":UserName", userName},
       {":UserImage", ""},
       {":UserEmail", ""},
       {":UserPass", *hash},
       {":UserGender", ""}});
  if (inserted) return Insert::Done;
  return _statements.lastFailure() == SQLITE_CONSTRAINT_UNIQUE ? Insert::NameTaken : Insert::Failed;
}

std::optional<std::string> AccountStore::facebookUserId(const std::string& facebookId) {
  const auto find = [&]() -> std::optional<std::string> {
    const std::optional<platform::db::Rows> rows = _statements.read(
        "facebookLogin", "SELECT UserId FROM Profile WHERE FacebookId = :FacebookId",
        {{":FacebookId", facebookId}});
    if (!rows) return std::nullopt;
    return rows->empty() ? std::string() : column(rows->front(), "UserId");
  };
  // Looked for first, so that an account made before logs in also where nothing may be
  // written (a database of a newer build).
  std::optional<std::string> id = find();
  if (id && id->empty()) {
    // The row carries no name and no password: no local login can reach it, and it takes no
    // name from the local accounts. A row another program made in between is kept.
    if (!_statements.write("facebookLogin",
                           "INSERT OR IGNORE INTO Profile (FacebookId, UserPass, UserImage, "
                           "UserEmail, UserGender) VALUES (:FacebookId, '', '', '', '')",
                           {{":FacebookId", facebookId}}))
      return std::nullopt;
    id = find();
  }
  if (!id) return std::nullopt;
  if (!isRowId(*id)) {
    platform::log::line("facebookLogin: the account's row is refused: its id is not a number");
    return std::nullopt;
  }
  return id;
}

bool AccountStore::updateUser(const UserRecord& user, const std::string& userId) {
  const bool written = _statements.write(
      "updateUser",
      "UPDATE Profile SET UserName = :UserName, UserImage = :UserImage, UserEmail = :UserEmail, "
      "UserGender = :UserGender, UserLocation = :UserLocation WHERE UserId = :UserId",
      {{":UserName", user._userName},
       {":UserImage", user._userImage},
       {":UserEmail", user._email},
       {":UserGender", user._gender},
       {":UserLocation", user._location},
       {":UserId", userId}});
  // The next login compares against the accounts in memory; without this a renamed user
  // could only log in under the old name until the app restarts.
  if (written) readUsers();
  return written;
}

bool AccountStore::setUserImage(const std::string& userId, const std::string& file) {
  const bool written = _statements.write(
      "updateUser", "UPDATE Profile SET UserImage = :UserImage WHERE UserId = :UserId",
      {{":UserImage", file}, {":UserId", userId}});
  if (written) readUsers();
  return written;
}

}  // namespace kelmora
