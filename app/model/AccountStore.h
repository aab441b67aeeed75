#pragma once

#include <optional>
#include <string>

#include "app/model/Records.h"
#include "app/model/Statements.h"

namespace kelmora {

// The local accounts: the Profile rows as last read, the check of a login against them,
// registration and the update of a user's own row. Passwords are kept only as libsodium's
// Argon2id string form in UserPass (algorithm, cost parameters, a random salt of its own
// and the hash, all in one text), so that a login recovers everything it needs from the row.
class AccountStore {
 public:
  // Logs one line when password hashing is not available on this machine.
  explicit AccountStore(Statements& statements);

  // Reads every local account's Profile row into users_arr (nothing when there are none);
  // false, with users_arr as it was, when the read failed. Facebook accounts' rows are not
  // local accounts and stay out; a row whose id is not a number is refused with one log line.
  bool readUsers();
  // Reads the accounts again when the last read failed, so that logins work again as soon
  // as the database does.
  void refreshUsersIfStale();

  // The user record of the first account whose UserName equals `userName` exactly and whose
  // stored hash the password matches; nothing otherwise.
  std::optional<UserRecord> login(const std::string& userName, const std::string& password);
  // True when an account of exactly that name exists.
  bool exists(const std::string& userName);
  // What a registration came to.
  enum class Insert { Done, NameTaken, Failed };
  // Inserts the account with the password's salted hash and the empty text for photo,
  // e-mail and gender. The name is checked by the insert itself (the unique index on
  // Profile.UserName), so two registrations of one name, from two programs at once, cannot
  // both succeed: the second is NameTaken. Failed (one log line) when the hash or the insert
  // fails otherwise.
  Insert insertUser(const std::string& userName, const std::string& userPass);
  // The local user id of the Facebook account `facebookId`: its own Profile row, made at its
  // first login, never a local account's. Nothing (one log line) when the row cannot be read
  // or made.
  std::optional<std::string> facebookUserId(const std::string& facebookId);
  // Writes the profile fields of `user` into the row of `userId` (no other row changes) and
  // reads the accounts again, so that a changed name is the one the next login takes. False
  // (one log line) when the update failed.
  bool updateUser(const UserRecord& user, const std::string& userId);
  // Names `file` as the photo of the row of `userId`; false (one log line) on failure.
  bool setUserImage(const std::string& userId, const std::string& file);
  // Whether the last read of the accounts failed (the database cannot be opened or read).
  bool unreadable() const { return _usersStale; }

  // Every account as last read; nothing when there are none.
  std::optional<AccountRecords> users_arr = AccountRecords{};

 private:
  Statements& _statements;
  bool _usersStale = false;
};

}  // namespace kelmora
