#include "app/Model.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/Main.h"
#include "app/apputils/DeviceProfiles.h"
#include "app/apputils/Navigator.h"
#include "app/model/StartupRecovery.h"
#include "app/objects/Item.h"
#include "app/popup/Notice.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Categories.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/StartScreen.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "platform/io/KillPoint.h"

namespace kelmora {

namespace fs = std::filesystem;
using platform::AsyncImageEncoder;
using platform::EncodeProgressEvent;
using platform::ImageFormat;
using platform::PixelBufferPtr;

namespace {
constexpr double kStartTimerMs = 1000;
// The profile is chosen on this tick of the start timer, about two seconds after start.
constexpr int kStartTick = 2;
// The base address of the Facebook Graph picture endpoint: a build setting
// (KELMORA_GRAPH_PICTURE_BASE in CMake).
constexpr std::string_view kGraphPictureEndpoint = KELMORA_GRAPH_PICTURE_BASE;

bool hasPixels(const PixelBufferPtr& b) {
  return b && b->width() > 0 && b->height() > 0;
}

// Progress as the overlays show it: a whole percentage, rounded down, so that it never
// reaches 100 while pixels remain.
int percentOf(const EncodeProgressEvent& e) {
  return e.total() > 0 ? static_cast<int>(e.done() * 100 / e.total()) : 0;
}

// An encoder with the slice length of its format (50 ms for PNG, 4 ms for JPEG) whose
// reports go to the handlers: `progress` (may be empty) with whole percentages, `complete`
// once the bytes can be taken, `failed` after a failure the encoder has logged itself.
std::unique_ptr<AsyncImageEncoder> makeEncoder(platform::FrameClock& clock, ImageFormat format,
                                               std::function<void(int)> progress,
                                               std::function<void()> complete,
                                               std::function<void()> failed) {
  const double sliceMs =
      format == ImageFormat::Png ? AsyncImageEncoder::kPngSliceMs : AsyncImageEncoder::kJpegSliceMs;
  auto encoder = std::make_unique<AsyncImageEncoder>(clock, format, sliceMs);
  if (progress)
    encoder->on<EncodeProgressEvent>(
        EncodeProgressEvent::kType, [progress](EncodeProgressEvent& e) { progress(percentOf(e)); });
  encoder->addEventListener(platform::events::kComplete,
                            [complete](platform::Event&) { complete(); });
  encoder->addEventListener(platform::EncodeErrorEvent::kType,
                            [failed](platform::Event&) { failed(); });
  return encoder;
}

// One side of a scaled picture: cut toward zero, at least 1 and at most the pixel store's
// limit. A product meant to be whole often lands a hair below it (777 x (405 / 777) is
// 404.99999999999994), so values within a few units of the last place count as whole.
int scaledSide(int side, double scale) {
  const double v = side * scale;
  if (!(v < platform::kMaxDecodedSide)) return std::isnan(v) ? 1 : platform::kMaxDecodedSide;
  const int whole = static_cast<int>(std::floor(v + v * 1e-12));
  return std::max(1, whole);
}

}  // namespace

Model::Model(Main& main) : _main(main), _pictures(main.environment().documentsDir) {
  _mainRef = &main;
  Device::setPlatform(main.environment().platformId);
  _startTimer = std::make_unique<platform::Timer>(main.appStage().clock(), kStartTimerMs);
  _startTimer->addEventListener(platform::TimerEvent::kTimer,
                                [this](platform::Event&) { onStartTimer(); });
  platform::FrameClock& clock = main.appStage().clock();
  _itemEncoder = makeEncoder(
      clock, ImageFormat::Png, [this](int p) { _main.mainMenu->setPreload(p); },
      [this] { onItemEncoded(); }, [this] { failItemSave(kNotWritten); });
  _thumbEncoder = makeEncoder(
      clock, ImageFormat::Png, nullptr, [this] { onThumbEncoded(); },
      [this] { failItemSave(kNotWritten); });
  _favoriteEncoder = makeEncoder(
      clock, ImageFormat::Jpeg, [this](int p) { _main.tryon->setPreload(p); },
      [this] { onFavoriteEncoded(); }, [this] { failFavoriteSave(kNotWritten); });
  _userEncoder = makeEncoder(
      clock, ImageFormat::Jpeg, [this](int p) { _main.profile->setPreload(p); },
      [this] { onPhotoEncoded(); },
      [this] {
        user_obj._userImage = _photoBefore;
        tell(kNotWritten);
        finishPhotoSave();
      });
  installDeviceHandlers();
  // The crash tests' random moments: a frame chosen by number.
  if (platform::killPointsArmed())
    _frameKill = clock.addFrameListener([] { platform::killPoint("frame"); });
  _startTimer->start();
}

Model::~Model() {
  if (_frameKill) _main.appStage().clock().removeFrameListener(_frameKill);
  if (_mainRef == &_main) {
    _mainRef = nullptr;
    Device::setPlatform("");
  }
}

const char* Model::writeFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kFolderReadOnly;
    default:
      return kNotWritten;
  }
}

std::string Model::databaseFailureText() const {
  switch (_statements.lastFailure() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kDatabaseBusy;
    case SQLITE_FULL:
      return kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      return kFolderReadOnly;
    default:
      return kDatabaseNotSaved;
  }
}

std::string Model::databaseOpenText() const {
  const int code = _statements.lastFailure() & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED ? kDatabaseInUse : kDatabaseUnreadable;
}

void Model::tell(const std::string& text) {
  if (_main.notice) _main.notice->show(text);
}

std::string Model::getUserId() {
  return _mainRef ? _mainRef->userID : std::string();
}

void Model::installDeviceHandlers() {
  platform::Stage& stage = _main.appStage();
  _keyListener = stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown, [](platform::KeyboardEvent& e) {
        switch (e.key) {
          case platform::Key::Back:
            // The Back key never closes the app or leaves a screen.
            e.preventDefault();
            break;
          case platform::Key::Menu:
            platform::log::line("Menu key is pressed.");
            break;
          case platform::Key::Search:
            platform::log::line("Search key is pressed.");
            break;
          default:
            break;
        }
      });
  // A phone app is never quit by the platform's exit request. On the desktop, closing the
  // window quits, once no picture is being written.
  _exitListener = stage.addEventListener<platform::Event>(platform::events::kExiting,
                                                          [this](platform::Event& e) {
                                                            if (isMobile()) {
                                                              e.preventDefault();
                                                            } else if (_pictureWrites > 0) {
                                                              e.preventDefault();
                                                              _quitWhenWritten = true;
                                                            }
                                                          });
}

void Model::beginPictureWrite() {
  ++_pictureWrites;
}

void Model::endPictureWrite() {
  if (_pictureWrites == 0) return;
  if (--_pictureWrites > 0 || !_quitWhenWritten) return;
  _quitWhenWritten = false;
  if (_main.environment().quit) _main.environment().quit();
}

void Model::onStartTimer() {
  if (_startTimer->currentCount() < kStartTick) return;
  _startTimer->reset();
  initialize();
}

void Model::initialize() {
  const AppEnvironment& env = _main.environment();
  platform::Stage& stage = _main.appStage();
  const bool useScreen = isMobile() && env.screenWidth > 0 && env.screenHeight > 0;
  const std::string key = useScreen ? resolutionKey(env.screenWidth, env.screenHeight)
                                    : resolutionKey(stage.stageWidth(), stage.stageHeight());
  user_obj = UserRecord{};

  const DeviceProfile profile = profileForKey(key, stage.stageWidth());
  _device = profile.device;
  _instanceFactor = profile.factor;
  Device::use(profile, stage.stageWidth(), stage.stageHeight());

  const bool fresh = prepareDatabase();
  _statements.open(databasePath(), env.databaseWaitMs);
  // Before any screen reads a row: whatever a killed process left half-done is finished or
  // undone, so every row the screens see names whole files.
  StartupRecovery(_statements, databasePath().parent_path(), Device::thumbSide())
      .run(/*keepUnnamed=*/fresh);
  types_arr.clear();
  occasion_arr.clear();
  season_arr.clear();
  _main.createOthers();
}

fs::path Model::databasePath() const {
  return _main.environment().documentsDir / ".kelmora" / "kelmora.db";
}

namespace {

// Whether a file beside the database (its rollback journal or write-ahead log) holds bytes:
// they may be the database's data, not yet in the file itself.
bool sideFileHoldsData(const fs::path& working) {
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal"}) {
    const fs::path side = working.string() + suffix;
    if (fs::exists(side, ec) && fs::file_size(side, ec) > 0 && !ec) return true;
  }
  return false;
}

// A working database that holds nothing: an empty file, or a database without a single
// table (what a failed first copy or another program's open can leave). Such a file is
// made again from the template. A file that holds anything else (rows, or bytes SQLite
// cannot read, which may be a damaged wardrobe worth rescuing) is never replaced.
bool holdsNothing(const fs::path& working) {
  std::error_code ec;
  const auto size = fs::file_size(working, ec);
  if (ec || sideFileHoldsData(working)) return false;
  if (size == 0) return true;
  const platform::db::Result tables =
      platform::db::Database(working, 0).run("SELECT COUNT(*) AS n FROM sqlite_master");
  return tables.ok() && !tables.rows.empty() && tables.rows[0].at("n") == "0";
}

}  // namespace

bool Model::prepareDatabase() {
  const fs::path templ = _main.environment().installDir / "assets" / "assets.db";
  const fs::path working = databasePath();
  std::error_code ec;
  if (!fs::exists(templ, ec)) platform::log::line("DB Not Found");
  if (fs::exists(working, ec)) {
    // An existing working copy is replaced only when it holds nothing at all.
    if (!holdsNothing(working)) return false;
    platform::log::line("The working database holds nothing: it is made again from the template");
  }

  // Copy next to the target and rename, so that an interrupted copy never leaves a
  // half-written database behind.
  const fs::path tmp = working.string() + ".part";
  fs::create_directories(working.parent_path(), ec);
  if (!ec) fs::copy_file(templ, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, working, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    platform::log::line("File Error " + ec.message());
    return false;
  }
  platform::syncFolder(working.parent_path());
  return true;
}

void Model::startApp() {
  if (_started) return;
  _started = true;
  loadUsers();
}

// --- wardrobe -------------------------------------------------------------------------------

void Model::loadCategories() {
  const std::optional<CategoryRecords> categories = _wardrobe.categories();
  // The categories view makes the first row active; without rows there is nothing to show.
  if (!categories || categories->empty()) return;
  _main.mainMenu->addCategories(*categories);
}

void Model::loadItems(const std::string& /*CatId*/, const std::optional<std::string>& typeId,
                      const std::optional<std::string>& occId,
                      const std::optional<std::string>& seasonId) {
  const std::optional<ItemRecords> items =
      _wardrobe.items(activCatId, user_obj._id, typeId, occId, seasonId);
  if (!items) return;
  _main.mainMenu->deleteItems();
  if (!items->empty()) _main.mainMenu->setItems(*items);
}

bool Model::readFavorites(std::string_view operation) {
  std::optional<FavoriteRecords> favorites = _wardrobe.favorites(operation, user_obj._id);
  if (!favorites) return false;
  if (favorites->empty())
    favorites_arr = std::nullopt;
  else
    favorites_arr = std::move(*favorites);
  return true;
}

void Model::loadFavorites() {
  if (!readFavorites("loadFavorites")) {
    // This read follows a login: a list left from the previous user must not stay.
    favorites_arr = std::nullopt;
    return;
  }
  _main.mainMenu->addFavorites(favorites_arr);
  loadTypes();
  loadOccasion();
  loadSeason();
}

void Model::loadNewFavorites() {
  // On failure the list stays the one the screen shows.
  if (!readFavorites("loadNewFavorites")) return;
  if (favorites_arr)
    _main.mainMenu->addNewFavorites(*favorites_arr);
  else
    _main.mainMenu->catScreen->removeFavorites();
}

void Model::loadTypes() {
  if (auto types = _wardrobe.types()) types_arr = std::move(*types);
}

void Model::loadOccasion() {
  if (auto occasions = _wardrobe.occasions()) occasion_arr = std::move(*occasions);
}

void Model::loadSeason() {
  if (auto seasons = _wardrobe.seasons()) season_arr = std::move(*seasons);
}

ChoiceRecords Model::getType() const {
  ChoiceRecords out;
  std::copy_if(types_arr.begin(), types_arr.end(), std::back_inserter(out),
               [this](const ChoiceRecord& t) { return t.catId == activCatId; });
  return out;
}

// --- pictures -------------------------------------------------------------------------------

PixelBufferPtr Model::scaleBitmapData(const PixelBufferPtr& bitmapData, double scale) {
  if (!bitmapData) return nullptr;
  scale = std::abs(scale);
  auto out = platform::PixelBuffer::create(scaledSide(bitmapData->width(), scale),
                                           scaledSide(bitmapData->height(), scale),
                                           bitmapData->transparent(), 0x00000000);
  out->draw(*bitmapData, platform::Matrix{scale, 0, 0, scale, 0, 0}, nullptr, std::nullopt,
            /*smoothing=*/false);
  return out;
}

void Model::saveItem(Item& item, const PixelBufferPtr& bitmap) {
  // Refused before the row is written, so that no row ever names a picture that will not
  // come, and a running save keeps the item and thumbnail it is writing.
  if (!hasPixels(bitmap)) {
    platform::log::line(std::string("saveItem: ") + (bitmap ? AsyncImageEncoder::kEmptySource
                                                            : AsyncImageEncoder::kNullSource));
    return;
  }
  if (_itemEncoder->running() || _thumbEncoder->running()) {
    platform::log::line(std::string("saveItem: ") + AsyncImageEncoder::kAlreadyRunning);
    return;
  }
  const int longer = bitmap->width() > bitmap->height() ? bitmap->width() : bitmap->height();
  PixelBufferPtr thumb = scaleBitmapData(bitmap, Device::thumbSide() / longer);

  const int count = _main.mainMenu->itemsCount;
  // The listed rows may be filtered or of another category: the names every piece of the
  // user stores are read.
  const std::optional<std::vector<std::string>> stored = _wardrobe.itemImages(user_obj._id);
  if (!stored) {
    tell(databaseFailureText());
    if (_main.addNewItem) _main.addNewItem->keepForm();
    return;
  }
  item.setImage(_pictures.freeItemName(item, count, _main.userID, *stored));
  // The row follows the files (onThumbEncoded): a piece is saved whole or not at all.
  savedItem = item;
  savedThumb = std::move(thumb);
  _itemPath = _pictures.userFolder("items", _main.userID) / item.image();
  _thumbPath = _pictures.userFolder("thumbs", _main.userID) / item.image();

  _main.mainMenu->showPreloader(1);
  // The picture and its thumbnail are one write span: a quit asked for in between waits for
  // the thumbnail, so a piece never keeps its picture without its thumbnail.
  beginPictureWrite();
  if (!_itemEncoder->start(bitmap)) finishItemSave();
}

void Model::onItemEncoded() {
  int error = 0;
  if (!PictureStore::write(_itemPath, _itemEncoder->takeBytes(), &error))
    return failItemSave(writeFailureText(error));
  // The overlay stays as it is while the thumbnail is encoded.
  if (!_thumbEncoder->start(savedThumb)) failItemSave(kNotWritten);
}

void Model::onThumbEncoded() {
  int error = 0;
  if (!PictureStore::write(_thumbPath, _thumbEncoder->takeBytes(), &error))
    return failItemSave(writeFailureText(error));
  // Both files are whole and on the disk; now the row that names them.
  platform::killPoint("before-commit");
  if (!_wardrobe.insertItem(savedItem, user_obj._id)) return failItemSave(databaseFailureText());
  platform::killPoint("after-commit");
  finishItemSave();
}

void Model::failItemSave(const std::string& text) {
  // No row names the files: they go, whichever of them were written.
  _pictures.removeItemFiles(_main.userID, savedItem.image());
  tell(text);
  if (_main.addNewItem) _main.addNewItem->keepForm();
  finishItemSave();
}

void Model::finishItemSave() {
  savedThumb.reset();
  _main.mainMenu->showPreloader(0);
  loadItems(savedItem.catId());
  endPictureWrite();
}

void Model::deleteItem(const std::string& itemID, const std::string& file) {
  // The row goes first: a delete the database refuses keeps the piece whole, and files left
  // behind by a process killed after the row are removed by the next start's recovery.
  if (!_wardrobe.deleteItem(itemID)) {
    tell(kNotDeleted);
    return;
  }
  platform::killPoint("after-commit");
  _pictures.removeItemFiles(_main.userID, file);
  platform::killPoint("after-remove");
  loadItems(activCatId);
}

void Model::saveFavorite(FavoriteRecord& favorite, const PixelBufferPtr& bitmap) {
  if (!hasPixels(bitmap)) {
    platform::log::line(std::string("saveFavorite: ") + (bitmap ? AsyncImageEncoder::kEmptySource
                                                                : AsyncImageEncoder::kNullSource));
    return;
  }
  if (_favoriteEncoder->running()) {
    platform::log::line(std::string("saveFavorite: ") + AsyncImageEncoder::kAlreadyRunning);
    return;
  }
  const size_t count = favorites_arr ? favorites_arr->size() : 0;
  // favorites_arr holds every favourite of the user, as last read.
  std::vector<std::string> stored;
  if (favorites_arr)
    for (const FavoriteRecord& f : *favorites_arr) stored.push_back(f.image);
  favorite.image = _pictures.freeFavoriteName(favorite.name, count, _main.userID, stored);
  // The row is inserted only once the file is whole (onFavoriteEncoded): an outfit is saved
  // whole or not at all.
  savedFavourite = favorite;
  _favoritePath = _pictures.userFolder("favorites", _main.userID) / favorite.image;

  _main.tryon->showPreload(1);
  beginPictureWrite();
  if (!_favoriteEncoder->start(bitmap)) finishFavoriteSave();
}

void Model::onFavoriteEncoded() {
  // A failed write has logged its line and left no file; no row is made for it.
  int error = 0;
  if (!PictureStore::write(_favoritePath, _favoriteEncoder->takeBytes(), &error))
    return failFavoriteSave(writeFailureText(error));
  platform::killPoint("before-commit");
  if (!_wardrobe.insertFavorite(savedFavourite, user_obj._id)) {
    // The insert has logged its line; the file no row names goes again.
    _pictures.removeFavoriteFile(_main.userID, savedFavourite.image);
    return failFavoriteSave(databaseFailureText());
  }
  platform::killPoint("after-commit");
  finishFavoriteSave();
}

void Model::failFavoriteSave(const std::string& text) {
  // The list, which nothing changed, is not read again from a database that may just have
  // failed.
  finishFavoriteSave(/*reload=*/false);
  tell(text);
  // The popup comes back with the name typed, for another try.
  if (_main.saveFavPopup) _main.saveFavPopup->keepName(savedFavourite.name);
}

void Model::finishFavoriteSave(bool reload) {
  _main.tryon->showPreload(0);
  if (reload) loadNewFavorites();
  endPictureWrite();
}

fs::path Model::favoriteFile(const std::string& file) const {
  return _pictures.userFolder("favorites", _main.userID) / file;
}

void Model::deleteFavorite(const std::string& itemID, const std::string& file) {
  // As for a piece: the row first, then its file.
  if (!_wardrobe.deleteFavorite(itemID)) {
    tell(kNotDeleted);
    return;
  }
  platform::killPoint("after-commit");
  _pictures.removeFavoriteFile(_main.userID, file);
  platform::killPoint("after-remove");
  loadNewFavorites();
}

bool Model::testFavName(std::string_view name) const {
  if (!favorites_arr) return false;
  return std::any_of(favorites_arr->begin(), favorites_arr->end(),
                     [name](const FavoriteRecord& f) { return f.name == name; });
}

// --- accounts -------------------------------------------------------------------------------

void Model::loadUsers() {
  // The start screen comes also when the accounts could not be read: the app keeps running,
  // and the next login reads them again.
  if (!_accounts.readUsers()) tell(databaseOpenText());
  _main.navigator->goForvardScreen(0);
}

bool Model::setLogin(const std::string& userName, const std::string& password) {
  std::optional<UserRecord> user = _accounts.login(userName, password);
  if (!user) {
    // No login can be checked against a database that cannot be read; that is no wrong
    // password (the login popup says nothing of one then).
    if (_accounts.unreadable()) tell(databaseOpenText());
    return false;
  }
  _main.userID = user->_id;
  user_obj = std::move(*user);
  return true;
}

bool Model::testUserExist(const std::string& userName) {
  return _accounts.exists(userName);
}

bool Model::testUserNameTaken(const std::string& userName) {
  _accounts.refreshUsersIfStale();
  if (!_accounts.users_arr) return false;
  return std::any_of(
      _accounts.users_arr->begin(), _accounts.users_arr->end(),
      [&](const AccountRecord& a) { return a.userName == userName && a.id != _main.userID; });
}

void Model::registerUser(const std::string& userName, const std::string& userPass) {
  if (!_accounts.insertUser(userName, userPass)) {
    tell(_statements.lastFailure() != 0 ? databaseFailureText() : kDatabaseNotSaved);
    return;
  }
  loadUsers();
  if (!setLogin(userName, userPass)) return;
  _main.startScreen->startAppliacation();
}

void Model::firstLoadUser() {
  if (_main.facebookLogin_bool) {
    const FacebookProfile& p = _main.myProfile;
    UserRecord user;
    user._id = _main.userID;
    user._userName = p.name;
    user._userImage =
        std::string(kGraphPictureEndpoint) + "/" + _main.userID + "/picture?type=large";
    user._gender = p.gender;
    user._location = p.locationName;
    user._email = p.email;
    user_obj = std::move(user);
  }
  _main.mainMenu->setUser(user_obj);
  loadCategories();
}

void Model::updateUser(const platform::PixelBufferPtr& newImage) {
  bool photoComing = false;
  if (user_obj._userImage.empty()) {
    if (newImage) photoComing = startPhotoSave(newImage);
  } else {
    _main.mainMenu->setUser(user_obj);
  }
  // A Facebook user has no row; their id must not touch a local account that happens to
  // carry the same number.
  if (_main.facebookLogin_bool) return;
  // The row names a new photo only once its file is whole (onPhotoEncoded); until then it
  // names the photo file already there under that name, if any, or none.
  UserRecord row = user_obj;
  std::error_code ec;
  if (photoComing && !fs::exists(_photoPath, ec)) row._userImage.clear();
  if (!_accounts.updateUser(row, _main.userID)) tell(databaseFailureText());
}

bool Model::startPhotoSave(const PixelBufferPtr& photo) {
  if (!hasPixels(photo)) {
    platform::log::line(std::string("updateUser: ") + AsyncImageEncoder::kEmptySource);
    return false;
  }
  if (_userEncoder->running()) {
    platform::log::line(std::string("updateUser: ") + AsyncImageEncoder::kAlreadyRunning);
    return false;
  }
  _photoBefore = user_obj._userImage;
  user_obj._userImage = _main.userID + ".jpg";
  _photoPath = _pictures.profilePhoto(user_obj._userImage);
  _main.profile->showPreload(1);
  beginPictureWrite();
  if (!_userEncoder->start(photo)) {
    user_obj._userImage = _photoBefore;
    finishPhotoSave();
    return false;
  }
  return true;
}

void Model::onPhotoEncoded() {
  int error = 0;
  if (!PictureStore::write(_photoPath, _userEncoder->takeBytes(), &error)) {
    user_obj._userImage = _photoBefore;
    tell(writeFailureText(error));
    return finishPhotoSave();
  }
  if (!_main.facebookLogin_bool) {
    platform::killPoint("before-commit");
    // The file is whole: now the row may name it. Should that fail, the file stays (the next
    // save of the profile names it) and the user is told.
    if (!_accounts.setUserImage(_main.userID, user_obj._userImage)) tell(databaseFailureText());
    platform::killPoint("after-commit");
  }
  finishPhotoSave();
}

void Model::finishPhotoSave() {
  _main.profile->showPreload(0);
  // The header loads the new photo from its file.
  _main.mainMenu->setUser(user_obj);
  endPictureWrite();
}

}  // namespace kelmora
