/*
 * Drives the login and registration popup of a started app with simulated taps, typing and keys,
 * then checks what a user would see and what the app has stored. The fixture finds display objects
 * by name below the popup and counts accounts in the database file, apart from the model's copy in
 * memory. Where a test needs a taken name, it seeds an account before opening a form. Tests that
 * open the popup with show() can count logins through its callback; one test goes through the
 * start screen's own buttons instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/mobile/ui/UIButton.h"
#include "app/popup/LoginPopup.h"
#include "app/screens/StartScreen.h"
#include "platform/display/Stage.h"
#include "platform/io/Database.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using platform::Key;
using testing_support::AppHarness;
using testing_support::findIn;

namespace {

// The tests compare these with the shown message character by character, so a rewording in the
// popup has to be repeated here.
constexpr const char* kWrongLogin = "User Name or Password is wrong!";
constexpr const char* kUserExists = "User already exist!";
constexpr const char* kPasswordsDiffer = "Password not matching!";

struct LoginPopupTest : ::testing::Test {
  AppHarness app{640, 960};

  // The helpers below reach the popup and the model through app.main, so the app is started before
  // any test body runs.
  void SetUp() override { app.startUp(); }

  LoginPopup& popup() { return *app.main->loginPopup; }
  // Opens the popup as an opener that counts the logins it is told of.
  int loggedIn = 0;
  void show(const std::string& type) {
    // The callback captures the fixture, so loggedIn counts only logins reported to an opener that
    // came through show().
    popup().showItem(type, [this] { ++loggedIn; });
  }
  platform::DisplayObject& obj(const std::string& name) {
    platform::DisplayObject* o = findIn(popup(), name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  platform::TextField& field(const std::string& name) {
    // A cast to a reference throws if the named object is not a text field, so the test fails
    // instead of reading another type.
    return dynamic_cast<platform::TextField&>(obj(name));
  }
  platform::TextField& message(const std::string& form) { return field(form + "Message"); }
  void typeInto(const std::string& name, const std::string& text) {
    // The tap gives the input the focus that type() needs. A failed tap leaves this helper before
    // typing, so the text cannot land in whichever input had the focus before.
    ASSERT_TRUE(app.host.tap(name)) << name;
    app.host.type(text);
  }
  bool tinted(const std::string& input) {
    // The box behind an input carries the input's name plus "_back"; for "user_tf" that is
    // "user_tf_back".
    return obj(input + "_back").colorTransform() == platform::ColorTransform{0.5, 0.8, 1, 1};
  }
  // This is stricter than "not tinted": a colour left halfway between the two states would satisfy
  // neither helper.
  bool plain(const std::string& input) {
    return obj(input + "_back").colorTransform().isIdentity();
  }

  std::filesystem::path db() const { return app.docs.path() / ".kelmora" / "kelmora.db"; }
  // Opens the file anew and counts its rows, so an account that exists only in the model's memory
  // is not counted.
  size_t accounts() const {
    platform::db::Result r = platform::db::Database(db()).run("SELECT * FROM Profile");
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows.size();
  }
  // An account whose stored password no text matches: its name is taken, and no login with
  // it succeeds.
  void seedAccount(const std::string& name) {
    platform::db::Result r = platform::db::Database(db()).run(
        "INSERT INTO Profile (UserName, UserPass) VALUES (?, 'no hash')", {{"", name}});
    ASSERT_TRUE(r.ok()) << r.error;
    // The row was written behind the model's back. Loading the users makes the name known to the
    // popup's check, and the clock is moved on before the test continues.
    app.main->model->loadUsers();
    app.advance(900);
  }
};

}  // namespace

TEST_F(LoginPopupTest, ShowsOneFormAtATimeOverABackdropThatBlocksTouches) {
  EXPECT_FALSE(popup().visible());
  show("login");
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(obj("loginForm").visible());
  EXPECT_FALSE(obj("registerForm").visible());
  ASSERT_TRUE(app.host.tap("loginCancel"));
  EXPECT_FALSE(popup().visible());
  show("login");
  EXPECT_TRUE(obj("loginForm").visible());
  EXPECT_FALSE(obj("registerForm").visible());
  for (const char* type : {"register", "anything"}) {
    // The forms are switched here without hiding the popup in between, and a type other than
    // "login" is expected to give the registration form.
    show(type);
    EXPECT_FALSE(obj("loginForm").visible()) << type;
    EXPECT_TRUE(obj("registerForm").visible()) << type;
  }
  // The backdrop covers the view: the start screen's buttons below take no touch.
  auto& stage = app.host.stage();
  // In the 640 by 960 view, the first two points lie 5 pixels in from opposite corners; the third
  // lies where a start screen button would otherwise be hit.
  for (auto [x, y] : {std::pair{5.0, 5.0}, std::pair{635.0, 955.0}, std::pair{170.0, 880.0}})
    EXPECT_EQ(stage.objectUnderPoint(x, y), &obj("loginBack")) << x << "," << y;
  popup().hideItem();
  EXPECT_FALSE(popup().visible());
  EXPECT_FALSE(obj("loginForm").visible());
  EXPECT_FALSE(obj("registerForm").visible());
  EXPECT_EQ(stage.focus(), nullptr);
}

TEST_F(LoginPopupTest, TextsFacesAndSizesFollowTheScreenFactor) {
  struct Case {
    int w, h;
    double heading, input, label, button;
  };
  // The second row is the first scaled by the widths, 1080 / 640 = 1.6875, with the fraction
  // dropped: 31 gives 52.3, so 52, and 38 gives 64.1, so 64. The heights would give a factor of 2
  // and other sizes.
  for (const Case c : {Case{640, 960, 31, 35, 28, 38}, Case{1080, 1920, 52, 59, 47, 64}}) {
    SCOPED_TRACE(c.w);
    // The fixture's app has a fixed view size, so each case starts an app of its own.
    AppHarness other(c.w, c.h);
    other.startUp();
    const LoginPopup& p = *other.main->loginPopup;
    auto tf = [&](const std::string& name) -> const platform::TextField& {
      return dynamic_cast<const platform::TextField&>(*findIn(p, name));
    };
    EXPECT_EQ(tf("loginHeading").text(), "Enter login information:");
    EXPECT_EQ(tf("registerHeading").text(), "Enter registration information:");
    EXPECT_EQ(tf("passRepeatReg_tf_label").text(), "Repeat Password:");
    for (const char* name : {"loginHeading", "registerHeading", "loginMessage", "registerMessage"})
      EXPECT_EQ(tf(name).defaultTextFormat().size, c.heading) << name;
    for (const char* name :
         {"user_tf", "pass_tf", "userReg_tf", "passReg_tf", "passRepeatReg_tf"}) {
      EXPECT_EQ(tf(name).defaultTextFormat().size, c.input) << name;
      EXPECT_EQ(tf(name).defaultTextFormat().font, platform::kFontRegular) << name;
      EXPECT_EQ(tf(name).type(), platform::TextFieldType::Input) << name;
      EXPECT_FALSE(tf(name).multiline()) << name;
      // Only names that begin with "user" are shown in clear: find gives 0 for "userReg_tf", so no
      // mask is expected, and npos for "pass_tf", so one is.
      EXPECT_EQ(tf(name).displayAsPassword(), std::string(name).find("user") != 0) << name;
      EXPECT_EQ(tf(std::string(name) + "_label").defaultTextFormat().size, c.label) << name;
      EXPECT_EQ(tf(std::string(name) + "_label").defaultTextFormat().font, platform::kFontRegular);
    }
    for (const char* name : {"loginDone", "loginCancel", "registerDone", "registerCancel"}) {
      const auto& b = dynamic_cast<const UIButton&>(*findIn(p, name));
      EXPECT_EQ(b.fontSize(), c.button) << name;
      EXPECT_EQ(b.font(), platform::kFontRegular) << name;
    }
    // The forms are centred on the view.
    for (const char* name : {"loginForm", "registerForm"}) {
      // The bounds are taken in the popup's coordinates; at 640 by 960 the middle must fall within
      // a pixel of 320, 480.
      const platform::Rect r = findIn(p, name)->getBounds(&p);
      EXPECT_NEAR(r.x + r.width / 2, c.w / 2.0, 1) << name;
      EXPECT_NEAR(r.y + r.height / 2, c.h / 2.0, 1) << name;
    }
  }
}

TEST_F(LoginPopupTest, EditsFillTheSharedTextsAndPasswordsShowMasked) {
  show("login");
  typeInto("user_tf", "zoe");
  typeInto("pass_tf", "pw1");
  EXPECT_EQ(popup().user_str, "zoe");
  EXPECT_EQ(popup().pass_str, "pw1");
  EXPECT_EQ(field("pass_tf").text(), "pw1");
  // text() keeps the real password for the login, while displayText() is what gets drawn and must
  // not contain it.
  EXPECT_EQ(field("pass_tf").displayText().find("pw1"), std::string::npos);
  // The password input still has the focus from the typing above, so Backspace shortens "pw1" to
  // "pw" in the shared text too.
  app.host.key(Key::Backspace);
  EXPECT_EQ(popup().pass_str, "pw");

  // The registration form writes the same texts; the repeated password is only read.
  ASSERT_TRUE(app.host.tap("loginCancel"));
  show("register");
  typeInto("userReg_tf", "Zoë 🧥");
  typeInto("passReg_tf", "first");
  typeInto("passRepeatReg_tf", "second");
  EXPECT_EQ(popup().user_str, "Zoë 🧥");
  // "second" was typed last, so this would fail if the repeat input also wrote the shared
  // password.
  EXPECT_EQ(popup().pass_str, "first");
  EXPECT_EQ(field("passRepeatReg_tf").displayText().find("second"), std::string::npos);
}

TEST_F(LoginPopupTest, FocusTintsTheBoxBehindTheInput) {
  show("login");
  // The form opens with the focus in its first input.
  EXPECT_EQ(app.host.stage().focus(), &obj("user_tf"));
  EXPECT_TRUE(tinted("user_tf"));
  EXPECT_TRUE(plain("pass_tf"));
  ASSERT_TRUE(app.host.tap("pass_tf"));
  EXPECT_TRUE(plain("user_tf"));
  EXPECT_TRUE(tinted("pass_tf"));
  app.host.tap(5, 5);  // the backdrop: no input has the focus
  EXPECT_EQ(app.host.stage().focus(), nullptr);
  EXPECT_TRUE(plain("user_tf"));
  EXPECT_TRUE(plain("pass_tf"));
  // Hiding takes the focus out of the popup, so that typing reaches no hidden input.
  ASSERT_TRUE(app.host.tap("pass_tf"));
  popup().hideItem();
  EXPECT_EQ(app.host.stage().focus(), nullptr);
  EXPECT_TRUE(plain("pass_tf"));
  app.host.type("lost");
  EXPECT_EQ(field("pass_tf").text(), "");
}

TEST_F(LoginPopupTest, FailedLoginKeepsTheTextsUntilAnInputIsFocused) {
  seedAccount("ann");
  show("login");
  typeInto("user_tf", "ann");
  typeInto("pass_tf", "pw");
  ASSERT_TRUE(app.host.tap("loginDone"));
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(message("login").visible());
  EXPECT_EQ(message("login").text(), kWrongLogin);
  EXPECT_EQ(field("user_tf").text(), "ann");
  EXPECT_EQ(field("pass_tf").text(), "pw");
  EXPECT_EQ(popup().user_str, "ann");
  EXPECT_EQ(popup().pass_str, "pw");
  // Screen 0 is where the app stands before a login; a successful one moves it to screen 1.
  EXPECT_EQ(Navigator::activScreen(), 0);
  EXPECT_EQ(app.main->userID, "");
  EXPECT_EQ(loggedIn, 0);

  for (const char* input : {"user_tf", "pass_tf"}) {
    // Done brings back the message that the previous round cleared. The backdrop tap then drops
    // the focus, which must leave the message showing, so that the next tap on the input is a
    // fresh focus and the one thing that can clear it.
    ASSERT_TRUE(app.host.tap("loginDone"));
    app.host.tap(5, 5);
    ASSERT_TRUE(message("login").visible());
    ASSERT_TRUE(app.host.tap(input));
    EXPECT_FALSE(message("login").visible()) << input;
    EXPECT_EQ(message("login").text(), "") << input;
  }
}

TEST_F(LoginPopupTest, RegistrationChecksRunInOrderAndRefuseToCreate) {
  seedAccount("ann");
  struct Case {
    const char* name;
    const char* pass;
    const char* repeat;
    const char* message;
  };
  // "ann" is the seeded name and "bob" is free, so the rows cover both checks failing, each
  // failing alone, and an empty password that still has to match its repeat.
  const Case cases[] = {
      {"ann", "a", "b", kPasswordsDiffer},  // both fail: the later message shows
      {"ann", "a", "a", kUserExists},
      {"bob", "a", "b", kPasswordsDiffer},
      {"Bob", "", "x", kPasswordsDiffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.pass + "/" + c.repeat);
    show("register");
    typeInto("userReg_tf", c.name);
    typeInto("passReg_tf", c.pass);
    typeInto("passRepeatReg_tf", c.repeat);
    ASSERT_TRUE(app.host.tap("registerDone"));
    EXPECT_TRUE(popup().visible());
    EXPECT_TRUE(message("register").visible());
    EXPECT_EQ(message("register").text(), c.message);
    // The one account is the seeded one; a refused registration adds no row.
    EXPECT_EQ(accounts(), 1u);
    EXPECT_EQ(Navigator::activScreen(), 0);

    // Cancel resets: reopening shows empty inputs and no message.
    ASSERT_TRUE(app.host.tap("registerCancel"));
    EXPECT_FALSE(popup().visible());
    show("register");
    for (const char* input : {"userReg_tf", "passReg_tf", "passRepeatReg_tf"})
      EXPECT_EQ(field(input).text(), "") << input;
    EXPECT_FALSE(message("register").visible());
    EXPECT_EQ(message("register").text(), "");
    EXPECT_EQ(popup().user_str, "");
    EXPECT_EQ(popup().pass_str, "");
    popup().hideItem();
  }
}

// Another program registers "bob" after this one read the accounts: the popup's own check
// passes, the database's refuses, and the form says the name is taken as that check would,
// keeping what was typed; there is still one "bob".
TEST_F(LoginPopupTest, ANameTakenElsewhereSinceTheAccountsWereReadIsRefusedByTheForm) {
  // The accounts are read before "bob" is inserted. In the other order the model would know the
  // name, and the popup's own check would refuse it before the database was asked.
  app.main->model->loadUsers();
  app.advance(900);
  platform::db::Result r = platform::db::Database(db()).run(
      "INSERT INTO Profile (UserName, UserPass) VALUES ('bob', 'no hash')");
  ASSERT_TRUE(r.ok()) << r.error;
  show("register");
  typeInto("userReg_tf", "bob");
  typeInto("passReg_tf", "pw");
  typeInto("passRepeatReg_tf", "pw");
  // Guards the setup: if the model already knew "bob", the refusal below would not show that the
  // database's answer reaches the form.
  ASSERT_FALSE(app.main->model->testUserExist("bob")) << "the accounts in memory are older";
  ASSERT_TRUE(app.host.tap("registerDone"));
  EXPECT_TRUE(popup().visible());
  EXPECT_TRUE(message("register").visible());
  EXPECT_EQ(message("register").text(), kUserExists);
  EXPECT_EQ(field("userReg_tf").text(), "bob");
  EXPECT_EQ(accounts(), 1u);
  EXPECT_EQ(loggedIn, 0);
  EXPECT_EQ(Navigator::activScreen(), 0);
}

// Nothing is typed in either form. Logging out and in again shows that the empty name and password
// match what registration stored, not merely that registering was let through.
TEST_F(LoginPopupTest, EmptyNameAndPasswordRegisterAndLogIn) {
  ASSERT_TRUE(app.host.tap("register_button"));
  ASSERT_TRUE(app.host.tap("registerDone"));
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(accounts(), 1u);
  EXPECT_EQ(app.main->model->user_obj._userName, "");
  EXPECT_EQ(Navigator::activScreen(), 1);
  app.advance(900);

  app.main->startScreen->logOut();
  app.advance(900);
  ASSERT_TRUE(app.host.tap("login_button"));
  ASSERT_TRUE(app.host.tap("loginDone"));
  EXPECT_FALSE(popup().visible());
  EXPECT_FALSE(message("login").visible());
  EXPECT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(app.main->userID, app.main->model->user_obj._id);
  // Without this, the comparison above would also hold if both ids were empty.
  EXPECT_FALSE(app.main->userID.empty());
}

TEST_F(LoginPopupTest, EnterTabAndEscapeWorkAsOnADesktop) {
  seedAccount("ann");
  show("login");
  // No tap is needed, because the form opens with the focus in its name input.
  app.host.type("ann");
  app.host.key(Key::Tab);
  EXPECT_EQ(app.host.stage().focus(), &obj("pass_tf"));
  app.host.type("pw");
  app.host.key(Key::Tab);  // round to the first input
  EXPECT_EQ(app.host.stage().focus(), &obj("user_tf"));
  // Going backwards from the first input wraps to the last one.
  app.host.key(Key::Tab, {.shift = true});
  EXPECT_EQ(app.host.stage().focus(), &obj("pass_tf"));
  EXPECT_EQ(field("user_tf").text(), "ann");
  EXPECT_EQ(field("pass_tf").text(), "pw");

  app.host.key(Key::Enter);  // Done
  EXPECT_EQ(message("login").text(), kWrongLogin);
  app.host.key(Key::Escape);  // Cancel
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(popup().user_str, "");

  // The registration form: Tab goes through its three inputs; the keys also work while no
  // input has the focus.
  show("register");
  app.host.key(Key::Tab);
  app.host.key(Key::Tab);
  EXPECT_EQ(app.host.stage().focus(), &obj("passRepeatReg_tf"));
  // Only the repeat input is filled, so Enter compares an empty password with "x" and must report
  // the difference.
  app.host.type("x");
  app.host.tap(5, 5);
  ASSERT_EQ(app.host.stage().focus(), nullptr);
  app.host.key(Key::Enter);
  EXPECT_EQ(message("register").text(), kPasswordsDiffer);
  // With no input focused, Tab starts at the first input of the form.
  app.host.key(Key::Tab);
  EXPECT_EQ(app.host.stage().focus(), &obj("userReg_tf"));
  app.host.tap(5, 5);
  app.host.key(Key::Escape);
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(field("passRepeatReg_tf").text(), "");

  // While the popup is hidden the keys do nothing here.
  app.host.key(Key::Enter);
  EXPECT_FALSE(popup().visible());
  // Empty inputs can register, so an Enter that still reached the hidden form would raise this
  // count to 2.
  EXPECT_EQ(accounts(), 1u);
}
