#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/popup/Notice.h"
#include "app/screens/Profile.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using platform::db::Connection;
using platform::db::Database;
using platform::db::Statement;
using testing_support::AppHarness;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class Accounts : public testing::Test {
 protected:
  void SetUp() override {
    app.startUp();
    ASSERT_TRUE(app.main->model->started());
    platform::log::clear();
  }

  Model& model() { return *app.main->model; }
  std::filesystem::path workingDb() const { return app.docs.path() / ".kelmora" / "kelmora.db"; }
  Database db() const { return Database(workingDb()); }

  platform::db::Rows profileRows() const {
    auto r = db().run("SELECT * FROM Profile ORDER BY UserId");
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }

  // An account row written by other means than the app (for duplicates and old rows).
  void insertRow(const std::string& name, const std::string& pass) {
    auto r = db().run("INSERT INTO Profile (UserName, UserPass) VALUES (?, ?)",
                      {{"", name}, {"", pass}});
    ASSERT_TRUE(r.ok()) << r.error;
  }

  // The log lines that report a database failure.
  static size_t databaseLines() {
    size_t n = 0;
    for (const std::string& l : platform::log::lines())
      if (l.find("database") != std::string::npos) ++n;
    return n;
  }

  // True when no log line holds `secret`.
  static bool logIsFreeOf(const std::string& secret) {
    for (const std::string& l : platform::log::lines())
      if (l.find(secret) != std::string::npos) return false;
    return true;
  }

  AppHarness app{640, 960};
};

}  // namespace

TEST_F(Accounts, NoAccountsMeansNoLoginAndNoName) {
  EXPECT_FALSE(model().accounts().users_arr.has_value()) << "an empty table reads as nothing";
  EXPECT_FALSE(model().setLogin("", ""));
  EXPECT_FALSE(model().setLogin("anyone", "pw"));
  EXPECT_FALSE(model().testUserExist(""));
  EXPECT_TRUE(app.main->userID.empty());
  EXPECT_EQ(Navigator::activScreen(), 0) << "the start screen is shown after the user list";
}

// Names and passwords of any length and script are stored and compared byte for byte.
TEST_F(Accounts, AnyTextRegistersAndLogsInExactly) {
  struct Case {
    std::string name, pass, nearMiss;  // nearMiss: another name that must not log in
  };
  const std::vector<Case> cases = {
      {"Anna", "secret", "anna"},
      {"", "", " "},  // empty name and empty password are accepted
      {"\xF0\x9F\x91\x97 Zo\xC3\xAB", "\xF0\x9F\x94\x91\xF0\x9F\x94\x91", "\xF0\x9F\x91\x97 Zoe"},
      {"\xD7\xA9\xD7\xA8\xD7\x94", "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9", "\xD7\xA9\xD7\xA8"},
      {"tab\tname\x01", "bell\x07pass\x1F", "tab name\x01"},
      // The longest name the fields take (a longer stored one: the next test).
      {std::string(100, 'n'), std::string(20000, 'p'), std::string(99, 'n')},
      {"Rob ", "x'); DELETE FROM Profile; --", "Rob"},
  };
  for (const Case& c : cases) {
    const auto label = c.name.substr(0, 16);
    ASSERT_FALSE(model().testUserExist(c.name)) << label;
    model().registerUser(c.name, c.pass);
    EXPECT_TRUE(model().testUserExist(c.name)) << label;
    EXPECT_FALSE(model().testUserExist(c.nearMiss)) << label;
    EXPECT_EQ(model().user_obj._userName, c.name) << label;
    const std::string id = app.main->userID;
    EXPECT_FALSE(id.empty()) << label;
    EXPECT_EQ(model().user_obj._id, id) << label;

    app.main->userID = "none";
    EXPECT_FALSE(model().setLogin(c.nearMiss, c.pass)) << label;
    EXPECT_FALSE(model().setLogin(c.name, c.pass + "x")) << label;
    EXPECT_EQ(app.main->userID, "none") << "a failed login changes nothing: " << label;
    EXPECT_TRUE(model().setLogin(c.name, c.pass)) << label;
    EXPECT_EQ(app.main->userID, id) << label;
  }
  // Every account is its own row, and none was lost to the hostile password.
  EXPECT_EQ(profileRows().size(), cases.size());
}

// A name longer than the fields take, stored by other means (an older release took any
// length), is read cut to 100 characters, between two characters, and logs in by what the
// name field can hold; the other texts of the row are cut to their fields' lengths too.
TEST_F(Accounts, AStoredOverLongNameIsReadCutAndLogsInByWhatTheFieldTakes) {
  ASSERT_TRUE(model().registerUser("seed", "pw"));
  const std::string hash = profileRows()[0].at("UserPass");
  // 99 letters, then a two-byte letter across the limit and many more.
  const std::string longName = std::string(99, 'n') + "\xC3\xA9\xC3\xA9" + std::string(5000, 'n');
  auto r = db().run(
      "INSERT INTO Profile (UserName, UserPass, UserEmail, UserLocation) VALUES "
      "(?, ?, ?, ?)",
      {{"", longName}, {"", hash}, {"", std::string(100000, 'e')}, {"", std::string(300, 'l')}});
  ASSERT_TRUE(r.ok()) << r.error;
  model().loadUsers();
  const std::string cut = std::string(99, 'n') + "\xC3\xA9";
  EXPECT_TRUE(model().testUserExist(cut));
  EXPECT_FALSE(model().testUserExist(longName));
  ASSERT_TRUE(model().setLogin(cut, "pw"));
  EXPECT_EQ(model().user_obj._userName, cut);
  EXPECT_EQ(model().user_obj._email, std::string(254, 'e'));
  EXPECT_EQ(model().user_obj._location, std::string(100, 'l'));
}

TEST_F(Accounts, LetterCaseMattersInTheName) {
  model().registerUser("Mira", "pw");
  EXPECT_FALSE(model().testUserExist("mira"));
  EXPECT_FALSE(model().setLogin("mira", "pw"));
  EXPECT_FALSE(model().setLogin("MIRA", "pw"));
  EXPECT_TRUE(model().setLogin("Mira", "pw"));
}

TEST_F(Accounts, PasswordIsStoredOnlyAsASaltedArgon2idStringAndNeverLogged) {
  const std::string password = "Correct-Horse-7731";
  model().registerUser("first", password);
  model().registerUser("second", password);
  const auto rows = profileRows();
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    const std::string& stored = row.at("UserPass");
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_TRUE(logIsFreeOf(stored));
  }
  // A salt of its own for each account: the same password gives two different strings.
  EXPECT_NE(rows[0].at("UserPass"), rows[1].at("UserPass"));

  // Failed and successful logins, and a failed registration, log no secret either.
  EXPECT_FALSE(model().setLogin("first", password + "!"));
  EXPECT_TRUE(model().setLogin("second", password));
  {
    Connection other(workingDb());
    Statement lock(other, "BEGIN EXCLUSIVE");
    ASSERT_EQ(lock.step(), Statement::Step::Done);
    model().registerUser("third", password);
  }
  EXPECT_FALSE(platform::log::lines().empty()) << "the failed insert is logged";
  EXPECT_TRUE(logIsFreeOf(password));
  for (const auto& row : rows) EXPECT_TRUE(logIsFreeOf(row.at("UserPass")));
  // Nor does the database file hold the password anywhere.
  EXPECT_EQ(readFile(workingDb()).find(password), std::string::npos);
}

TEST_F(Accounts, NewAccountRowAndUserRecord) {
  model().registerUser("Lena", "pw");
  const auto rows = profileRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("UserName"), "Lena");
  EXPECT_EQ(rows[0].at("UserImage"), "");
  EXPECT_EQ(rows[0].at("UserEmail"), "");
  EXPECT_EQ(rows[0].at("UserGender"), "");
  auto nullLocation = db().run("SELECT COUNT(*) AS n FROM Profile WHERE UserLocation IS NULL");
  EXPECT_EQ(nullLocation.rows.at(0).at("n"), "1") << "a new account has no location";

  const UserRecord& u = model().user_obj;
  EXPECT_EQ(u._id, rows[0].at("UserId"));
  EXPECT_EQ(app.main->userID, u._id);
  EXPECT_EQ(app.main->userID, u._id);
  EXPECT_EQ(u._userImage, "");
  EXPECT_EQ(u._location, "");
  EXPECT_EQ(u._userImageBitmap, nullptr);
  ASSERT_TRUE(model().accounts().users_arr.has_value());
  EXPECT_EQ(model().accounts().users_arr->size(), 1u);
}

// The database itself refuses a second account of a name, also when the caller skipped its
// check (another program registered the name in between): nothing is made or told, the
// answer says the name is taken, and the first account still logs in. (Two rows of one name
// left by an older release: MigrationsTest.)
TEST_F(Accounts, ASecondRegistrationOfANameIsRefusedByTheDatabase) {
  ASSERT_TRUE(model().registerUser("twin", "one"));
  const std::string firstId = app.main->userID;
  EXPECT_FALSE(model().registerUser("twin", "two"));  // the popup's check skipped
  EXPECT_EQ(app.main->userID, firstId);
  EXPECT_EQ(profileRows().size(), 1u);
  EXPECT_EQ(app.main->notice->text(), "");
  EXPECT_FALSE(model().setLogin("twin", "two"));
  EXPECT_TRUE(model().setLogin("twin", "one"));
  // Names are compared exactly, case included, as the login does.
  EXPECT_TRUE(model().registerUser("Twin", "two"));
  EXPECT_EQ(profileRows().size(), 2u);
}

TEST_F(Accounts, AStoredValueThatIsNoHashLogsNobodyIn) {
  insertRow("legacy", "plaintext");
  insertRow("blank", "");
  insertRow("huge", std::string(500, '$'));
  model().loadUsers();
  for (const auto& [name, pass] : std::vector<std::pair<std::string, std::string>>{
           {"legacy", "plaintext"}, {"blank", ""}, {"huge", std::string(500, '$')}}) {
    EXPECT_TRUE(model().testUserExist(name));
    EXPECT_FALSE(model().setLogin(name, pass)) << name;
  }
}

TEST_F(Accounts, UpdateUserWritesOnlyTheOwnRow) {
  model().registerUser("other", "pw");
  const auto before = profileRows();
  model().registerUser("me", "pw");
  const std::string myPass = profileRows()[1].at("UserPass");
  UserRecord& u = model().user_obj;
  u._userName = "Me \xF0\x9F\x98\x80";
  u._gender = "f";
  u._location = "Tallinn";
  u._email = "me@example.org";
  model().updateUser();  // no photo chosen
  const auto rows = profileRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], before[0]) << "the other account is untouched";
  EXPECT_EQ(rows[1].at("UserName"), "Me \xF0\x9F\x98\x80");
  EXPECT_EQ(rows[1].at("UserGender"), "f");
  EXPECT_EQ(rows[1].at("UserLocation"), "Tallinn");
  EXPECT_EQ(rows[1].at("UserEmail"), "me@example.org");
  EXPECT_EQ(rows[1].at("UserImage"), "") << "no photo chosen, none named";
  EXPECT_EQ(rows[1].at("UserPass"), myPass);
  // The renamed user logs in under the new name with the old password, no longer the old.
  EXPECT_TRUE(model().setLogin("Me \xF0\x9F\x98\x80", "pw"));
  EXPECT_FALSE(model().testUserExist("me"));
  EXPECT_FALSE(model().setLogin("me", "pw"));

  // A new photo is named after the user's id, and choosing again keeps that name.
  const auto photo = platform::PixelBuffer::create(8, 8);
  model().updateUser(photo, *app.main->profile);
  const std::string expected = app.main->userID + ".jpg";
  EXPECT_EQ(u._userImage, expected);
  // The row names the photo once its file is whole.
  EXPECT_EQ(profileRows()[1].at("UserImage"), "");
  app.advance(1000);
  EXPECT_EQ(profileRows()[1].at("UserImage"), expected);
  model().updateUser(photo, *app.main->profile);
  EXPECT_EQ(profileRows()[1].at("UserImage"), expected);
  EXPECT_EQ(profileRows()[0], before[0]);
}

// A Facebook login gets a local row of its own, never a local account's: the Facebook id
// "1" is not local user 1. The row has no name and no password (no local login reaches it,
// it takes no name), and the next login of that Facebook id finds the same row.
TEST_F(Accounts, AFacebookUserHasALocalRowOfItsOwnAndChangesNoOther) {
  model().registerUser("local", "pw");
  const auto before = profileRows();
  Main& main = *app.main;
  main.facebookLogin_bool = true;
  // An id that is also a local row's id: that row must still stay as it is.
  const std::string facebookId = before[0].at("UserId");
  main.userID = facebookId;
  main.myProfile = {facebookId, "Face Book", "male", "Riga", "fb@example.org"};
  ASSERT_TRUE(model().firstLoadUser());
  const UserRecord& u = model().user_obj;
  const auto rows = profileRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], before[0]);
  EXPECT_EQ(rows[1].at("FacebookId"), facebookId);
  EXPECT_EQ(rows[1].at("UserName"), "");
  EXPECT_EQ(rows[1].at("UserPass"), "");
  EXPECT_EQ(main.userID, rows[1].at("UserId"));
  EXPECT_NE(main.userID, facebookId);
  EXPECT_EQ(u._id, main.userID);
  EXPECT_EQ(u._userName, "Face Book");
  EXPECT_EQ(u._gender, "male");
  EXPECT_EQ(u._location, "Riga");
  EXPECT_EQ(u._email, "fb@example.org");
  EXPECT_EQ(u._userImage, "https://graph.facebook.com/" + facebookId + "/picture?type=large");
  EXPECT_EQ(u._userImageBitmap, nullptr);

  model().user_obj._userName = "Changed";
  model().updateUser();
  EXPECT_EQ(profileRows(), rows);
  // The Facebook row is no local account.
  model().loadUsers();
  ASSERT_TRUE(model().accounts().users_arr.has_value());
  EXPECT_EQ(model().accounts().users_arr->size(), 1u);

  // The same Facebook id again: the same row.
  main.userID = facebookId;
  ASSERT_TRUE(model().firstLoadUser());
  EXPECT_EQ(main.userID, rows[1].at("UserId"));
  EXPECT_EQ(profileRows().size(), 2u);
  main.facebookLogin_bool = false;
}

// A broken working database: each operation logs one line and the app keeps going; once the
// file is sound again the next operation works.
TEST_F(Accounts, BrokenDatabaseLogsOneLineAndRecovers) {
  model().registerUser("keeper", "pw");
  const std::string keeperId = app.main->userID;
  const std::string sound = readFile(workingDb());
  platform::log::clear();

  writeFile(workingDb(), std::string(4096, 'x'));
  model().registerUser("newbie", "pw");
  EXPECT_EQ(databaseLines(), 1u);
  EXPECT_EQ(app.main->userID, keeperId) << "a failed registration logs nobody in";
  EXPECT_EQ(model().user_obj._userName, "keeper");

  platform::log::clear();
  model().loadUsers();  // the start screen still comes
  EXPECT_EQ(databaseLines(), 1u);
  EXPECT_EQ(Navigator::activScreen(), 0);

  writeFile(workingDb(), sound);
  platform::log::clear();
  // The accounts are read again for the next login, as the last read failed.
  EXPECT_TRUE(model().setLogin("keeper", "pw"));
  EXPECT_FALSE(model().testUserExist("newbie"));
  model().registerUser("newbie", "pw");
  EXPECT_TRUE(model().testUserExist("newbie"));
  EXPECT_EQ(databaseLines(), 0u);

  std::filesystem::remove(workingDb());
  platform::log::clear();
  model().updateUser();
  EXPECT_EQ(databaseLines(), 1u);
  EXPECT_FALSE(std::filesystem::exists(workingDb())) << "a failing open creates no file";
}

TEST(AccountsStartUp, AnUnreadableDatabaseAtStartStillShowsTheStartScreen) {
  AppHarness app(640, 960);
  const auto working = app.docs.path() / ".kelmora" / "kelmora.db";
  std::filesystem::create_directories(working.parent_path());
  writeFile(working,
            "not a database at all, and long enough to be read as one" + std::string(4096, '.'));
  platform::log::clear();
  app.startUp();
  EXPECT_TRUE(app.main->model->started());
  EXPECT_EQ(Navigator::activScreen(), 0);
  std::vector<std::string> failures;
  for (const std::string& l : platform::log::lines())
    if (l.find("database") != std::string::npos) failures.push_back(l);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("loadUsers"), std::string::npos) << failures[0];

  // The template put in place: the next login attempt reads the accounts again.
  std::filesystem::copy_file(AppHarness::buildInstallDir() / "assets" / "assets.db", working,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(app.main->model->setLogin("nobody", "pw"));
  app.main->model->registerUser("somebody", "pw");
  EXPECT_TRUE(app.main->model->setLogin("somebody", "pw"));
}
