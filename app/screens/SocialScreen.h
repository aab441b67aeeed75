#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/apputils/FieldChain.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;
class UIButton;
class FacebookView;
class TwitterWiew;
class EmailView;

// The share popup: sends the picture in Model.getDressedImage to Facebook, to Twitter or by
// e-mail, through the channels it is built with (the app's social bridge). Three tabs over
// the panel pick the form on display; a pointer under the chosen tab marks it; Share sends by
// that form and Cancel (or Escape while the popup is the top of the stage's stack) closes. It
// always opens on the Facebook form with an empty message.
//
// Share with an address the e-mail form refuses shows "Wrong email format!" and keeps the
// popup open. Share while Model.getDressedImage holds no picture sends nothing (one log line)
// and closes.
class SocialScreen : public platform::Container {
 public:
  enum class Form { Facebook, Twitter, Email };

  // Where Share sends to.
  struct Channels {
    std::function<void(const std::string& message, const platform::PixelBufferPtr&)> facebook;
    std::function<void(const std::string& message, const platform::PixelBufferPtr&)> twitter;
    std::function<void(const std::string& subject, const std::string& message,
                       const std::string& email, const platform::PixelBufferPtr&)>
        email;
    // "" when tweets can be composed, else the text the Twitter form shows.
    std::function<std::string()> twitterAvailability;
    // Whether a form's channel can work on this device; without it every one can. Where
    // one cannot, Share shows at 30 % and takes no touches while its form is on display.
    std::function<bool(Form)> works;
  };

  // The picture and the user's name are the model's.
  SocialScreen(platform::Stage& stage, Model& model, Channels channels);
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

  Model& _model;
  Channels _channels;
  // Escape; Tab and Enter stay the fields' own.
  FieldChain _keys;
  PopupLayer _layer;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _panel;
  std::array<std::shared_ptr<UIButton>, 3> _tabs;
  std::shared_ptr<UIButton> _share;
  std::shared_ptr<UIButton> _cancel;
  Form _form = Form::Facebook;
};

}  // namespace kelmora
