#include "app/screens/Profile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/EscapeKey.h"
#include "app/apputils/FieldName.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/apputils/TitledHeader.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/TextBounds.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/ImageChoose.h"
#include "app/screens/MainMenu.h"
#include "app/screens/StartScreen.h"
#include "platform/Log.h"
#include "platform/events/InputEvents.h"
#include "platform/text/Fonts.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {

constexpr const char* kNameTaken = platform::marked("User already exist!");
constexpr uint32_t kMessageColor = art::colour::kError;

// Layout, in reference pixels (multiplied by the screen factor and rounded).
constexpr double kPhotoX = 36;
constexpr double kPhotoTop = 34;  // below the header
constexpr double kPhotoSide = 150;
constexpr double kNameGap = 18;  // between the photo and the name
constexpr double kNameSize = 53;
constexpr double kMessageSize = 26;
constexpr double kLabelSize = 30;
constexpr double kLineSize = 35;  // gender and location
constexpr double kEmailSize = 30;
constexpr double kLineGap = 25;
constexpr double kLabelGap = 12;  // between the widest label and the fields
constexpr double kRightMargin = 30;
// The highlight reaches this far round its field.
constexpr double kHighlightPadX = 10, kHighlightPadY = 4;
constexpr double kSaveLabelSize = 38;
constexpr double kSavePadX = 40;  // label to the face's ends
constexpr double kSaveFromBottom = 70;

// Indexes _fields and the parallel arrays in buildFields(), and matches the numbers highlight(int)
// and hint(int) take. The name must stay first, because layoutFields() walks the labelled lines
// from kGender to the end and reads a label in each.
enum FieldIndex { kName = 0, kGender = 1, kLocation = 2, kEmail = 3 };

}  // namespace

// Child order is drawing order here, so buildHeader() only creates the bar and it is added after
// the content. The overlay comes last so that it covers the header as well.
Profile::Profile(Main& main) : _main(main), _stage(main.appStage()) {
  _background = fullViewPicture("BACK", "profileBack");
  addChild(_background);
  buildHeader();
  buildPhoto();
  buildFields();
  buildSaveButton();
  // The header lies above the content, the overlay above everything.
  addChild(_header);
  buildOverlay();

  // TRANS_COMPLETE carries a screen index in prop, which onTransComplete() compares with this
  // screen's own.
  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
  // Until setItems() brings a record the fields are display-only, so nothing can be typed into the
  // model's record before a user is shown.
  setEditable(false);
}

Profile::~Profile() {
  // The load's callback captures this, so a load still under way is cancelled before the members
  // it would use are destroyed.
  _photoLoad.cancel();
}

// --- construction ----------------------------------------------------------------------------

void Profile::buildHeader() {
  TitledHeader header = makeTitledHeader("profileHeader", tr("Profile"), "profileBackButton");
  _header = header.bar;
  _headerHeight = header.height;
  backButton = header.back;
  backButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onBack(); });
  _escape = listenForEscape(_stage, ScreenIndex::Profile, [this] { return onEscape(); });
  logoutButton = std::make_shared<UIButton>(Assets::getTexture("LOGOUT_UP"),
                                            Assets::getTexture("LOGOUT_DOWN"));
  logoutButton->setName("logoutButton");
  logoutButton->access().description = "Log out";
  logoutButton->setX(Device::viewWidth() - logoutButton->width());
  _header->addChild(logoutButton);
  logoutButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onLogout(); });
}

void Profile::buildPhoto() {
  profilePhoto = std::make_shared<platform::Container>();
  profilePhoto->setName("profilePhoto");
  // One target, whatever lies under the finger.
  profilePhoto->setChildrenTakeTouches(false);
  profilePhoto->setPosition(scaled(kPhotoX), _headerHeight + scaled(kPhotoTop));
  _frame = Assets::getTexture("IMAGEPRO_BACK");
  _frame->setName("photoFrame");
  _frame->setSmoothing(true);
  profilePhoto->addChild(_frame);
  const double side = scaled(kPhotoSide);
  _photoClip = std::make_shared<platform::Container>();
  _photoClip->setName("photoClip");
  // Cuts whatever showPhoto() places to the square. A picture scaled to cover the square overhangs
  // it on its longer side, and without the clip that part would be drawn over the screen around
  // the frame.
  _photoClip->setClipRect(platform::Rect{0, 0, side, side});
  profilePhoto->addChild(_photoClip);
  addChild(profilePhoto);
  profilePhoto->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                         [this](platform::TouchEvent&) { onPhotoDown(); });
}

std::shared_ptr<platform::TextField> Profile::makeInput(const std::string& name, double size,
                                                        bool wraps) {
  auto tf = std::make_shared<platform::TextField>();
  tf->setName(name);
  tf->setMultiline(false);
  tf->setSelectable(true);
  tf->setDefaultTextFormat(textFormat(scaled(size), art::colour::kText));
  // Only the e-mail wraps: its width is fixed and its box grows with the text, which is why its
  // highlight is fitted again after each change. The other fields keep one line and shorten what
  // does not fit with an ellipsis.
  if (wraps) {
    tf->setWordWrap(true);
    tf->setAutoSize(platform::AutoSize::Left);
  } else {
    tf->setEllipsize(true);
  }
  return tf;
}

void Profile::buildFields() {
  const char* labels[] = {nullptr, tr("Gender: "), tr("Location: "), tr("Email: ")};
  const double sizes[] = {kNameSize, kLineSize, kLineSize, kEmailSize};
  std::string UserRecord::*members[] = {&UserRecord::_userName, &UserRecord::_gender,
                                        &UserRecord::_location, &UserRecord::_email};
  const char* names[] = {"userName_tf", "gender_tf", "location_tf", "email_tf"};
  const char* hints[] = {tr("Your name"), tr("Add your gender"), tr("Add your location"),
                         tr("Add your e-mail address")};
  for (size_t i = 0; i < _fields.size(); ++i) {
    Field& f = _fields[i];
    f.member = members[i];
    f.highlight = Assets::getTexture("PROFILE_INPUT_BACK");
    f.highlight->setName(std::string(names[i]) + "Back");
    f.highlight->setSmoothing(true);
    f.highlight->setVisible(false);
    addChild(f.highlight);
    if (labels[i]) {
      f.label = makeLabel(std::string(names[i]) + "Label",
                          textFormat(scaled(kLabelSize), art::colour::kGrey));
      f.label->setAutoSize(platform::AutoSize::Left);
      f.label->setText(labels[i]);
      addChild(f.label);
    }
    // Below the field, which is transparent: it shows through while the field is empty.
    f.hint = makeLabel(std::string(names[i]) + "Hint",
                       textFormat(scaled(sizes[i]), art::colour::kGreyLight));
    f.hint->setEllipsize(true);
    f.hint->setText(hints[i]);
    addChild(f.hint);
    f.text = makeInput(names[i], sizes[i], i == kEmail);
    f.text->access().description = fieldName(labels[i] ? labels[i] : hints[i]);
    f.text->setMaxChars(i == kEmail ? bounds::kEmail : bounds::kName);
    addChild(f.text);
    watch(f);
  }
  userName_tf = _fields[kName].text;
  gender_tf = _fields[kGender].text;
  location_tf = _fields[kLocation].text;
  email_tf = _fields[kEmail].text;

  _nameMessage = makeLabel("nameMessage", textFormat(scaled(kMessageSize), kMessageColor));
  _nameMessage->setText(tr(kNameTaken));
  _nameMessage->setVisible(false);
  addChild(_nameMessage);
  layoutFields();
}

void Profile::watch(Field& field) {
  // The listeners keep this pointer for as long as the field lives, so the argument has to be an
  // element of _fields. That array never moves its elements; a container that reallocates would
  // leave the pointer dangling.
  Field* f = &field;
  field.text->addEventListener(platform::events::kChange,
                               [this, f](platform::Event&) { onEdit(*f); });
  field.text->addEventListener(platform::FocusEvent::kFocusIn,
                               [this, f](platform::Event&) { onFocus(*f, true); });
  field.text->addEventListener(platform::FocusEvent::kFocusOut,
                               [this, f](platform::Event&) { onFocus(*f, false); });
  // One-line fields: Enter ends the editing as a touch outside them does.
  field.text->on<platform::KeyboardEvent>(platform::KeyboardEvent::kKeyDown,
                                          [this, f](platform::KeyboardEvent& e) {
                                            if (e.key != platform::Key::Enter) return;
                                            e.preventDefault();
                                            // The focus is cleared only if this field still holds
                                            // it, so an Enter cannot take it away from another
                                            // object.
                                            if (_stage.focus() == f->text.get())
                                              _stage.setFocus(nullptr);
                                          });
}

// Name under the photo; then one line each for gender, location and e-mail, 25 x factor
// apart, each field in one column right of the widest label, reaching to 30 x factor before
// the right edge. The room between the name and the first line holds the name's message.
void Profile::layoutFields() {
  const double left = scaled(kPhotoX);
  const double right = Device::viewWidth() - scaled(kRightMargin);
  Field& name = _fields[kName];
  name.text->setSize(right - left, std::ceil(lineBoxHeight(name.text->defaultTextFormat())));
  name.text->setPosition(left, profilePhoto->y() + scaled(kPhotoSide) + scaled(kNameGap));
  const double messageH = std::ceil(lineBoxHeight(_nameMessage->defaultTextFormat()));
  _nameMessage->setSize(right - left, messageH);
  _nameMessage->setPosition(left + scaled(kHighlightPadX), name.text->y() + name.text->boxHeight());

  double labelW = 0;
  for (size_t i = kGender; i < _fields.size(); ++i)
    labelW = std::max(labelW, _fields[i].label->boxWidth());
  const double column = left + labelW + scaled(kLabelGap);
  double y = _nameMessage->y() + messageH + scaled(kLineGap) / 2;
  for (size_t i = kGender; i < _fields.size(); ++i) {
    Field& f = _fields[i];
    if (i != kEmail)
      f.text->setSize(right - column, std::ceil(lineBoxHeight(f.text->defaultTextFormat())));
    else
      f.text->setWidth(right - column);
    f.text->setPosition(column, y);
    // The label sits on the first line of its field: their baselines meet, as near as the
    // two sizes' line boxes tell.
    const double fieldLine = lineBoxHeight(f.text->defaultTextFormat());
    const double labelLine = f.label->boxHeight();
    f.label->setPosition(left, std::round(y + (fieldLine - labelLine) * 0.8));
    y += fieldLine + scaled(kLineGap);
  }
  for (Field& f : _fields) {
    fitHighlight(f);
    f.hint->setSize(f.text->boxWidth(), std::ceil(lineBoxHeight(f.hint->defaultTextFormat())));
    f.hint->setPosition(f.text->x(), f.text->y());
  }
}

// Works the hint out afresh from the field's type, text and focus, so it has to be called after a
// change to any of the three, as setEditable(), onEdit() and onFocus() do.
void Profile::showHint(Field& field) {
  field.hint->setVisible(field.text->type() == platform::TextFieldType::Input &&
                         field.text->text().empty() && !field.text->focused());
}

// Derives the highlight from the field's current box. At factor 1 a field of 452 by 44 at (158,
// 300) gets a highlight of 472 by 52 at (148, 296). It does not follow the field by itself and
// must be called again when the box changes.
void Profile::fitHighlight(Field& field) {
  const platform::TextField& tf = *field.text;
  const double padX = scaled(kHighlightPadX), padY = scaled(kHighlightPadY);
  field.highlight->setPosition(tf.x() - padX, tf.y() - padY);
  field.highlight->setWidth(tf.boxWidth() + 2 * padX);
  field.highlight->setHeight(tf.boxHeight() + 2 * padY);
}

void Profile::buildSaveButton() {
  auto back = Assets::getTexture("BUTTONSOC_BACK");
  saveProfile = std::make_shared<UIButton>(back, Assets::getTexture("BUTTONSOC_BACK"));
  saveProfile->setName("saveProfile");
  saveProfile->setFont(platform::kFontRegular);
  saveProfile->setFontSize(scaledInt(kSaveLabelSize));
  saveProfile->setFontColor(art::colour::kText);
  saveProfile->setFontColorDown(art::colour::kAccent);
  saveProfile->setLabel(tr("Save Profile"));
  platform::TextField& tf = *saveProfile->textField();
  // The face is as wide as the label needs.
  const double width = std::max(back->width(), tf.textWidth() + 2 * scaled(kSavePadX));
  saveProfile->changeSize(std::round(width), 0);
  // The label's box spans the face, one line of its text high, centred on it.
  const double boxH = std::ceil(lineBoxHeight(tf.defaultTextFormat()));
  tf.setSize(saveProfile->upTexture()->width(), boxH);
  tf.setPosition(0, std::round((saveProfile->upTexture()->height() - boxH) / 2));
  saveProfile->setPosition(std::round((Device::viewWidth() - saveProfile->width()) / 2),
                           Device::viewHeight() - saveProfile->height() - scaled(kSaveFromBottom));
  saveProfile->setVisible(false);
  addChild(saveProfile);
  saveProfile->addEventListener(TapEvent::TAP, [this](platform::Event&) { onSave(); });
}

void Profile::buildOverlay() {
  _preloader = std::make_shared<ProgressOverlay>("profilePreload");
  addChild(_preloader);
}

// --- the record ------------------------------------------------------------------------------

void Profile::setItems(const UserRecord& user) {
  // Comes first so that a load started for the previous record cannot deliver its picture into
  // this one, and so that the frame is empty if no new picture follows.
  clearPhoto();
  // onSave() hands over whatever newImage holds, so a leftover picture would be saved with the
  // record shown now.
  newImage.reset();
  showNameMessage(false);
  for (Field& f : _fields) f.text->setText(user.*f.member);
  // The e-mail's box height depends on its text, so the highlight is fitted after the text is set.
  // The others keep the size layoutFields() gave them.
  fitHighlight(_fields[kEmail]);
  setEditable(!_main.facebookLogin_bool);
  for (Field& f : _fields) showHint(f);

  // A Facebook user whose record names a plain file takes the other branch and gets that stored
  // photo from disk, just as a local user does. An empty name there loads nothing.
  if (_main.facebookLogin_bool && !isPlainFileName(user._userImage)) {
    // The Graph picture: the home header has just fetched it (cut to its centred square) and
    // left it in the record; without it (the fetch failed) the frame stays empty.
    if (user._userImageBitmap && user._userImageBitmap->buffer())
      showPhoto(user._userImageBitmap->buffer());
  } else if (!user._userImage.empty()) {
    // The frame stays empty until photoLoaded() is called with the decoded picture.
    loadPhoto(user._userImage);
  }
}

void Profile::setEditable(bool editable) {
  // The focus goes first, so no field is still being edited when its type changes.
  dropFocus();
  for (Field& f : _fields) {
    f.text->setType(editable ? platform::TextFieldType::Input : platform::TextFieldType::Dynamic);
    f.text->setSelectable(editable);
    f.text->setTakesTouches(editable);
    f.highlight->setVisible(false);
    // Has to follow setType(), because the hint appears only on input fields.
    showHint(f);
  }
}

void Profile::onEdit(Field& field) {
  // Edits go into the live record, so leaving the screen does not undo them; a tap on the save
  // button is what passes the record on to be saved.
  _main.model->user_obj.*field.member = field.text->text();
  // This also brings the button back after a refused name, since onSave() has hidden it by then.
  saveProfile->setVisible(true);
  if (&field == &_fields[kName]) showNameMessage(false);
  if (&field == &_fields[kEmail]) fitHighlight(field);
  showHint(field);
}

void Profile::onFocus(Field& field, bool focused) {
  // Display-only fields never take the focus, so a Facebook user's focus shows nothing.
  field.highlight->setVisible(focused);
  showHint(field);
  if (focused && &field == &_fields[kName]) showNameMessage(false);
}

void Profile::dropFocus() {
  // Only a focus held by one of this screen's fields is cleared. The check matters when this runs
  // after a transition, when the focus may already belong to something on another screen.
  platform::DisplayObject* focus = _stage.focus();
  for (const Field& f : _fields)
    if (focus == f.text.get()) _stage.setFocus(nullptr);
}

void Profile::showNameMessage(bool shown) {
  _nameMessage->setVisible(shown);
}

void Profile::onSave() {
  dropFocus();
  saveProfile->setVisible(false);
  if (!_main.facebookLogin_bool &&
      _main.model->testUserNameTaken(_main.model->user_obj._userName)) {
    showNameMessage(true);
    return;
  }
  _main.model->updateUser(newImage, *this);
}

void Profile::onBack() {
  dropFocus();
  _main.navigator->goBackScreen();
}

bool Profile::onEscape() {
  // Nothing leaves while the photo is written (the overlay blocks the back button too). An
  // open picture popup has the key to itself: the stage hands it here only while none is.
  if (preloadShown()) return false;
  // The first Escape ends the editing of a field, the next one leaves.
  if (_stage.focus() && std::any_of(_fields.begin(), _fields.end(), [this](const Field& f) {
        return _stage.focus() == f.text.get();
      })) {
    dropFocus();
    return true;
  }
  onBack();
  return true;
}

void Profile::onLogout() {
  dropFocus();
  _main.startScreen->logOut();
}

void Profile::onTransComplete(int screen) {
  // Sent both when this screen has been reached and when it has been left.
  if (screen != ScreenIndex::Profile) return;
  // Clears what the last visit left behind, so the button appears only after a change made while
  // the screen is in use.
  saveProfile->setVisible(false);
  showNameMessage(false);
  // On arrival the active screen is this one and the focus is kept, so a field touched before the
  // transition ended stays in edit. It is dropped only once another screen is active.
  if (Navigator::activScreen() != ScreenIndex::Profile) dropFocus();
}

// --- the photo -------------------------------------------------------------------------------

void Profile::onPhotoDown() {
  // The popup opens when this press is released over the photo again.
  _photoPress =
      _stage.capturePointer(*profilePhoto, {.release = [this](const platform::TouchEvent& e) {
        _photoPress.reset();
        const platform::Rect area = profilePhoto->getBounds(nullptr);
        if (area.contains(e.stage))
          _main.imageChoose->showPopup(
              ImageChoose::kProfilePhoto,
              [this](const platform::PixelBufferPtr& b) { newUserPhoto(b); });
      }});
}

// Checks the picture before touching anything: a null or empty one is logged and leaves the popup,
// the save button and the record as they were.
void Profile::newUserPhoto(const platform::PixelBufferPtr& bitmap) {
  if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) {
    platform::log::line("The new profile photo could not be read; the photo stays as it was.");
    return;
  }
  saveProfile->setVisible(true);
  _main.imageChoose->hidePopup();
  // The central square, at the picture's full resolution.
  const int w = bitmap->width(), h = bitmap->height();
  // The shorter side sets the square and the excess is split evenly: 3000 by 4000 gives a side of
  // 3000 starting at (0, 500), and 4000 by 3000 starts at (500, 0). With an odd excess the integer
  // division leaves the extra pixel at the bottom or right.
  const int side = std::min(w, h);
  const platform::IntRect square = h > w ? platform::IntRect{0, (h - w) / 2, side, side}
                                         : platform::IntRect{(w - h) / 2, 0, side, side};
  platform::PixelBufferPtr cropped =
      platform::PixelBuffer::create(side, side, bitmap->transparent());
  cropped->copyPixels(*bitmap, square, {0, 0});
  newImage = cropped;
  _main.model->user_obj._userImage.clear();
  // Without this, a stored photo still being read would arrive later and replace the new one in
  // the frame.
  _photoLoad.cancel();
  showPhoto(cropped);
  // The header shows it at once, before anything is saved, from the same pixels.
  _main.mainMenu->setUserImage(std::make_shared<platform::Picture>(cropped, true));
}

void Profile::clearPhoto() {
  _photoLoad.cancel();
  _photoClip->removeChildren();
  _shownPhoto.reset();
}

void Profile::loadPhoto(const std::string& file) {
  // The name is joined to a directory below, and std::filesystem's operator/ discards the left
  // side when the right side is absolute. A name that fails the test is only logged, and the frame
  // stays empty.
  if (!isPlainFileName(file)) {
    platform::log::line("The profile photo has no usable file name: " + file);
    return;
  }
  const std::filesystem::path path =
      _main.environment().documentsDir / ".kelmora" / "images" / "profile" / file;
  // Read just large enough to cover the frame.
  _photoLoad = platform::loadPictureAsync(
      _stage.clock(), path, [this](platform::DecodedImage image) { photoLoaded(std::move(image)); },
      platform::PictureOrientation::Upright, scaledInt(kPhotoSide));
}

void Profile::photoLoaded(platform::DecodedImage image) {
  // A failed load leaves the frame empty, because setItems() cleared it before starting the load.
  if (!image.ok()) {
    platform::log::line("The profile photo could not be loaded: " + image.error);
    return;
  }
  showPhoto(image.pixels);
}

// Scaled, keeping its proportions, to cover the square, centred on it and cut to it.
void Profile::showPhoto(const platform::PixelBufferPtr& pixels) {
  _photoClip->removeChildren();
  const double side = scaled(kPhotoSide);
  // The shorter side is made to fill the square, so both dimensions must be above zero. With a
  // square of 150, a picture of 400 by 200 gets 150 / 200 = 0.75, becomes 300 by 150 and is placed
  // at x -75, y 0; the clip hides 75 on either side.
  const double scale = side / std::min(pixels->width(), pixels->height());
  _shownPhoto = std::make_shared<platform::Picture>(pixels, true);
  _shownPhoto->setName("userImage");
  _shownPhoto->setSmoothing(true);
  _shownPhoto->setScale(scale);
  _shownPhoto->setPosition(std::round((side - pixels->width() * scale) / 2),
                           std::round((side - pixels->height() * scale) / 2));
  _photoClip->addChild(_shownPhoto);
}

// --- the overlay -----------------------------------------------------------------------------

void Profile::saveProgress(int percent) {
  _preloader->saveProgress(percent);
}

void Profile::saveDone() {
  _preloader->saveDone();
}

void Profile::saveFailed(const std::string& text) {
  _preloader->saveFailed(text);
}

bool Profile::preloadShown() const {
  return _preloader->showing();
}

std::string Profile::preloadText() const {
  return _preloader->percentText();
}

}  // namespace kelmora
