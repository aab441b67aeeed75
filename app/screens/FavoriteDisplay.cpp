/*
 * Shows one saved outfit at a time and lets the user page, delete, share, mark as worn, edit or
 * duplicate it. Paging, arrival and deletion settle activIndex and direction, then loadFavorite()
 * starts an asynchronous load whose result comes back through pictureLoaded() to change(), which
 * slides the old picture out and the new one in. direction is read when the picture arrives, so it
 * has to be set before the load is asked for. The main menu calls hideImage() before moving here;
 * the first load waits for TRANS_COMPLETE. _goBackPress marks a leave under way: it blocks further
 * input, and the next TRANS_COMPLETE clears it together with the pictures.
 */
#include "app/screens/FavoriteDisplay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/apputils/WornButton.h"
#include "app/art/Artwork.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/WornPopup.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "app/screens/SocialScreen.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {

// Stands in the footer until the first loadFavorite() writes a real name.
constexpr const char* kNoName = "Item Name";
constexpr double kSlideSeconds = 0.3;
constexpr double kTrashScale = 0.8;
// Alpha of a button that takes no touches at the moment; the two are set together.
constexpr double kUnusable = 0.3;
// Reference pixels, multiplied by the screen factor.
constexpr double kNameSize = 35;

}  // namespace

// Children added later lie on top, so the picture area goes in before the header and footer and
// sliding pictures pass beneath both bars.
FavoriteDisplay::FavoriteDisplay(Main& main) : _main(main), _stage(main.appStage()) {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _back = fullViewPicture("CANVAS", "favCanvas");
  addChild(_back);
  _pictures = std::make_shared<platform::Container>();
  _pictures->setName("favPictures");
  addChild(_pictures);

  _header = std::make_shared<platform::Container>();
  _header->setName("favHeader");
  auto headerBar = Assets::getTexture("TRYON_HEADER");
  headerBar->setName("favHeaderBack");
  _header->addChild(headerBar);
  _headerHeight = static_cast<int>(std::round(headerBar->height()));
  // Puts local y 0 of the picture area at the header's lower edge, which is why change() can place
  // pictures at y 0.
  _pictures->setY(_headerHeight);
  _backButton = makeButton("favBack", "ITEMTRYON_BUTTON");
  _backButton->access().description = "Back";
  _header->addChild(_backButton);
  _trash = makeButton("deleteFav", "TRASH_BUTTON");
  _trash->access().description = "Delete the outfit";
  _trash->setScale(kTrashScale);
  // Centred in the view and in the header bar. In a view 750 wide, a trash button 80 wide gets x =
  // (750 - 80) / 2 = 335.
  _trash->setPosition(std::round((viewW - _trash->width()) / 2),
                      std::round((_headerHeight - _trash->height()) / 2));
  _header->addChild(_trash);
  // Edit to the trash button's left, Duplicate to its right, at its scale.
  auto face = [](art::OutfitButton which, bool pressed) {
    // These two faces are drawn in code at reference size, so the screen factor is applied here
    // and the button's own scale comes on top of it.
    auto picture =
        std::make_shared<platform::Picture>(art::drawOutfitButton(which, pressed), false);
    picture->setScale(Device::screenFactor());
    return picture;
  };
  _edit = std::make_shared<UIButton>(face(art::OutfitButton::Edit, false),
                                     face(art::OutfitButton::Edit, true));
  _edit->setName("editFav");
  _edit->access().description = "Edit the outfit";
  _duplicate = std::make_shared<UIButton>(face(art::OutfitButton::Duplicate, false),
                                          face(art::OutfitButton::Duplicate, true));
  _duplicate->setName("duplicateFav");
  _duplicate->access().description = "Duplicate the outfit";
  for (const auto& button : {_edit, _duplicate}) {
    button->setScale(kTrashScale);
    button->setY(_trash->y());
    _header->addChild(button);
  }
  // The neighbours are placed from the trash button's final position and scale, so this has to
  // follow both. With the trash button at x 335 and all three 80 wide, Edit lands at 255 and
  // Duplicate at 415.
  _edit->setX(_trash->x() - _edit->width());
  _duplicate->setX(_trash->x() + _trash->width());
  _share = makeButton("shareFav", "SOCIAL_BUTTON");
  _share->access().description = "Share";
  _share->setX(viewW - _share->width());
  _header->addChild(_share);
  _worn = makeWornButton();
  _worn->access().description = "Worn";
  _worn->setX(_share->x() - _worn->width());
  _header->addChild(_worn);

  _footer = std::make_shared<platform::Container>();
  _footer->setName("favFooter");
  auto footerBar = Assets::getTexture("TRYON_FOOTER");
  footerBar->setName("favFooterBack");
  _footer->addChild(footerBar);
  const double footerH = std::round(footerBar->height());
  // missingPicture() also reads this y, as the lower end of the picture area.
  _footer->setY(viewH - footerH);
  _prev = makeButton("prevFav", "PREVFAV");
  _prev->access().description = "Previous outfit";
  _footer->addChild(_prev);
  _next = makeButton("nextFav", "NEXTFAV");
  _next->access().description = "Next outfit";
  _next->setX(viewW - _next->width());
  _footer->addChild(_next);
  const platform::TextFormat nameFormat =
      textFormat(scaledInt(kNameSize), art::colour::kText, platform::TextAlign::Center);
  _name = makeLabel("favTitle", nameFormat);
  _name->setEllipsize(true);
  const double nameH = std::ceil(lineBoxHeight(nameFormat));
  // The name gets exactly the room between the two paging buttons: with Previous ending at 100 and
  // Next starting at 650 it is 550 wide from x 100. A longer name is shortened by the ellipsis
  // rather than running under a button.
  _name->setSize(_next->x() - (_prev->x() + _prev->width()), nameH);
  _name->setPosition(_prev->x() + _prev->width(), std::round((footerH - nameH) / 2));
  _name->setText(kNoName);
  _footer->addChild(_name);

  addChild(_header);
  addChild(_footer);

  _backButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onBack(); });
  _trash->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { openDelete(); });
  _share->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onShare(); });
  _worn->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onWorn(); });
  _prev->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { showPrevious(); });
  _next->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { showNext(); });
  _edit->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { openOnCanvas(false); });
  _duplicate->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { openOnCanvas(true); });
  on<platform::SwipeEvent>(platform::SwipeEvent::kSwipe,
                           [this](platform::SwipeEvent& e) { onSwipe(e); });

  // The arrival and the keys come from Main and the stage, not from a child of this screen, so
  // their handles are kept in members. Both handlers check the active screen, because they are
  // also called while another screen is on view.
  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
  _keys = _stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown, [this](platform::KeyboardEvent& e) { onKey(e); });
}

// The slides and loads hold callbacks into this screen: they stop with it.
FavoriteDisplay::~FavoriteDisplay() {
  clearPictures();
}

// Builds a button from a pair of textures that share a stem: "PREVFAV" gives "PREVFAV_UP" and
// "PREVFAV_DOWN".
std::shared_ptr<UIButton> FavoriteDisplay::makeButton(const std::string& name,
                                                      const std::string& picture) {
  auto button = std::make_shared<UIButton>(Assets::getTexture(picture + "_UP"),
                                           Assets::getTexture(picture + "_DOWN"));
  button->setName(name);
  return button;
}

// A list that is not there counts as empty, so callers need no check of their own before comparing
// the count.
int FavoriteDisplay::favoriteCount() const {
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  return favorites ? static_cast<int>(favorites->size()) : 0;
}

// --- arrival and leaving ----------------------------------------------------------------------

void FavoriteDisplay::hideImage() {
  // The first picture after an arrival enters from the right, whatever the last move of the
  // previous visit was.
  direction = 1;
  clearPictures();
  updatePaging();
}

// Has to be called again whenever the number of favourites may have changed; hideImage() and
// deleteFav() do so, plain paging does not need it.
void FavoriteDisplay::updatePaging() {
  const bool usable = favoriteCount() != 1;
  for (const auto& button : {_prev, _next}) {
    button->setAlpha(usable ? 1 : kUnusable);
    button->setTakesTouches(usable);
  }
}

// Handles the end of a leave first, whichever screen the event names: the pictures stay on view
// during the transition and are dropped only now.
void FavoriteDisplay::onTransComplete(int screen) {
  if (_goBackPress) {
    clearPictures();
    _goBackPress = false;
    return;
  }
  // A back move that another part made also names this screen: only an arrival counts.
  if (screen != ScreenIndex::FavoriteDisplay ||
      Navigator::activScreen() != ScreenIndex::FavoriteDisplay)
    return;
  // Gestures are switched on once the screen has arrived; onBack() and deleteFav() switch input
  // off again when they leave.
  _stage.setInputMode(platform::InputMode::Gesture);
  const int chosen = _main.mainMenu->activFavorite;
  // -1 means that no favourite is chosen; the picture area then stays empty.
  if (chosen == -1) return;
  // activFavorite counts positions in the main menu's list, where the favourites begin at
  // firstFavoritePosition(); activIndex counts from 0 in favorites_arr. With the first favourite
  // at position 2, a chosen position of 5 gives index 3.
  activIndex = chosen - _main.mainMenu->catScreen->firstFavoritePosition();
  loadFavorite();
}

// A second press during the transition is ignored, so the navigator goes back one screen, not two.
// Loads are cancelled so that no picture slides in while the screen is leaving.
void FavoriteDisplay::onBack() {
  if (Navigator::activScreen() != ScreenIndex::FavoriteDisplay || _goBackPress) return;
  cancelLoads();
  _main.navigator->goBackScreen();
  _goBackPress = true;
  _stage.setInputMode(platform::InputMode::None);
}

void FavoriteDisplay::onKey(platform::KeyboardEvent& e) {
  if (e.key != platform::Key::Escape || e.isDefaultPrevented()) return;
  if (Navigator::activScreen() != ScreenIndex::FavoriteDisplay || !visible()) return;
  // An open popup has the key to itself: the stage hands it here only while none is.
  e.preventDefault();
  onBack();
}

// --- showing a favourite ----------------------------------------------------------------------

void FavoriteDisplay::loadFavorite() {
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  // An index outside the list leaves the name and the picture as they are.
  if (!favorites || activIndex < 0 || activIndex >= static_cast<int>(favorites->size())) return;
  const FavoriteRecord& favorite = (*favorites)[static_cast<size_t>(activIndex)];
  // The reverse of the conversion in onTransComplete(): it keeps the main menu's choice on the
  // outfit shown here after paging, so that a deletion started here concerns that outfit.
  _main.mainMenu->activFavorite = activIndex + _main.mainMenu->catScreen->firstFavoritePosition();
  _name->setText(favorite.name);
  updateOpening();
  // Until this favourite's picture is in, Share has nothing to send: never the picture of
  // another outfit under this one's name.
  _main.model->getDressedImage.reset();
  // The load gets its heap address before it starts, because the callback must know which entry of
  // _loads it belongs to. The address stays the same when the vector grows, which an index or an
  // iterator would not promise.
  auto load = std::make_unique<platform::PictureLoad>();
  platform::PictureLoad* key = load.get();
  // Checked before favoriteFile() builds a path from the name, so a stored name that is more than
  // a plain file name never reaches the loader.
  if (!isPlainFileName(favorite.image)) {
    // A name that is no file of the favourites folder is read as a missing file.
    platform::log::line("The favourite's picture could not be loaded: " + favorite.image);
    _main.model->tell(Model::kPictureUnreadable);
    change(missingPicture());
    return;
  }
  // Shown and shared at the size it was saved at; a file past the picture limit is none the
  // app wrote.
  *load = platform::loadPictureAsync(
      _stage.clock(), _main.model->favoriteFile(favorite.image),
      [this, key](platform::DecodedImage image) { pictureLoaded(key, std::move(image)); },
      platform::PictureOrientation::Upright, 0, platform::OverLimit::Refuse);
  _loads.push_back(std::move(load));
}

// Runs when a load ends, well or badly. `load` serves only as a key to compare with and is not
// dereferenced.
void FavoriteDisplay::pictureLoaded(const platform::PictureLoad* load,
                                    platform::DecodedImage image) {
  const auto at =
      std::find_if(_loads.begin(), _loads.end(), [load](const auto& l) { return l.get() == load; });
  // Taken out before anything else, on failure too: onShare() reads an empty _loads as "nothing is
  // still loading".
  if (at != _loads.end()) _loads.erase(at);
  if (!image.ok()) {
    platform::log::line("The favourite's picture could not be loaded: " + image.error);
    _main.model->tell(Model::kPictureUnreadable);
    _main.model->getDressedImage.reset();
    change(missingPicture());
    return;
  }
  // The share picture shares the loaded pixels.
  _main.model->getDressedImage = std::make_shared<platform::Picture>(image.pixels, true);
  // A second Picture over the same pixels: this one is moved and removed by the slides, while the
  // one kept for sharing stays untouched by them.
  auto picture = std::make_shared<platform::Picture>(image.pixels, true);
  picture->setName("favPicture");
  change(picture);
}

std::shared_ptr<platform::Picture> FavoriteDisplay::missingPicture() const {
  // The area between the header and the footer, where the outfit would be.
  const int w = static_cast<int>(std::round(Device::viewWidth()));
  // With the footer at y 1200 and a header 90 high the drawing is 1110 high.
  const int h = static_cast<int>(std::round(_footer->y() - _headerHeight));
  platform::PixelBufferPtr pixels = art::drawMissingPicture(w, h);
  // Without pixels the result is null, which change() takes as "slide the old picture out and show
  // nothing".
  if (!pixels) return nullptr;
  auto picture = std::make_shared<platform::Picture>(std::move(pixels), true);
  picture->setName("favMissing");
  return picture;
}

void FavoriteDisplay::change(const std::shared_ptr<platform::Picture>& incoming) {
  const double viewW = Device::viewWidth();
  // Old and new move the same way. With direction 1 in a view 750 wide, the old picture goes to
  // -750 while the new one starts at 750 and goes to 0; with -1 both signs turn.
  if (_shown) slide(_shown, -direction * viewW, /*removeAtEnd=*/true);
  // Replaced before the outgoing slide can end, because its completion compares the picture with
  // _shown to decide on removal.
  _shown = incoming;
  if (!incoming) return;
  incoming->setPosition(direction * viewW, 0);
  _pictures->addChild(incoming);
  slide(incoming, 0, /*removeAtEnd=*/false);
}

// Moves a picture to `toX` and keeps the tween, so that clearPictures() can stop it early.
void FavoriteDisplay::slide(const std::shared_ptr<platform::Picture>& picture, double toX,
                            bool removeAtEnd) {
  // Finished tweens are dropped here, on the next slide, so the list does not grow with every page
  // turned.
  std::erase_if(_slides, [](const platform::TweenPtr& t) { return !t->active(); });
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, toX}};
  vars.roundPixels = true;
  if (removeAtEnd) {
    // The callback needs the pointer only to compare and to name the child to remove; the picture
    // stays a child of the area until then. The picture on view is never removed this way.
    platform::Picture* raw = picture.get();
    vars.onComplete = [this, raw] {
      if (raw != _shown.get()) _pictures->removeChild(raw);
    };
  }
  _slides.push_back(_stage.tweens().to(picture, kSlideSeconds, std::move(vars)));
}

// Cancels before destroying. Pictures already on view and their slides are left alone, which lets
// onBack() use it while the screen is still visible.
void FavoriteDisplay::cancelLoads() {
  for (const auto& load : _loads) load->cancel();
  _loads.clear();
}

// Loads and slides are stopped before the children go, so nothing can add a picture to the emptied
// area or move one that has left it.
void FavoriteDisplay::clearPictures() {
  cancelLoads();
  for (const platform::TweenPtr& t : _slides) t->kill();
  _slides.clear();
  _pictures->removeChildren();
  _shown.reset();
}

// Called for each favourite loaded, since the answer depends on that outfit's recipe; an index
// outside the list disables both buttons.
void FavoriteDisplay::updateOpening() {
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  const bool shown =
      favorites && activIndex >= 0 && activIndex < static_cast<int>(favorites->size());
  const bool usable = shown && !(*favorites)[static_cast<size_t>(activIndex)].recipe.empty();
  for (const auto& button : {_edit, _duplicate}) {
    button->setAlpha(usable ? 1 : kUnusable);
    button->setTakesTouches(usable);
  }
}

void FavoriteDisplay::openOnCanvas(bool asNew) {
  if (Navigator::activScreen() != ScreenIndex::FavoriteDisplay || _goBackPress) return;
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  if (!favorites || activIndex < 0 || activIndex >= static_cast<int>(favorites->size())) return;
  // Copied, so that the record handed to the canvas does not depend on the model's list staying
  // unchanged.
  const FavoriteRecord favorite = (*favorites)[static_cast<size_t>(activIndex)];
  if (favorite.recipe.empty()) return;
  // The record's recipe field only tells that there is one; the recipe itself is fetched by the
  // outfit's id. If that fails or names no folder, the user is told and this screen stays.
  const std::optional<OutfitRecipe> recipe = _main.model->outfitRecipe(favorite.id);
  if (!recipe || recipe->folder.empty()) {
    _main.model->tell(Model::kPictureUnreadable);
    return;
  }
  cancelLoads();
  // The canvas is given its outfit before the move, so it is filled by the time the transition
  // begins.
  _main.tryon->openOutfit(favorite, *recipe, asNew);
  _main.navigator->goForvardScreen(ScreenIndex::Tryon);
}

// --- paging -----------------------------------------------------------------------------------

void FavoriteDisplay::showNext() {
  // Below two favourites there is nothing to page to; this also covers an empty list.
  const int count = favoriteCount();
  if (count < 2) return;
  direction = 1;
  // With three favourites the index runs 0, 1, 2 and then 0 again.
  activIndex = activIndex + 1 >= count ? 0 : activIndex + 1;
  loadFavorite();
}

void FavoriteDisplay::showPrevious() {
  const int count = favoriteCount();
  if (count < 2) return;
  direction = -1;
  // With three favourites the step back from 0 goes to 2.
  activIndex = activIndex - 1 < 0 ? count - 1 : activIndex - 1;
  loadFavorite();
}

void FavoriteDisplay::onSwipe(const platform::SwipeEvent& e) {
  if (Navigator::activScreen() != ScreenIndex::FavoriteDisplay || _goBackPress) return;
  // One action at most per swipe, and a horizontal step is looked at first. A downward swipe does
  // nothing.
  if (e.offsetX == -1)
    showNext();
  else if (e.offsetX == 1)
    showPrevious();
  else if (e.offsetY == -1)
    openDelete();
}

// --- delete and share -------------------------------------------------------------------------

void FavoriteDisplay::openDelete() {
  if (favoriteCount() == 0) return;
  // The order inside the callback matters: deleteFav() counts the favourites and expects the
  // deleted one to be gone from the list already.
  _main.deleteItem->showPopup(DeletePopup::kFavorite, [this] {
    _main.mainMenu->deleteFavorite();
    deleteFav();
  });
}

void FavoriteDisplay::deleteFav() {
  const int count = favoriteCount();
  direction = -1;
  // Deleting index 2 of three leaves two and moves to index 1. Deleting index 0 of three gives -1,
  // which wraps to index 1, the last of the two left.
  activIndex -= 1;
  if (activIndex < 0 && count > 0) activIndex = count - 1;
  // After the last one the index stays outside the list, which the bounds checks in this class
  // reject, and the screen leaves in the same way as onBack().
  if (count == 0) {
    clearPictures();
    _main.navigator->goBackScreen();
    _stage.setInputMode(platform::InputMode::None);
    _goBackPress = true;
    return;
  }
  // The deleted picture disappears at once instead of sliding out; only the next one slides in,
  // from the left.
  clearPictures();
  updatePaging();
  loadFavorite();
}

void FavoriteDisplay::onWorn() {
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  if (!favorites || activIndex < 0 || activIndex >= static_cast<int>(favorites->size())) return;
  // The id is copied into the callback because the date is chosen later: an index could by then
  // point to another outfit.
  const std::string favId = (*favorites)[static_cast<size_t>(activIndex)].id;
  _main.wornPopup->open(_main.model->today(), [this, favId](const CalendarDate& date) {
    _main.model->markWorn(date, favId, {});
  });
}

void FavoriteDisplay::onShare() {
  // The popup sends Model.getDressedImage, which the last loaded favourite's picture set;
  // while none has loaded (or the last one could not be) there is nothing to send.
  if (!_main.model->getDressedImage) {
    platform::log::line("The outfit's picture is not ready to share.");
    // Still loading says nothing; a picture that could not be read says so again.
    if (_loads.empty()) _main.model->tell(Model::kPictureUnreadable);
    return;
  }
  _main.socialPopup->showItem();
}

}  // namespace kelmora
