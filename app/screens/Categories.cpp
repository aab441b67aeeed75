#include "app/screens/Categories.h"

#include <cmath>
#include <string>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// The header, in reference pixels.
constexpr double kPhotoX = 30, kPhotoY = 12;
constexpr double kPhotoSide = 79;
constexpr double kNameX = 133, kNameY = 40;
constexpr double kNameSize = 30;
// The name stops short of the header's chevron on the right.
constexpr double kNameRightMargin = 140;
constexpr uint32_t kTextColor = 0x32393D;

double scaled(double reference) {
  return std::round(reference * Model::getscreenFactor());
}

}  // namespace

Categories::Categories(Main& main) : _main(main) {
  _canvas = Assets::getTexture("CANVAS");
  _canvas->setName("canvas");
  _canvas->setWidth(Model::viewWidth());
  _canvas->setHeight(Model::viewHeight());
  addChild(_canvas);

  // The header is one touch target, whatever lies under the finger.
  _header = std::make_shared<platform::Container>();
  _header->setName("header");
  _header->setChildrenTakeTouches(false);
  std::shared_ptr<platform::Picture> back = Assets::getTexture("HEADER");
  back->setSmoothing(true);
  _header->addChild(back);

  image_sp = std::make_shared<platform::Container>();
  image_sp->setName("image_sp");
  image_sp->setPosition(scaled(kPhotoX), scaled(kPhotoY));
  _header->addChild(image_sp);

  name_tf = std::make_shared<platform::TextField>();
  name_tf->setName("name_tf");
  name_tf->setTakesTouches(false);
  name_tf->setSelectable(false);
  name_tf->setMultiline(false);
  platform::TextFormat f;
  f.font = platform::kFontRegular;
  f.size = scaled(kNameSize);
  f.color = kTextColor;
  name_tf->setDefaultTextFormat(f);
  name_tf->setText("Ag");
  const double nameH = name_tf->textHeight() + 2 * platform::TextField::kGutter;
  name_tf->setText("");
  name_tf->setSize(back->width() - scaled(kNameX) - scaled(kNameRightMargin), nameH);
  name_tf->setPosition(scaled(kNameX), scaled(kNameY));
  _header->addChild(name_tf);
  addChild(_header);
}

Categories::~Categories() {
  _photoLoad.cancel();
}

void Categories::setUser(const UserRecord& user) {
  _photoLoad.cancel();
  image_sp->removeChildren();
  user_obj = user;
  name_tf->setText(user._userName);

  if (_main.facebookLogin_bool) {
    // FIXME: the Facebook picture at user._userImage is fetched here once pictures can be
    // loaded from addresses; until then the header shows no photo.
    platform::log::line("The Facebook picture cannot be loaded on this platform.");
    userReady();
    return;
  }
  if (user._userImage.empty()) {
    userReady();
    return;
  }
  loadPhoto(_main.environment().documentsDir / ".kelmora" / "images" / "profile" / user._userImage);
}

void Categories::loadPhoto(const std::filesystem::path& file) {
  _photoLoad = platform::loadPictureAsync(
      _main.appStage().clock(), file,
      [this](platform::DecodedImage image) { photoLoaded(std::move(image)); });
}

void Categories::photoLoaded(platform::DecodedImage image) {
  if (!image.ok()) {
    platform::log::line("The profile photo could not be loaded: " + image.error);
    userReady();
    return;
  }
  const double side = scaled(kPhotoSide);
  auto photo = std::make_shared<platform::Picture>(image.pixels, true);
  photo->setName("userImage");
  photo->setWidth(side);
  photo->setHeight(side);
  image_sp->addChild(photo);
  // The record keeps a picture of its own over the same pixels, for the other screens.
  _main.model->user_obj._userImageBitmap = std::make_shared<platform::Picture>(image.pixels, true);
  // FIXME: the Facebook share form takes the photo here (setItems) once it exists.
  userReady();
}

void Categories::userReady() {
  // FIXME: the profile screen takes Model.user_obj here (setItems) once it exists.
  _main.mainMenu->startApp();
}

void Categories::removeFavorites() {}

}  // namespace kelmora
