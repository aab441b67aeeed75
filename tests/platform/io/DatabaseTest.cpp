#include "platform/io/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

using platform::db::Connection;
using platform::db::Database;
using platform::db::OpenMode;
using platform::db::Param;
using platform::db::Row;
using platform::db::Rows;
using platform::db::Statement;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A database file with one table of (Id, Name, Note), made through the wrapper itself.
std::filesystem::path makeDatabase(const TempDir& dir, const std::string& name = "t.db") {
  const std::filesystem::path file = dir / name;
  Connection c(file, OpenMode::Create);
  EXPECT_TRUE(c.isOpen()) << c.error();
  Statement s(c, "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Note TEXT)");
  EXPECT_EQ(s.step(), Statement::Step::Done) << s.error();
  return file;
}

std::string readName(const Database& db, const std::string& id) {
  auto r = db.run("SELECT Name FROM T WHERE Id = ?", {{"", id}});
  EXPECT_TRUE(r.ok()) << r.error;
  return r.rows.size() == 1 ? r.rows[0].at("Name") : "<" + std::to_string(r.rows.size()) + ">";
}

}  // namespace

TEST(Database, TextsRoundTripExactlyThroughBoundParameters) {
  TempDir dir;
  const Database db(makeDatabase(dir));
  const std::string cases[] = {
      "",
      "plain",
      "O'Brien \"quoted\"",
      "x'); DROP TABLE T; --",
      "\xF0\x9F\x91\x97\xF0\x9F\x91\xA0 dress",             // emoji
      "\xD7\xA9\xD7\x9E\xD7\x9C\xD7\x94 \xD9\x81\xD8\xB3",  // right-to-left scripts
      "tab\tbell\x07"
      "cr\r lf\n esc\x1B",
      std::string(100000, 'w'),
      "?1 :Name @x $y",  // parameter syntax inside a value stays text
  };
  for (const std::string& text : cases) {
    auto ins = db.run("INSERT INTO T (Name) VALUES (:Name)", {{":Name", text}});
    ASSERT_TRUE(ins.ok()) << ins.error;
    EXPECT_EQ(ins.changes, 1);
    EXPECT_EQ(readName(db, std::to_string(ins.lastInsertId)), text) << text.substr(0, 40);
  }
  // The hostile value did nothing but get stored.
  auto all = db.run("SELECT COUNT(*) AS n FROM T");
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.rows.at(0).at("n"), std::to_string(std::size(cases)));
}

TEST(Database, RowsKeepStepOrderAndNullReadsAsEmptyText) {
  TempDir dir;
  const Database db(makeDatabase(dir));
  for (const char* n : {"c", "a", "b"})
    ASSERT_TRUE(
        db.run("INSERT INTO T (Name, Note) VALUES (?, ?)", {{"", n}, {"", std::nullopt}}).ok());
  auto r = db.run("SELECT * FROM T");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0], (Row{{"Id", "1"}, {"Name", "c"}, {"Note", ""}}));
  EXPECT_EQ(r.rows[2].at("Name"), "b");
  // Ordering asked for is kept too.
  auto sorted = db.run("SELECT Name FROM T ORDER BY Name DESC");
  ASSERT_EQ(sorted.rows.size(), 3u);
  EXPECT_EQ(sorted.rows[0].at("Name"), "c");
  EXPECT_EQ(sorted.rows[2].at("Name"), "a");
  // A text id matches the integer column (integer affinity), as the app relies on.
  EXPECT_EQ(readName(db, "2"), "a");
  // A read that matches nothing succeeds with no rows.
  auto none = db.run("SELECT * FROM T WHERE Name = ?", {{"", "zzz"}});
  EXPECT_TRUE(none.ok());
  EXPECT_TRUE(none.rows.empty());
  // Two columns of one name: the first is kept.
  auto dup = db.run("SELECT 1 AS a, 2 AS a");
  ASSERT_EQ(dup.rows.size(), 1u);
  EXPECT_EQ(dup.rows[0].at("a"), "1");
}

TEST(Database, NamedParametersBindEveryOccurrenceAndUnknownOnesFail) {
  TempDir dir;
  const Database db(makeDatabase(dir));
  ASSERT_TRUE(db.run("INSERT INTO T (Name, Note) VALUES (:v, :v)", {{":v", "same"}}).ok());
  auto r = db.run("SELECT Note FROM T WHERE Name = :v", {{":v", "same"}});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].at("Note"), "same");

  // A parameter the statement does not have, or one position too many, fails the whole
  // statement: nothing is written with a value missing.
  auto wrongName = db.run("INSERT INTO T (Name) VALUES (:Name)", {{":Nmae", "x"}});
  EXPECT_FALSE(wrongName.ok());
  EXPECT_NE(wrongName.error.find(":Nmae"), std::string::npos) << wrongName.error;
  auto tooMany = db.run("INSERT INTO T (Name) VALUES (?)", {{"", "x"}, {"", "y"}});
  EXPECT_FALSE(tooMany.ok());
  auto count = db.run("SELECT COUNT(*) AS n FROM T");
  EXPECT_EQ(count.rows.at(0).at("n"), "1");
}

// Every failing file: the statement fails with SQLite's message, the connection is closed
// again, and the next statement works once the file is sound.
TEST(Database, FailingFilesFailTheStatementAndTheNextOneWorksOnceRepaired) {
  TempDir dir;
  const std::filesystem::path good = makeDatabase(dir, "good.db");
  ASSERT_TRUE(Database(good).run("INSERT INTO T (Name) VALUES ('kept')").ok());
  const std::string goodBytes = testing_support::readFile(good);

  struct Case {
    const char* what;
    void (*breakIt)(const std::filesystem::path&);
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](const std::filesystem::path& f) { std::filesystem::remove(f); },
       "unable to open"},
      {"not a database",
       [](const std::filesystem::path& f) {
         writeFile(f, std::string(4096, 'G'));  // a full page of garbage
       },
       "not a database"},
      {"table missing",
       [](const std::filesystem::path& f) { ASSERT_TRUE(Database(f).run("DROP TABLE T").ok()); },
       "no such table"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = dir / (std::string("case-") + c.what);
    writeFile(file, goodBytes);
    c.breakIt(file);
    const Database db(file);
    auto r = db.run("SELECT * FROM T");
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.rows.empty()) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    // A missing file is never created by a failing open.
    if (std::string(c.what) == "missing") {
      EXPECT_FALSE(std::filesystem::exists(file));
    }

    writeFile(file, goodBytes);
    auto again = db.run("SELECT Name FROM T");
    ASSERT_TRUE(again.ok()) << c.what << ": " << again.error;
    ASSERT_EQ(again.rows.size(), 1u);
    EXPECT_EQ(again.rows[0].at("Name"), "kept");
  }
}

TEST(Database, ALockHeldElsewhereFailsAtOnceAndReleasingItLetsTheNextStatementRun) {
  TempDir dir;
  const std::filesystem::path file = makeDatabase(dir);
  const Database db(file, /*busyTimeoutMs=*/0);
  {
    Connection other(file);
    Statement lock(other, "BEGIN EXCLUSIVE");
    ASSERT_EQ(lock.step(), Statement::Step::Done) << lock.error();
    auto w = db.run("INSERT INTO T (Name) VALUES ('x')");
    EXPECT_FALSE(w.ok());
    EXPECT_NE(w.error.find("locked"), std::string::npos) << w.error;
    auto r = db.run("SELECT * FROM T");
    EXPECT_FALSE(r.ok());
  }  // the other connection closes, its transaction rolls back
  EXPECT_TRUE(db.run("INSERT INTO T (Name) VALUES ('x')").ok());
  EXPECT_EQ(readName(db, "1"), "x");
}

// Another program (a backup, a viewer) that holds a write lock for a moment: the statement
// waits it out within the default timeout instead of failing, and its code says busy when the
// lock outlasts the wait.
TEST(Database, ALockHeldForAMomentIsWaitedOutAndOneHeldLongerFailsAsBusy) {
  TempDir dir;
  const std::filesystem::path file = makeDatabase(dir);
  std::atomic<bool> locked{false};
  std::thread other([&] {
    Connection c(file);
    Statement lock(c, "BEGIN IMMEDIATE");
    const bool held = lock.step() == Statement::Step::Done;
    EXPECT_TRUE(held) << lock.error();
    locked = true;
    if (!held) return;
    // A short hold, far below the timeout; the commit ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Statement commit(c, "COMMIT");
    EXPECT_EQ(commit.step(), Statement::Step::Done) << commit.error();
  });
  while (!locked) std::this_thread::yield();
  const auto w = Database(file).run("INSERT INTO T (Name) VALUES ('waited')");
  other.join();
  EXPECT_TRUE(w.ok()) << w.error;
  EXPECT_EQ(readName(Database(file), "1"), "waited");

  Connection holder(file);
  Statement lock(holder, "BEGIN IMMEDIATE");
  ASSERT_EQ(lock.step(), Statement::Step::Done);
  const auto refused =
      Database(file, /*busyTimeoutMs=*/20).run("INSERT INTO T (Name) VALUES ('y')");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.code & 0xFF, SQLITE_BUSY) << refused.error;
}

TEST(Database, AStepThatFailsHalfwayReturnsNoRows) {
  TempDir dir;
  const Database db(makeDatabase(dir));
  for (const char* n : {"1", "2", "3"})
    ASSERT_TRUE(db.run("INSERT INTO T (Name) VALUES (?)", {{"", n}}).ok());
  // The second row overflows an integer at run time, after the first was stepped.
  auto r = db.run(
      "SELECT CASE WHEN Id = 2 THEN abs(-9223372036854775807 - 1) ELSE Id END AS v FROM T "
      "ORDER BY Id");
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.rows.empty());
  EXPECT_NE(r.error.find("overflow"), std::string::npos) << r.error;
}

TEST(Database, EveryRunClosesItsConnectionAlsoOnFailure) {
  TempDir dir;
  const std::filesystem::path file = makeDatabase(dir);
  const Database db(file);
  // Warm up SQLite's one-time allocations, then every run must give back all it took: a
  // connection or statement left open keeps its memory.
  ASSERT_TRUE(db.run("INSERT INTO T (Name) VALUES ('w')").ok());
  const sqlite3_int64 before = sqlite3_memory_used();
  ASSERT_TRUE(db.run("SELECT * FROM T").ok());
  EXPECT_EQ(sqlite3_memory_used(), before) << "after a read";
  EXPECT_FALSE(db.run("SELECT * FROM Missing").ok());
  EXPECT_EQ(sqlite3_memory_used(), before) << "after a prepare failure";
  EXPECT_FALSE(db.run("INSERT INTO T (Name) VALUES (:n)", {{":x", "a"}}).ok());
  EXPECT_EQ(sqlite3_memory_used(), before) << "after a bind failure";
  EXPECT_FALSE(Database(dir / "absent.db").run("SELECT 1").ok());
  EXPECT_EQ(sqlite3_memory_used(), before) << "after an open failure";
}

TEST(Database, StatementTextWithoutAStatementIsAnError) {
  TempDir dir;
  const Database db(makeDatabase(dir));
  for (const char* sql : {"", "   ", "-- only a comment"}) {
    auto r = db.run(sql);
    EXPECT_FALSE(r.ok()) << '"' << sql << '"';
    EXPECT_FALSE(r.error.empty());
  }
  auto bad = db.run("SELEC * FROM T");
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.error.find("syntax error"), std::string::npos) << bad.error;
}

TEST(Database, EachHandsEveryRowByPositionAsItIsSteppedAndKeepsNone) {
  TempDir dir;
  const Database db(makeDatabase(dir));
  for (const char* n : {"c", "a", "b"})
    ASSERT_TRUE(db.run("INSERT INTO T (Name, Note) VALUES (?, ?)",
                       {{"", n}, {"", std::string(n) == "a" ? platform::db::Value() : "note"}})
                    .ok());
  std::vector<std::vector<std::string>> seen;
  const auto r = db.each(
      "SELECT Id, Name, Note FROM T WHERE Id > ? ORDER BY Name", {{"", "0"}},
      [&seen](const Statement& s) {
        // Past the last column, and before the first, read as empty.
        seen.push_back({std::string(s.text(0)), std::string(s.text(1)), std::string(s.text(2)),
                        std::string(s.text(3)), std::string(s.text(-1))});
      });
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.rows.empty());
  const std::vector<std::vector<std::string>> expected{
      {"2", "a", "", "", ""}, {"3", "b", "note", "", ""}, {"1", "c", "note", "", ""}};
  EXPECT_EQ(seen, expected);

  // A step that fails halfway: the rows before it were handed over, and the result failed.
  int handed = 0;
  const auto failed = db.each(
      "SELECT CASE WHEN Id = 2 THEN abs(-9223372036854775807 - 1) ELSE Id END AS v FROM T "
      "ORDER BY Id",
      {}, [&handed](const Statement& s) {
        EXPECT_EQ(s.text(0), "1");
        ++handed;
      });
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(handed, 1);
  EXPECT_NE(failed.error.find("overflow"), std::string::npos) << failed.error;
  // A statement that does not prepare hands nothing.
  handed = 0;
  EXPECT_FALSE(
      db.each("SELECT Missing FROM T", {}, [&handed](const Statement&) { ++handed; }).ok());
  EXPECT_EQ(handed, 0);
}
