#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/model/Records.h"
#include "app/model/SaveOutcome.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;
class UIButton;
class ProgressOverlay;

// Screen 5: the logged-in user's photo, name, gender, location and e-mail. It is filled by
// setItems() each time the home screen's header is ready, and it edits Model.user_obj in
// place: every change of a field's text is in the record at once, saved or not.
//
//   field        record       local user                      Facebook user
//   userName_tf  _userName    one-line input, 53 x factor     display only
//   gender_tf    _gender      one-line input, 35 x factor     display only
//   location_tf  _location    one-line input, 35 x factor     display only
//   email_tf     _email       input that wraps, 30 x factor   display only
//
// A focused field shows its highlight background; an empty one that can be edited shows a
// light hint ("Add your location") until it is focused. "Save Profile" (saveProfile):
//
//   hidden   at first, after each arrival and each leaving ("TransComplete" 5), after its
//            own tap
//   shown    by the first edit, or by a new photo
//
// Its tap saves through Model.updateUser(newImage), unless the name typed belongs to another
// account: then the name field says "User already exist!" and nothing is saved (two accounts
// of one name could not be told apart at login). The message goes when the name is focused
// or edited again.
//
// The photo (profilePhoto; a press and a release on it open the picture popup in its profile
// mode, for Facebook users too) shows the stored photo, scaled to cover the 150 x factor
// square and cropped to it, or the empty frame. A picture chosen there is cut to its central
// square at full resolution (newImage, what a save stores), shown here and in the home
// header at once, and it empties user_obj._userImage so that the next save writes it. A
// picture that cannot be read keeps the photo shown and the one stored.
//
// The header's back button goes back one screen; logoutButton logs out through the start
// screen. Escape on a keyboard ends the editing of a field, or else goes back as the button
// does (not while the picture popup is open or the photo is being written). While the photo is
// written the progress overlay ("Saving image" under the percentage) covers the whole view.
class Profile : public platform::Container, public SaveOutcome {
 public:
  explicit Profile(Main& main);
  ~Profile() override;

  // Fills the screen from the user record (Model.user_obj): the photo is loaded again, the
  // texts shown, the fields made editable for a local user and display-only for a Facebook
  // user. A photo chosen and not saved is dropped.
  void setItems(const UserRecord& user);
  // The user's new photo, upright, from the picture popup.
  void newUserPhoto(const platform::PixelBufferPtr& bitmap);
  // The photo's save, which this screen asks for: the progress overlay shows its progress
  // and hides at the end.
  void saveProgress(int percent) override;
  void saveDone() override;
  void saveFailed(const std::string& text) override;
  // The overlay's state as the screen draws it.
  bool preloadShown() const;
  std::string preloadText() const;

  // The last photo chosen on this screen (its central square), or null.
  platform::PixelBufferPtr newImage;

  std::shared_ptr<platform::TextField> userName_tf;
  std::shared_ptr<platform::TextField> gender_tf;
  std::shared_ptr<platform::TextField> location_tf;
  std::shared_ptr<platform::TextField> email_tf;
  std::shared_ptr<UIButton> saveProfile;
  std::shared_ptr<UIButton> logoutButton;
  std::shared_ptr<UIButton> backButton;
  std::shared_ptr<platform::Container> profilePhoto;

  // The picture shown in the photo frame, null for none.
  const std::shared_ptr<platform::Picture>& shownPhoto() const { return _shownPhoto; }
  // The name field's message, hidden while there is none.
  const std::shared_ptr<platform::TextField>& nameMessage() const { return _nameMessage; }
  // The highlight background of field `field` (0 name, 1 gender, 2 location, 3 e-mail).
  const std::shared_ptr<platform::Picture>& highlight(int field) const {
    return _fields[static_cast<size_t>(field)].highlight;
  }
  // The hint of field `field`, shown while that field is editable, empty and unfocused.
  const std::shared_ptr<platform::TextField>& hint(int field) const {
    return _fields[static_cast<size_t>(field)].hint;
  }
  // The stored photo's load under way or last made.
  const platform::PictureLoad& photoLoad() const { return _photoLoad; }

 private:
  struct Field {
    std::shared_ptr<platform::TextField> text;
    std::shared_ptr<platform::TextField> label;  // none for the name
    std::shared_ptr<platform::Picture> highlight;
    // A light hint in the field's place while an editable field is empty and unfocused.
    std::shared_ptr<platform::TextField> hint;
    std::string UserRecord::*member = nullptr;
  };

  void buildHeader();
  void buildPhoto();
  void buildFields();
  void buildSaveButton();
  void buildOverlay();
  std::shared_ptr<platform::TextField> makeInput(const std::string& name, double size, bool wraps);
  void watch(Field& field);
  void layoutFields();
  void fitHighlight(Field& field);
  void showHint(Field& field);
  void setEditable(bool editable);

  void onEdit(Field& field);
  void onFocus(Field& field, bool focused);
  void onPhotoDown();
  void onSave();
  void onBack();
  // Escape on a keyboard: see the class comment.
  bool onEscape();
  void onLogout();
  void onTransComplete(int screen);
  void dropFocus();
  void showNameMessage(bool shown);

  void clearPhoto();
  void loadPhoto(const std::string& file);
  void photoLoaded(platform::DecodedImage image);
  void showPhoto(const platform::PixelBufferPtr& pixels);

  Main& _main;
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _background;
  std::shared_ptr<platform::Container> _header;
  double _headerHeight = 0;
  std::shared_ptr<platform::Picture> _frame;
  std::shared_ptr<platform::Container> _photoClip;
  std::shared_ptr<platform::Picture> _shownPhoto;
  std::array<Field, 4> _fields;
  std::shared_ptr<platform::TextField> _nameMessage;
  std::shared_ptr<ProgressOverlay> _preloader;

  platform::PictureLoad _photoLoad;
  platform::PointerCapture _photoPress;
  platform::ListenerHandle _arrival;
  platform::ListenerHandle _escape;
};

}  // namespace kelmora
