/*
 * Builds a database by hand whose account key is a text column, and checks which rows an account
 * read lets in. The file is created, given its table, then opened through Statements for the
 * store, while the rows go in by a second connection. Of four ids, just the one of plain digits
 * becomes an account; the other three leave three lines in the log.
 */
#include "app/model/AccountStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/model/Statements.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "tests/support/TempDir.h"

using namespace kelmora;

namespace {

// A crafted wardrobe whose Profile keys are text, so that a row can carry an id that is a
// path; such an id would name the user's folders.
TEST(AccountStoreTest, AnAccountWhoseIdIsNoNumberIsRefusedAndCannotLogIn) {
  testing_support::TempDir dir;
  const std::filesystem::path file = dir / "kelmora.db";
  platform::db::Connection(file, platform::db::OpenMode::Create);
  const platform::db::Database db(file);
  ASSERT_TRUE(db.run("CREATE TABLE Profile (UserId TEXT PRIMARY KEY, UserName TEXT, UserPass "
                     "TEXT, UserImage TEXT, UserGender TEXT, UserLocation TEXT, UserEmail TEXT, "
                     "FacebookId TEXT)")
                  .ok());
  Statements statements;
  statements.open(file);
  AccountStore accounts(statements);
  for (const char* id : {"../../../victim3", "2", " 3", "1e3"})
    ASSERT_TRUE(db.run("INSERT INTO Profile (UserId, UserName, UserPass) VALUES (?, ?, '')",
                       {{"", id}, {"", std::string("user ") + id}})
                    .ok());
  // Cleared right before the read, so the lines counted below come from the refused rows.
  platform::log::clear();
  ASSERT_TRUE(accounts.readUsers());
  ASSERT_TRUE(accounts.users_arr.has_value());
  ASSERT_EQ(accounts.users_arr->size(), 1u);
  EXPECT_EQ(accounts.users_arr->front().id, "2");
  EXPECT_FALSE(accounts.exists("user ../../../victim3"));
  EXPECT_EQ(platform::log::lines().size(), 3u);
  EXPECT_TRUE(platform::log::contains("loadUsers: an account is refused"));
}

}  // namespace
