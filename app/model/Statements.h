#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/io/Database.h"

namespace kelmora {

// The working database as Model's parts use it: one statement a call, through
// platform::db::Database::run (open, bind, step, close). A failing statement (file missing,
// locked or damaged, table missing) logs one line naming the operation and returns nothing;
// nothing is shown to the user, and the next statement tries again.
class Statements {
 public:
  // No statement runs before the file is set, once the device profile is known.
  void open(std::filesystem::path file);

  // Every row of the statement, in the order SQLite stepped them; nothing on failure.
  std::optional<platform::db::Rows> read(std::string_view operation, std::string_view sql,
                                         const std::vector<platform::db::Param>& params = {});
  // Whether the statement ran.
  bool write(std::string_view operation, std::string_view sql,
             const std::vector<platform::db::Param>& params);

 private:
  std::optional<platform::db::Database> _database;
};

}  // namespace kelmora
