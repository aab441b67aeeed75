#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelmora {

// The mark a finished full check of the wardrobe leaves (".kelmora/kelmora.checked", beside
// the database it describes): the state of the database file as the check saw it. Every write of
// this app moves the mark on (follow()) when that write was the only change since it was set, so
// that at the next start the mark equals the database exactly when nothing but this app touched the
// file since a check found the wardrobe whole. StartupRecovery runs the full check when the mark is
// missing or differs.
//
// The state is what changes with every transaction and every replacement of the file: its
// device and inode, size, modification time and SQLite's file change counter (bytes 24-27 of
// the header, moved on by every transaction that changes the file in the rollback-journal
// modes). A database in write-ahead-log mode, or one with a rollback journal or log beside it
// holding bytes (a transaction in flight), has no state: it always needs the check.
class CheckMarker {
 public:
  struct DatabaseState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint32_t changeCounter = 0;
    bool operator==(const DatabaseState&) const = default;
  };

  // `kelmoraDir`: the app's folder in the documents folder, the database's beside it.
  CheckMarker(std::filesystem::path kelmoraDir, std::filesystem::path database);

  std::filesystem::path file() const { return _dir / kFileName; }
  static constexpr const char* kFileName = "kelmora.checked";

  // The database's state now; nothing when it has none (see above) or cannot be read.
  std::optional<DatabaseState> databaseState() const;

  // The state the mark holds; nothing when there is no mark or it is no mark of ours.
  std::optional<DatabaseState> read() const;
  // Sets the mark to `state`; false when it cannot be written (logged).
  bool write(const DatabaseState& state);
  // Removes the mark: the next start runs the full check.
  void remove();

  // Around one write of this app to the database: `before` is the state taken just before
  // it. The mark moves on to the state after it when the mark held `before` and the file
  // changed by at most the one transaction; otherwise the mark goes.
  void follow(const std::optional<DatabaseState>& before);

  // How many times the mark was written, for tests.
  int writes() const { return _writes; }

 private:
  std::filesystem::path _dir;
  std::filesystem::path _database;
  int _writes = 0;
};

}  // namespace kelmora
