#include "app/screens/Categories.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/WornButton.h"
#include "app/art/EmptyScenes.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIDivider.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/mobile/ui/events/UIListChangeEvent.h"
#include "app/screens/CalendarScreen.h"
#include "app/screens/FacebookView.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/SocialScreen.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// The header, in reference pixels.
constexpr double kPhotoX = 30, kPhotoY = 12;
constexpr double kPhotoSide = 79;
// The largest size any screen shows the stored photo at (the profile's frame): the photo,
// however large its file, is read just large enough to cover it.
constexpr double kLargestPhotoSide = 150;
constexpr double kNameX = 133, kNameY = 40;
constexpr double kNameSize = 30;
// The name stops short of the header's chevron on the right.
constexpr double kNameRightMargin = 140;
// The settings button in the footer.
constexpr double kSettingsX = 29, kSettingsY = 23;

// The list's rows, in reference pixels.
constexpr int kRowGap = 2;
constexpr double kDividerLabelSize = 25;
constexpr double kDividerPadding = 24;
constexpr double kCategoryLabelSize = 38;
constexpr double kFavoriteLabelSize = 35;
constexpr double kRowPadding = 28;
constexpr double kRowFontTransSeconds = 0.1;

constexpr const char* kFavoriteType = "fav";
// The favourites section while it has none: one row with a small picture and a line.
constexpr const char* kNoFavourites = "No favourites yet: save an outfit on the try-on screen.";
constexpr double kEmptyRowPicture = 112;
constexpr double kEmptyRowPadding = 14;
constexpr double kEmptyRowTextSize = 25;

// The kit makes a label's field the text size + 12 high, at the top of its row and as wide
// as the row from fontPadding on, so past the row's right end. Here it ends with the row (a
// row keeps its picture's width, also through changeSize()) and is as high as the whole
// line, descenders included (a rasterised label keeps only what its box holds), centred on
// the row's height.
void fitLabel(platform::TextField& field, double rowWidth, double rowHeight, int padding) {
  field.setWidth(rowWidth - padding);
  field.setHeight(
      std::max(field.boxHeight(), field.textHeight() + 2 * platform::TextField::kGutter));
  field.setY(std::round((rowHeight - field.boxHeight()) / 2));
}

}  // namespace

Categories::Categories(Main& main) : _main(main) {
  _canvas = fullViewPicture("CANVAS", "canvas");
  addChild(_canvas);
  buildHeader();
  buildFooter();
  buildList();
}

Categories::~Categories() {
  _main.appStage().removeRevealer(this);
  _photoLoad.cancel();
}

void Categories::buildHeader() {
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

  const platform::TextFormat f = textFormat(scaled(kNameSize), art::colour::kText);
  name_tf = makeLabel("name_tf", f);
  name_tf->setEllipsize(true);
  const double nameH = lineBoxHeight(f);
  name_tf->setSize(back->width() - scaled(kNameX) - scaled(kNameRightMargin), nameH);
  name_tf->setPosition(scaled(kNameX), scaled(kNameY));
  _header->addChild(name_tf);
  addChild(_header);

  // The profile opens on the touch-down itself, not on a release.
  _header->addEventListener(platform::TouchEvent::kBegin, [this](platform::Event&) {
    _main.navigator->goForvardScreen(ScreenIndex::Profile);
  });
}

void Categories::buildFooter() {
  _footer = std::make_shared<platform::Container>();
  _footer->setName("footer");
  std::shared_ptr<platform::Picture> back = Assets::getTexture("FOOTER");
  back->setSmoothing(true);
  _footer->addChild(back);
  _footer->setY(Device::viewHeight() - back->height());

  settings = std::make_shared<UIButton>(Assets::getTexture("SETTINGS_0"),
                                        Assets::getTexture("SETTINGS_1"));
  settings->setName("settings");
  settings->access().description = "Settings";
  settings->setPosition(scaled(kSettingsX), scaled(kSettingsY));
  settings->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    _main.navigator->goForvardScreen(ScreenIndex::Settings);
  });
  _footer->addChild(settings);
  calendarButton = makeCalendarButton();
  calendarButton->setPosition(
      std::round(settings->x() + settings->width() + scaled(kSettingsX) / 2), settings->y());
  calendarButton->addEventListener(TapEvent::TAP,
                                   [this](platform::Event&) { _main.calendarScreen->open(); });
  _footer->addChild(calendarButton);
  addChild(_footer);
}

void Categories::buildList() {
  // The header's height counts one pixel more than its picture: the list starts below its
  // edge line.
  const double headerH = _header->getChildAt(0)->height() + 1;
  const double footerH = _footer->getChildAt(0)->height();
  list = std::make_shared<UIList>(Device::viewWidth(), Device::viewHeight() - (headerH + footerH),
                                  headerH);
  list->setName("list");
  list->gap = kRowGap;
  addChild(list);
  list->on<UIListChangeEvent>(UIListChangeEvent::CHANGE, [this](UIListChangeEvent& e) {
    if (e.index == -1 || e.itemType != kFavoriteType) return;
    _main.mainMenu->activFavorite = e.index;
    _main.mainMenu->goToFavDisplay();
  });

  // The dividers are built once and go back into the list at every login.
  // A favourite asked for by name while the list is shown is scrolled into view.
  _main.appStage().addRevealer(this, [this](const std::string& name) {
    if (!favorites_arr || list->virtualCount() == 0 || !list->stage()) return false;
    for (const platform::DisplayObject* o = list.get(); o; o = o->parent())
      if (!o->visible()) return false;
    const auto it = std::find_if(favorites_arr->begin(), favorites_arr->end(),
                                 [&](const FavoriteRecord& f) { return f.name == name; });
    if (it == favorites_arr->end()) return false;
    const int at = static_cast<int>(it - favorites_arr->begin());
    list->revealVirtualRow(at);
    return list->virtualRow(at) != nullptr;
  });
  _divider0 = makeDivider("DIV_CAT", "CATEGORIES", 0);
  divider1 = makeDivider("DIV_FAV", "FAVOURITES", 1);
  _noFavourites = makeEmptyFavouritesRow();
}

std::shared_ptr<UIListItem> Categories::makeEmptyFavouritesRow() const {
  const double f = Device::screenFactor();
  const double side = std::round(kEmptyRowPicture * f), pad = std::round(kEmptyRowPadding * f);
  const int w = Device::viewWidth(), h = static_cast<int>(side + 2 * pad);
  // The three faces are one clear picture: the row has no look of its own.
  const platform::PixelBufferPtr clear = platform::PixelBuffer::create(w, h);
  auto face = [&] { return platform::Picture::create(clear, false); };
  auto row = std::make_shared<UIListItem>(face(), face(), face());
  row->setName("noFavourites");
  row->toggle = false;
  row->setFont(platform::kFontRegular);
  row->setFontSize(scaledInt(kEmptyRowTextSize));
  row->setFontColor(art::colour::kText);
  row->setFontColorDown(art::colour::kText);
  row->fontPadding = static_cast<int>(side + 3 * pad);
  row->setAligment("left");
  row->setLabel(kNoFavourites);
  platform::TextField& text = *row->textField();
  text.setMultiline(true);
  text.setWordWrap(true);
  // Its words stop left of the items sheet where it lies parked.
  fitLabel(text, std::round(art::measure::kSheetParkedX * f) - pad, h, row->fontPadding);
  auto picture = platform::Picture::create(
      art::drawEmptyScene(art::EmptyScene::Favourites, side / art::kEmptySceneSide), true);
  picture->setName("noFavouritesPicture");
  picture->setPosition(2 * pad, pad);
  row->addChild(picture);
  row->changeSize();
  return row;
}

std::shared_ptr<UIDivider> Categories::makeDivider(const char* texture, const char* label,
                                                   int index) const {
  auto divider = std::make_shared<UIDivider>(Assets::getTexture(texture));
  divider->setName(label);
  divider->index = index;
  divider->changeSize(Device::viewWidth(), 0);
  divider->setFont(platform::kFontRegular);
  divider->setFontSize(scaledInt(kDividerLabelSize));
  divider->setFontColor(art::colour::kGreyLight);
  divider->fontPadding = scaledInt(kDividerPadding);
  divider->setAligment("left");
  divider->setLabel(label);
  if (const auto& field = divider->textField())
    fitLabel(*field, divider->texture()->width(), divider->texture()->height(),
             divider->fontPadding);
  return divider;
}

std::shared_ptr<UIListItem> Categories::makeRow(const std::string& name, double labelSize) const {
  auto row =
      std::make_shared<UIListItem>(Assets::getTexture("ITEM_CAT"), Assets::getTexture("ITEM_CAT"),
                                   Assets::getTexture("ITEM_CAT"));
  row->setName(name);
  row->fontTransDuration = kRowFontTransSeconds;
  row->setFont(platform::kFontRegular);
  row->setFontSize(scaledInt(labelSize));
  row->setFontColor(art::colour::kText);
  row->setFontColorDown(art::colour::kAccent);
  row->fontPadding = scaledInt(kRowPadding);
  row->setAligment("left");
  row->setLabel(name);
  fitLabel(*row->textField(), row->upTexture()->width(), row->upTexture()->height(),
           row->fontPadding);
  return row;
}

std::shared_ptr<UIListItem> Categories::makeCategoryRow(const std::string& name) const {
  std::shared_ptr<UIListItem> row = makeRow(name, kCategoryLabelSize);
  row->toggle = true;
  row->changeSize();
  return row;
}

std::shared_ptr<UIListItem> Categories::makeFavoriteRow(const std::string& name) const {
  std::shared_ptr<UIListItem> row = makeRow(name, kFavoriteLabelSize);
  row->toggle = false;
  row->itemType = kFavoriteType;
  row->rasterFont();
  row->changeSize();
  return row;
}

// --- the list ------------------------------------------------------------------------------

void Categories::addCategories(const CategoryRecords& rows) {
  list->destroyList();
  _categoryRows.clear();
  favlistItems_arr.clear();
  favorites_arr.reset();
  categories_arr = rows;

  list->addDividerItem(_divider0);
  for (const CategoryRecord& category : rows) {
    std::shared_ptr<UIListItem> row = makeCategoryRow(category.name);
    // Added before the list's own, so it runs first.
    row->addEventListener(TapEvent::TAP,
                          [this, raw = row.get()](platform::Event&) { onCategoryTap(*raw); });
    list->addItem(row);
    _categoryRows.push_back(std::move(row));
  }
  list->addDividerItem(divider1);
  showNoFavourites(true);
  if (rows.empty()) return;

  MainMenu& menu = *_main.mainMenu;
  _main.model->activCatId = rows.front().id;
  menu.setHeaderCategory(rows.front().name);
  // A new login: the grid may still hold the pieces of the user before, and a read that
  // fails would leave them there.
  menu.deleteItems();
  menu.loadItems(_main.model->activCatId);
  _categoryRows.front()->onUIButtonActivate();
  _main.model->loadFavorites();
}

void Categories::onCategoryTap(const UIListItem& row) {
  const int at = row.index - 1;
  if (at < 0 || at >= static_cast<int>(categories_arr.size())) return;
  MainMenu& menu = *_main.mainMenu;
  menu.showItems();
  _main.model->activCatId = categories_arr[static_cast<size_t>(at)].id;
  menu.setHeaderCategory(row.name());
  menu.itemsScreen->clearList();
  _main.model->loadItems(_main.model->activCatId);
}

void Categories::addFavorites(const std::optional<FavoriteRecords>& rows) {
  // Called once per login after the list was rebuilt; a repeated read replaces the section.
  dropFavoriteRows();
  favorites_arr = rows;
  if (rows) addFavoriteRows(*rows);
}

void Categories::addNewFavorites(const FavoriteRecords& rows) {
  dropFavoriteRows();
  favorites_arr = rows;
  addFavoriteRows(rows);
}

void Categories::removeFavorites() {
  dropFavoriteRows();
  favorites_arr.reset();
  showNoFavourites(true);
}

int Categories::firstFavoritePosition() const {
  // The "CATEGORIES" divider, the categories, the "FAVOURITES" divider.
  return static_cast<int>(categories_arr.size()) + 2;
}

void Categories::showNoFavourites(bool shown) {
  const bool listed = _noFavourites->parent_class() != nullptr;
  if (shown && !listed) list->addItem(_noFavourites);
  if (!shown && listed) list->removeItems(std::vector<std::shared_ptr<UIListItem>>{_noFavourites});
}

void Categories::addFavoriteRows(const FavoriteRecords& rows) {
  // The first favourite takes the place of the empty section's row.
  showNoFavourites(rows.empty());
  if (rows.empty()) return;
  list->setVirtualRows(
      static_cast<int>(rows.size()), [this](int at) { return favoriteRow(at); },
      [this](int, const std::shared_ptr<UIListItem>& row) { favoriteRowReleased(row); });
}

std::shared_ptr<UIListItem> Categories::favoriteRow(int at) {
  if (!favorites_arr || at < 0 || static_cast<size_t>(at) >= favorites_arr->size()) return nullptr;
  std::shared_ptr<UIListItem> row = makeFavoriteRow((*favorites_arr)[static_cast<size_t>(at)].name);
  row->index = list->firstVirtualIndex() + at;
  const auto after = std::find_if(
      favlistItems_arr.begin(), favlistItems_arr.end(),
      [&](const std::shared_ptr<UIListItem>& other) { return other->index > row->index; });
  favlistItems_arr.insert(after, row);
  return row;
}

void Categories::favoriteRowReleased(const std::shared_ptr<UIListItem>& row) {
  std::erase(favlistItems_arr, row);
}

void Categories::dropFavoriteRows() {
  // The tail never moved the layout cursor: the next row added takes the place of the first
  // favourite.
  list->setVirtualRows(0, nullptr, nullptr);
  favlistItems_arr.clear();
}

// --- the header ----------------------------------------------------------------------------

void Categories::setUser(const UserRecord& user) {
  _photoLoad.cancel();
  _pictureFetch.renew();
  image_sp->removeChildren();
  user_obj = user;
  name_tf->setText(user._userName);
  // The share popup's Facebook form shows this user from now on: the name at once, the
  // picture once it has loaded (never the one of a user logged in before).
  _main.socialPopup->facebookView->setItems(nullptr);

  // A Facebook user's picture is the Graph picture's address, unless they chose a photo of
  // their own on the profile: that one lies in the profile folder under their id.
  if (_main.facebookLogin_bool && !isPlainFileName(user._userImage)) {
    fetchFacebookPicture(user._userImage);
    return;
  }
  if (user._userImage.empty()) {
    userReady();
    return;
  }
  if (!isPlainFileName(user._userImage)) {
    platform::log::line("The profile photo has no usable file name: " + user._userImage);
    userReady();
    return;
  }
  loadPhoto(_main.environment().documentsDir / ".kelmora" / "images" / "profile" / user._userImage);
}

void Categories::showUserName(const std::string& name) {
  user_obj._userName = name;
  name_tf->setText(name);
  _main.socialPopup->facebookView->showName(name);
}

void Categories::setUserImage(const std::shared_ptr<platform::Picture>& bitmap) {
  // A stored photo still loading is older than this one: it no longer takes the frame.
  _photoReplaced = true;
  image_sp->removeChildren();
  if (bitmap) showPhoto(bitmap);
}

void Categories::showPhoto(const std::shared_ptr<platform::Picture>& photo) {
  const double side = scaled(kPhotoSide);
  photo->setName("userImage");
  photo->setSmoothing(true);
  photo->setWidth(side);
  photo->setHeight(side);
  image_sp->addChild(photo);
}

void Categories::loadPhoto(const std::filesystem::path& file) {
  _photoReplaced = false;
  // Decoded no larger than the square it is shown in.
  _photoLoad = platform::loadPictureAsync(
      _main.appStage().clock(), file,
      [this](platform::DecodedImage image) { photoLoaded(std::move(image)); },
      platform::PictureOrientation::Upright, scaledInt(kLargestPhotoSide),
      platform::OverLimit::Refuse);
}

void Categories::photoLoaded(platform::DecodedImage image) {
  if (!image.ok()) {
    platform::log::line("The profile photo could not be loaded: " + image.error);
    userReady();
    return;
  }
  if (_photoReplaced) {
    userReady();
    return;
  }
  photoReady(image.pixels);
}

void Categories::fetchFacebookPicture(const std::string& address) {
  _photoReplaced = false;
  platform::SocialService* social = _main.social();
  _pictureFetch.renew();
  // A later user, or the view going, drops the answer of this fetch.
  const Liveness::Token current = _pictureFetch.token();
  const bool started =
      social && social->fetchPicture(address, [this, current](platform::PixelBufferPtr pixels) {
        if (!current) return;
        _pictureFetch.renew();
        // Without a picture (the service has logged why) the header stays without a photo.
        if (!pixels || _photoReplaced) {
          userReady();
          return;
        }
        photoReady(centredSquare(pixels));
      });
  if (!started) {
    _pictureFetch.renew();
    platform::log::line("The Facebook picture cannot be loaded on this platform.");
    userReady();
  }
}

platform::PixelBufferPtr Categories::centredSquare(const platform::PixelBufferPtr& pixels) {
  const int side = std::min(pixels->width(), pixels->height());
  if (side == pixels->width() && side == pixels->height()) return pixels;
  auto square = platform::PixelBuffer::create(side, side, pixels->transparent(), 0);
  square->copyPixels(
      *pixels, {(pixels->width() - side) / 2, (pixels->height() - side) / 2, side, side}, {0, 0});
  return square;
}

void Categories::photoReady(const platform::PixelBufferPtr& pixels) {
  showPhoto(std::make_shared<platform::Picture>(pixels, true));
  // The record keeps a picture of its own over the same pixels, for the other screens.
  _main.model->user_obj._userImageBitmap = std::make_shared<platform::Picture>(pixels, true);
  _main.socialPopup->facebookView->setItems(_main.model->user_obj._userImageBitmap);
  userReady();
}

void Categories::userReady() {
  _main.profile->setItems(_main.model->user_obj);
  _main.mainMenu->startApp();
}

}  // namespace kelmora
