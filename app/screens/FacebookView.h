#pragma once

#include <memory>
#include <string>

#include "app/screens/ShareField.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Model;

// The share popup's Facebook form: the user's picture as a square with the user's name beside
// it, and the message under them. The picture and the name change only through setItems;
// until its first call both are empty and the message lies at the top of the form.
class FacebookView : public platform::Container {
 public:
  // `width` is the popup panel's.
  // The user's name is the model's.
  FacebookView(Model& model, double width);

  // Makes the form visible and empties its message.
  void showFacebook();
  // Empties the message.
  void reset();
  // The user's picture has loaded: it shows cut to a square whose side is its height, centred
  // (what lies outside the picture is opaque white), at 100 x 100 reference pixels, with
  // Model.user_obj._userName beside it; the message moves below the picture. Without a
  // picture only the name is set, in the picture's place, with the message below it.
  void setItems(const std::shared_ptr<platform::Picture>& bitmap);
  // The user's name changed: the label shows `name` where it is.
  void showName(const std::string& name);

  // What the user typed as the message; "" after every reset.
  std::string userMessage_str;
  std::shared_ptr<platform::TextField> message_tf;

  const std::shared_ptr<platform::Picture>& userPicture() const { return _picture; }
  const std::shared_ptr<platform::TextField>& userName() const { return _name; }

 private:
  Model& _model;
  double _left;
  ShareField _message;
  std::shared_ptr<platform::Picture> _picture;
  std::shared_ptr<platform::TextField> _name;
};

}  // namespace kelmora
