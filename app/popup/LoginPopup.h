#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/apputils/FieldChain.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;
class UIButton;

// The popup of the two local ways in, above every screen: a login form and a registration
// form, each on its panel over a translucent backdrop that blocks touches to what lies
// below. At most one form is visible.
//
// Both forms share two texts: the user-name input of either form sets user_str, the first
// password input of either form sets pass_str, on every edit; the "Repeat Password:" input is
// only read by the registration check. A focused input tints the box behind it and clears
// its form's message line.
//
// Done on the login form:         Model.setLogin(user_str, pass_str); success hides and
//                                 resets the popup and tells the opener (which starts the
//                                 app), failure shows
//                                 "User Name or Password is wrong!" and keeps the texts.
// Done on the registration form:  both checks, in this order; a later message replaces an
//                                 earlier one, and either failure creates nothing:
//                                   the name is taken        "User already exist!"
//                                   the passwords differ     "Password not matching!"
//                                 With neither, Model.registerUser(user_str, pass_str), then
//                                 hide and reset; when the database finds the name taken
//                                 (another program registered it since), "User already
//                                 exist!" and the texts stay. Empty names and passwords are
//                                 accepted.
// Cancel:                         hide and reset.
//
// Keys while a form shows (the popup on top of the stage's stack): Enter does what Done
// does, Escape what Cancel does, Tab moves to the next input of the form (Shift+Tab to the
// previous one).
class LoginPopup : public platform::Container {
 public:
  LoginPopup(platform::Stage& stage, Model& model);
  ~LoginPopup() override;

  // Shows the popup with the login form for "login" and with the registration form for any
  // other value, and puts the focus in the form's first input. `loggedIn` runs after a
  // login that succeeded.
  void showItem(const std::string& type, std::function<void()> loggedIn);
  // Hides the popup and both forms (the focus leaves them); the texts stay.
  void hideItem();

  // The user name and the password typed so far; empty at first and after a reset.
  std::string user_str;
  std::string pass_str;

 private:
  enum class FormKind { Login, Register };
  // What an input's edits do to the shared texts.
  enum class Role { UserName, Password, RepeatPassword };

  struct Input {
    std::shared_ptr<platform::Picture> back;
    std::shared_ptr<platform::TextField> field;
  };
  struct Form {
    FormKind kind = FormKind::Login;
    std::shared_ptr<platform::Container> panel;
    std::vector<Input> inputs;
    std::shared_ptr<platform::TextField> message;
    std::shared_ptr<UIButton> cancel;
    std::shared_ptr<UIButton> done;
  };
  struct Row {
    const char* label;
    const char* inputName;
    Role role;
  };

  void buildForm(Form& form, const char* panelPicture, const char* heading,
                 const std::vector<Row>& rows, const char* buttonPrefix);
  std::shared_ptr<platform::TextField> addText(platform::Container& panel, const std::string& text,
                                               double size, uint32_t color, double x, double y);
  Input addInput(Form& form, const Row& row, double y);
  std::shared_ptr<UIButton> addButton(Form& form, const std::string& label, const std::string& name,
                                      double x, double y);

  void onDone(FormKind kind);
  void loginDone();
  void registerDone();
  void onCancel();
  void reset();
  void showMessage(Form& form, const std::string& text);
  static void clearMessage(Form& form);
  void focusInput(const Input& input);
  // The form that shows, or null.
  Form* shownForm();

  Model& _model;
  // The stage outlives the app; the popup may go after Main's own part is gone.
  platform::Stage& _stage;
  FieldChain _keys;
  PopupLayer _layer;
  std::function<void()> _loggedIn;
  std::shared_ptr<platform::Picture> _back;
  Form _login;
  Form _register;
};

}  // namespace kelmora
