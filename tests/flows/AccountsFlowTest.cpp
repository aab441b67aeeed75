/*
 * Drives the whole app headlessly through registration, login and logout, and checks the result on
 * the stage, in the model and in the database file itself. The fixture's helpers tap named
 * objects, type text, and then advance the app's clock until the slide has ended, so expectations
 * read a screen at rest. Three tests cover two accounts on one device, a scripted registration,
 * and registration and login by keyboard alone. Direct SQL prepares data and reads what was
 * stored.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/popup/LoginPopup.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "app/screens/StartScreen.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/headless/Script.h"
#include "platform/io/Database.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using platform::Key;
using testing_support::AppHarness;

namespace {

// GoogleTest builds a new fixture for each test, so accounts and files do not carry over. The log
// is cleared before start-up, which keeps the start-up lines among those a test can inspect.
struct AccountsFlow : ::testing::Test {
  AppHarness app{640, 960};

  void SetUp() override {
    platform::log::clear();
    app.startUp();
  }
  // A slide: its delay and duration, and the quality restore after it.
  void settle() { app.advance(300 + 300 + 250); }
  // Opens the app's own database file, so a check sees what was stored and not what the model
  // holds. A failed statement is recorded as a test failure, and the helper still returns.
  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& p = {}) {
    platform::db::Result r =
        platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db").run(statement, p);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  // For statements that yield no rows: a returned row counts as a failure.
  void exec(const std::string& statement, const std::vector<platform::db::Param>& p) {
    EXPECT_TRUE(sql(statement, p).empty()) << statement;
  }
  // An unknown name gives an empty string, so a check that something is absent from the result
  // proves little unless the stored prefix is checked too.
  std::string storedPassword(const std::string& name) {
    platform::db::Rows rows = sql("SELECT UserPass FROM Profile WHERE UserName = ?", {{"", name}});
    return rows.empty() ? std::string() : rows[0]["UserPass"];
  }
  // The name must equal the profile's UserImage value for the two to belong together.
  void writePhoto(const std::string& name) {
    const auto folder = app.docs.path() / ".kelmora" / "images" / "profile";
    std::filesystem::create_directories(folder);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.1, 0.5, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(s, (folder / name).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  // The tap gives the field the focus that the typing relies on. A failed ASSERT leaves this
  // helper but not its caller, so the test runs on with the failure recorded.
  void typeInto(const std::string& field, const std::string& text) {
    ASSERT_TRUE(app.host.tap(field)) << field;
    app.host.type(text);
  }
  // Needs the start screen in view. The password goes in twice because the form has a repeat
  // field.
  void registerAccount(const std::string& name, const std::string& pass) {
    ASSERT_TRUE(app.host.tap("register_button"));
    typeInto("userReg_tf", name);
    typeInto("passReg_tf", pass);
    typeInto("passRepeatReg_tf", pass);
    ASSERT_TRUE(app.host.tap("registerDone"));
    settle();
  }
  // Makes no claim about the outcome, so it serves for refused passwords as well as accepted ones.
  void logIn(const std::string& name, const std::string& pass) {
    ASSERT_TRUE(app.host.tap("login_button"));
    typeInto("user_tf", name);
    typeInto("pass_tf", pass);
    ASSERT_TRUE(app.host.tap("loginDone"));
    settle();
  }
  // Calls the start screen's method directly instead of tapping a button, then expects screen 0,
  // the start screen.
  void logOut() {
    app.main->startScreen->logOut();
    settle();
    ASSERT_EQ(Navigator::activScreen(), 0);
  }
  // The main menu in view, with the user's name in its header.
  void expectMainMenuOf(const std::string& name) {
    EXPECT_EQ(Navigator::activScreen(), 1);
    EXPECT_TRUE(app.main->mainMenu->visible());
    // An x of 0 shows that the slide has come to rest and not merely begun.
    EXPECT_DOUBLE_EQ(app.main->mainMenu->x(), 0);
    EXPECT_FALSE(app.main->loginPopup->visible());
    EXPECT_EQ(app.main->mainMenu->catScreen->name_tf->text(), name);
    EXPECT_EQ(app.main->model->user_obj._userName, name);
    EXPECT_EQ(app.main->userID, app.main->model->user_obj._id);
  }
};

}  // namespace

TEST_F(AccountsFlow, TwoPeopleShareTheDeviceAndEachSeesOnlyTheirOwn) {
  const std::string alicePass = "correct horse 7";
  registerAccount("alice", alicePass);
  expectMainMenuOf("alice");
  const std::string aliceId = app.main->userID;
  ASSERT_FALSE(aliceId.empty());
  EXPECT_TRUE(storedPassword("alice").starts_with("$argon2id$")) << storedPassword("alice");
  EXPECT_EQ(storedPassword("alice").find(alicePass), std::string::npos);

  // Alice keeps an outfit and chooses a profile photo; she sees both after her next login.
  exec(
      "INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES ('Sunday', "
      "'Sunday_0.jpg', '0', ?)",
      {{"", aliceId}});
  // The row is edited behind the running app, which is why the users are loaded again after the
  // logout below.
  exec("UPDATE Profile SET UserImage = 'alice.png' WHERE UserId = ?", {{"", aliceId}});
  writePhoto("alice.png");
  logOut();
  app.main->model->loadUsers();
  settle();

  // A wrong password is refused with the message, and the typed texts stay.
  logIn("alice", "correct horse");
  // The refused text is the real password without its last two characters, so the field can be
  // completed later instead of retyped.
  EXPECT_EQ(Navigator::activScreen(), 0);
  EXPECT_TRUE(app.main->loginPopup->visible());
  EXPECT_TRUE(app.host.dump().find("text=\"User Name or Password is wrong!\"") !=
              std::string::npos);
  // The password's last characters, typed at the end of the field already holding the rest.
  ASSERT_TRUE(app.host.tap("pass_tf"));
  // End makes the result independent of where the tap put the caret: "correct horse" plus " 7"
  // gives "correct horse 7".
  app.host.key(Key::End);
  app.host.type(" 7");
  // No settle() here, unlike in logIn(), because the next line checks the state before the photo
  // has arrived.
  ASSERT_TRUE(app.host.tap("loginDone"));
  EXPECT_EQ(Navigator::activScreen(), 0);  // the header waits for the photo
  app.main->mainMenu->catScreen->photoLoad().waitUntilDecoded();
  // One short step lets the app act on the decoded photo before settle() sees the slide through.
  app.advance(50);
  settle();
  expectMainMenuOf("alice");
  EXPECT_EQ(app.main->userID, aliceId);
  EXPECT_EQ(app.main->mainMenu->catScreen->image_sp->numChildren(), 1);
  EXPECT_NE(app.main->model->user_obj._userImageBitmap, nullptr);
  app.main->model->loadFavorites();
  // ASSERT, since the lines below read the optional's content.
  ASSERT_TRUE(app.main->model->favorites_arr.has_value());
  ASSERT_EQ(app.main->model->favorites_arr->size(), 1u);
  EXPECT_EQ(app.main->model->favorites_arr->at(0).name, "Sunday");
  logOut();

  // Bob registers on the same device and sees nothing of Alice's.
  registerAccount("bob", "hunter2");
  expectMainMenuOf("bob");
  EXPECT_NE(app.main->userID, aliceId);
  EXPECT_EQ(app.main->mainMenu->catScreen->image_sp->numChildren(), 0);
  EXPECT_EQ(app.main->model->user_obj._userImageBitmap, nullptr);
  app.main->model->loadFavorites();
  // With no favorites the optional stays without a value; it does not hold an empty list.
  EXPECT_FALSE(app.main->model->favorites_arr.has_value());
  EXPECT_EQ(sql("SELECT * FROM Profile").size(), 2u);

  // Nothing logged carries a password.
  for (const std::string& line : platform::log::lines()) {
    // The shorter text is a prefix of the full password, so this catches both the refused attempt
    // and the accepted one.
    EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
}

TEST_F(AccountsFlow, ScriptedRegistrationEndsOnTheMainMenu) {
  // The final wait of 1000 ms outlasts the 850 ms that settle() allows for a slide.
  const platform::Script script = platform::Script::parse(
      "tap @register_button\n"
      "tap @userReg_tf\n"
      "type Carol\n"
      "tap @passReg_tf\n"
      "type s3cret\n"
      "tap @passRepeatReg_tf\n"
      "type s3cret\n"
      "tap @registerDone\n"
      "wait 1000\n");
  // Parsing and running fail separately: a malformed script stops here, a step that cannot be
  // carried out is reported by run().
  ASSERT_TRUE(script.ok()) << script.error()->message();
  const auto failure = script.run(app.host);
  ASSERT_FALSE(failure.has_value()) << failure->message();
  expectMainMenuOf("Carol");
  EXPECT_TRUE(storedPassword("Carol").starts_with("$argon2id$"));
  // The start screen's slideshow has ended with the login.
  EXPECT_EQ(app.main->startScreen->slideshow(), nullptr);
}

TEST_F(AccountsFlow, KeyboardOnlyRegistrationAndLogin) {
  ASSERT_TRUE(app.host.tap("register_button"));
  // No field is tapped first: the popup must give its first field the focus on opening. Tab then
  // moves on and Enter submits.
  app.host.type("dora");
  app.host.key(Key::Tab);
  app.host.type("pw");
  app.host.key(Key::Tab);
  app.host.type("pw");
  app.host.key(Key::Enter);
  settle();
  expectMainMenuOf("dora");
  logOut();
  ASSERT_TRUE(app.host.tap("login_button"));
  app.host.type("dora");
  app.host.key(Key::Tab);
  app.host.type("pw");
  app.host.key(Key::Enter);
  settle();
  expectMainMenuOf("dora");
}
