/*
 * Holds a login form and a registration form as two panels of one popup and shows one of them at a
 * time. showItem() picks the panel, gives its fields to the key handler and focuses the first; a
 * tap on Done or the submit key then goes through onDone() to loginDone() or registerDone(), which
 * ask the model. The typed name and password are kept in user_str and pass_str, which both forms
 * share and the fields' change events fill. A refusal leaves the form open with a message, while
 * success or cancel hides the popup and then resets both forms.
 */
#include "app/popup/LoginPopup.h"

#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/FieldName.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/TextBounds.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {

using platform::marked;

// Kept untranslated here; tr() is applied when the message is shown.
constexpr const char* kWrongLogin = marked("User Name or Password is wrong!");
constexpr const char* kUserExists = marked("User already exist!");
constexpr const char* kPasswordsDiffer = marked("Password not matching!");

constexpr uint32_t kMessageColor = art::colour::kError;
// A focused input's box, tinted blue by its colour multipliers.
const platform::ColorTransform kFocusTint{0.5, 0.8, 1, 1};

// Text sizes, in reference pixels.
constexpr double kHeadingSize = 31;  // headings and messages
constexpr double kInputSize = 35;
constexpr double kLabelSize = 28;
constexpr double kButtonSize = 38;

// The forms' layout on their panels, in reference pixels. Inputs and their labels come in
// rows, one every kRowPitch; under the last row lie the message line and the two buttons.
constexpr double kSide = 30;  // left edge of labels, inputs and the Cancel button
constexpr double kHeadingY = 26;
constexpr double kFirstRowY = 96;
// Before scaling, labels start at 96, 220 and 344, and their inputs 38 lower, at 134, 258 and 382.
constexpr double kRowPitch = 124;
constexpr double kLabelIndent = 6;  // labels sit a little in from their input's edge
constexpr double kInputBelowLabel = 38;
constexpr double kInputPadding = 18;  // text inside its box
constexpr double kMessageGap = 10;    // between the last input and the message line
// Measured from the panel's bottom edge to the bottom edge of the buttons.
constexpr double kButtonsFromBottom = 32;

}  // namespace

LoginPopup::LoginPopup(platform::Stage& stage, Model& model)
    : _model(model),
      _stage(stage),
      _keys(stage),
      _layer(stage, *this, [this](platform::KeyboardEvent& e) { _keys.onKey(e); }) {
  setVisible(false);

  _back = fullViewPicture("BACK_TRANS", "loginBack");
  addChild(_back);

  // Set before buildForm(), which copies the kind into the Done button's listener.
  _login.kind = FormKind::Login;
  buildForm(_login, "LOGIN_BACK", marked("Enter login information:"),
            {{marked("User Name:"), "user_tf", Role::UserName},
             {marked("Password:"), "pass_tf", Role::Password}},
            "login");
  _register.kind = FormKind::Register;
  // The order of the rows matters: registerDone() compares inputs[1] with inputs[2] as the
  // password and its repeat.
  buildForm(_register, "REGISTER_BACK", marked("Enter registration information:"),
            {{marked("User Name:"), "userReg_tf", Role::UserName},
             {marked("Password:"), "passReg_tf", Role::Password},
             {marked("Repeat Password:"), "passRepeatReg_tf", Role::RepeatPassword}},
            "register");

  _keys.submit = [this] {
    // With no form on show there is nothing to submit, and the key does nothing.
    if (Form* form = shownForm()) onDone(form->kind);
  };
  _keys.cancel = [this] { onCancel(); };
}

LoginPopup::~LoginPopup() = default;

// Lays a form out from top to bottom, so the same code serves two rows or three. `rows` must not
// be empty, because the message line is placed from the last input.
void LoginPopup::buildForm(Form& form, const char* panelPicture, const char* heading,
                           const std::vector<Row>& rows, const char* buttonPrefix) {
  form.panel = centredPanel(std::string(buttonPrefix) + "Form", panelPicture);
  const double panelW = form.panel->width(), panelH = form.panel->height();
  form.panel->setVisible(false);
  addChild(form.panel);

  std::shared_ptr<platform::TextField> title = addText(
      *form.panel, tr(heading), scaledInt(kHeadingSize), art::colour::kText, 0, scaled(kHeadingY));
  title->setName(std::string(buttonPrefix) + "Heading");
  // addText() makes a field that sizes itself to its text; the heading needs the full panel width
  // instead, or centring would have no room to act.
  title->setAutoSize(platform::AutoSize::None);
  title->setWidth(panelW);
  platform::TextFormat centred = title->defaultTextFormat();
  centred.align = platform::TextAlign::Center;
  // The text is already in the field, so the format is set both as the default and on the existing
  // text.
  title->setDefaultTextFormat(centred);
  title->setTextFormat(centred);

  double y = scaled(kFirstRowY);
  for (const Row& row : rows) {
    addText(*form.panel, tr(row.label), scaledInt(kLabelSize), art::colour::kText,
            scaled(kSide + kLabelIndent), y)
        ->setName(std::string(row.inputName) + "_label");
    form.inputs.push_back(addInput(form, row, y + scaled(kInputBelowLabel)));
    y += scaled(kRowPitch);
  }

  const Input& last = form.inputs.back();
  form.message = addText(*form.panel, "", scaledInt(kHeadingSize), kMessageColor, scaled(kSide),
                         last.back->y() + last.back->height() + scaled(kMessageGap));
  form.message->setName(std::string(buttonPrefix) + "Message");
  form.message->setVisible(false);

  // Used only for its size and never added to the panel.
  std::shared_ptr<platform::Picture> probe = Assets::getTexture("BUTTONSOC_BACK");
  const double buttonY = panelH - scaled(kButtonsFromBottom) - probe->height();
  form.cancel =
      addButton(form, tr("Cancel"), std::string(buttonPrefix) + "Cancel", scaled(kSide), buttonY);
  // Leaves the same margin on the right as Cancel has on the left: on a panel 640 wide with a
  // margin of 30 and a button of 250, Done starts at 360 and ends at 610.
  form.done = addButton(form, tr("Done"), std::string(buttonPrefix) + "Done",
                        panelW - scaled(kSide) - probe->width(), buttonY);
  const FormKind kind = form.kind;
  form.cancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  form.done->addEventListener(TapEvent::TAP, [this, kind](platform::Event&) { onDone(kind); });
}

// Size and position arrive already scaled; the caller converts them from reference pixels.
std::shared_ptr<platform::TextField> LoginPopup::addText(platform::Container& panel,
                                                         const std::string& text, double size,
                                                         uint32_t color, double x, double y) {
  auto tf = makeLabel("", textFormat(size, color));
  tf->setAutoSize(platform::AutoSize::Left);
  tf->setText(text);
  tf->setPosition(x, y);
  panel.addChild(tf);
  return tf;
}

LoginPopup::Input LoginPopup::addInput(Form& form, const Row& row, double y) {
  Input input;
  input.back = Assets::getTexture("NEWITEM_NAME");
  input.back->setName(std::string(row.inputName) + "_back");
  input.back->setSmoothing(true);
  input.back->setPosition(scaled(kSide), y);
  form.panel->addChild(input.back);

  auto tf = std::make_shared<platform::TextField>();
  input.field = tf;
  tf->setName(row.inputName);
  tf->access().description = fieldName(tr(row.label));
  tf->setType(platform::TextFieldType::Input);
  tf->setMultiline(false);
  tf->setDisplayAsPassword(row.role != Role::UserName);
  // The repeated password gets the same limit as the password, so that a long one can still match.
  tf->setMaxChars(row.role == Role::UserName ? bounds::kName : bounds::kPassword);
  tf->setDefaultTextFormat(textFormat(scaledInt(kInputSize), art::colour::kText));
  // The box is one line of text high, centred in the picture behind it.
  const double boxH = lineBoxHeight(tf->defaultTextFormat());
  const double padding = scaled(kInputPadding);
  tf->setSize(input.back->width() - 2 * padding, boxH);
  // For a picture at y 134 that is 71 high and a box of 40, the top is 134 + 15.5 = 149.5, rounded
  // to 150.
  tf->setPosition(input.back->x() + padding,
                  std::round(input.back->y() + (input.back->height() - boxH) / 2));
  form.panel->addChild(tf);

  // Listeners get plain pointers: a shared pointer to the field inside its own listener would keep
  // the field alive forever. `owner` points to a form held by the popup, so that form must not
  // move.
  platform::TextField* field = tf.get();
  platform::Picture* back = input.back.get();
  Form* owner = &form;
  const Role role = row.role;
  // The repeated password is not copied to the shared texts; registerDone() reads it from its
  // field.
  tf->addEventListener(platform::events::kChange, [this, field, role](platform::Event&) {
    if (role == Role::UserName) user_str = field->text();
    if (role == Role::Password) pass_str = field->text();
  });
  tf->addEventListener(platform::FocusEvent::kFocusIn, [back, owner](platform::Event&) {
    back->setColorTransform(kFocusTint);
    // A refusal message goes away as soon as one of the form's inputs gains focus.
    clearMessage(*owner);
  });
  tf->addEventListener(platform::FocusEvent::kFocusOut, [back](platform::Event&) {
    back->setColorTransform(platform::ColorTransform{});
  });
  return input;
}

std::shared_ptr<UIButton> LoginPopup::addButton(Form& form, const std::string& label,
                                                const std::string& name, double x, double y) {
  auto button = makeLabelButton(name, label, kButtonSize, art::colour::kText);
  button->setPosition(x, y);
  form.panel->addChild(button);
  return button;
}

// Any type other than "login" opens the registration form. `loggedIn` runs after a successful
// login, not after a registration.
void LoginPopup::showItem(const std::string& type, std::function<void()> loggedIn) {
  _loggedIn = std::move(loggedIn);
  Form& shown = type == "login" ? _login : _register;
  Form& other = &shown == &_login ? _register : _login;
  // The popup may already be open on the other form. With both panels visible, shownForm() would
  // pick the login form.
  other.panel->setVisible(false);
  shown.panel->setVisible(true);
  std::vector<platform::TextField*> fields;
  for (const Input& input : shown.inputs) fields.push_back(input.field.get());
  _keys.setFields(std::move(fields));
  _layer.show();
  focusInput(shown.inputs.front());
}

// Leaves the typed texts alone; loginDone(), registerDone() and onCancel() call reset()
// afterwards.
void LoginPopup::hideItem() {
  _layer.hide();
  _login.panel->setVisible(false);
  _register.panel->setVisible(false);
}

void LoginPopup::focusInput(const Input& input) {
  _stage.setFocus(input.field.get());
}

LoginPopup::Form* LoginPopup::shownForm() {
  if (!visible()) return nullptr;
  if (_login.panel->visible()) return &_login;
  if (_register.panel->visible()) return &_register;
  return nullptr;
}

void LoginPopup::onDone(FormKind kind) {
  if (kind == FormKind::Login)
    loginDone();
  else
    registerDone();
}

void LoginPopup::loginDone() {
  if (!_model.setLogin(user_str, pass_str)) {
    // A database that cannot be read is told by the model's notice, never as a wrong password.
    if (!_model.accountsUnreadable()) showMessage(_login, tr(kWrongLogin));
    return;
  }
  // Taken out of the member first, since the callback may call showItem() and store a new one. A
  // moved-from function has no certain state, hence the explicit nullptr.
  const std::function<void()> loggedIn = std::move(_loggedIn);
  _loggedIn = nullptr;
  // Hidden and emptied before the callback runs, so a popup that the callback opens again is not
  // closed here.
  hideItem();
  reset();
  if (loggedIn) loggedIn();
}

void LoginPopup::registerDone() {
  // Both checks are always made; the later message replaces the earlier one.
  bool refused = false;
  // With a taken name and differing passwords, the user ends up seeing only the password message.
  if (_model.testUserExist(user_str)) {
    showMessage(_register, tr(kUserExists));
    refused = true;
  }
  if (_register.inputs[2].field->text() != _register.inputs[1].field->text()) {
    showMessage(_register, tr(kPasswordsDiffer));
    refused = true;
  }
  if (refused) return;
  // The reset below empties the shared texts, so the account is made from copies.
  const std::string userName = user_str, password = pass_str;
  if (!_model.registerUser(userName, password)) {
    // Another program registered the name since the check above.
    showMessage(_register, tr(kUserExists));
    return;
  }
  hideItem();
  reset();
}

void LoginPopup::onCancel() {
  hideItem();
  reset();
}

// Empties both forms, not just the one shown, because they share user_str and pass_str: text left
// in the other form would no longer agree with them.
void LoginPopup::reset() {
  for (Form* form : {&_login, &_register}) {
    for (const Input& input : form->inputs) input.field->setText("");
    clearMessage(*form);
  }
  // Cleared after the fields, so both end up empty whether or not setText() raises a change event.
  user_str.clear();
  pass_str.clear();
}

void LoginPopup::showMessage(Form& form, const std::string& text) {
  form.message->setText(text);
  form.message->setVisible(true);
}

// Called from a focus listener that holds no `this`, so it has to work from the form alone.
void LoginPopup::clearMessage(Form& form) {
  form.message->setText("");
  form.message->setVisible(false);
}

}  // namespace kelmora
