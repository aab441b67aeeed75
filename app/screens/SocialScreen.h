#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Main;
class UIButton;
class FacebookView;
class TwitterWiew;
class EmailView;

// The share popup: sends the picture in Model.getDressedImage to Facebook, to Twitter or by
// e-mail, through the social bridge of Main. Three tabs over the panel pick the form on
// display; a pointer under the chosen tab marks it; Share sends by that form and Cancel (or
// Escape) closes. It always opens on the Facebook form with an empty message.
//
// Share with an address the e-mail form refuses shows "Wrong email format!" and keeps the
// popup open. Share while Model.getDressedImage holds no picture sends nothing (one log line)
// and closes.
class SocialScreen : public platform::Container {
 public:
  enum class Form { Facebook, Twitter, Email };

  explicit SocialScreen(Main& main);
  ~SocialScreen() override;

  // Empties the Facebook form's message and shows the popup.
  void showItem();
  // Hides the popup and returns to the Facebook form, as a tap on its tab does.
  void hideItem();
  // What a tap on a form's tab does: that form shows, emptied, and the others hide.
  void showForm(Form form);
  Form activeForm() const { return _form; }

  std::shared_ptr<FacebookView> facebookView;
  std::shared_ptr<TwitterWiew> twitterView;
  std::shared_ptr<EmailView> emailView;

  const std::shared_ptr<UIButton>& tab(Form form) const { return _tabs[static_cast<size_t>(form)]; }
  const std::shared_ptr<UIButton>& shareButton() const { return _share; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _cancel; }

 private:
  std::shared_ptr<UIButton> makeTab(const std::string& picture, const std::string& name);
  std::shared_ptr<UIButton> makeButton(const std::string& label, const std::string& name);
  void addPointer(platform::Container& form, Form under);
  void onShare();
  void onKey(platform::KeyboardEvent& e);

  Main& _main;
  // The stage outlives the app; the popup may go after Main's own part is gone.
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _panel;
  std::array<std::shared_ptr<UIButton>, 3> _tabs;
  std::shared_ptr<UIButton> _share;
  std::shared_ptr<UIButton> _cancel;
  Form _form = Form::Facebook;
  platform::ListenerHandle _stageKeys;
};

}  // namespace kelmora
