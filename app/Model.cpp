#include "app/Model.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <span>
#include <system_error>

#include "app/Main.h"
#include "app/apputils/DeviceProfiles.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/RowColumn.h"
#include "app/objects/Item.h"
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

namespace kelmora {

namespace fs = std::filesystem;
using platform::AsyncImageEncoder;
using platform::EncodeProgressEvent;
using platform::ImageFormat;
using platform::PixelBufferPtr;
using platform::db::Param;

namespace {
constexpr double kStartTimerMs = 1000;
// The profile is chosen on this tick of the start timer, about two seconds after start.
constexpr int kStartTick = 2;
// The base address of the Facebook Graph picture endpoint: a build setting
// (KELMORA_GRAPH_PICTURE_BASE in CMake).
constexpr std::string_view kGraphPictureEndpoint = KELMORA_GRAPH_PICTURE_BASE;

// --- passwords ------------------------------------------------------------------------------
// Accounts keep libsodium's Argon2id string form in UserPass: algorithm, cost parameters, a
// random salt of its own and the hash, all in one text, so that a login recovers everything
// it needs from the row. The interactive limits keep a login well under half a second.

bool sodiumReady() {
  // sodium_init() is idempotent and thread-safe; it runs once here.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> hashPassword(std::string_view password) {
  if (!sodiumReady()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  const char* bytes = password.empty() ? "" : password.data();
  if (crypto_pwhash_str_alg(out, bytes, password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(out);
}

bool passwordMatches(const std::string& stored, std::string_view password) {
  // A value that cannot be a hash string (empty, too long) matches no password; in
  // particular a password stored in the clear by other means never logs anyone in.
  if (!sodiumReady() || stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
  const char* bytes = password.empty() ? "" : password.data();
  return crypto_pwhash_str_verify(stored.c_str(), bytes, password.size()) == 0;
}

// --- picture files --------------------------------------------------------------------------

// Removes a picture file of the user's folders. A missing file is no obstacle (its row must
// still go). A name that is not a plain file name (empty, with a folder part, "." or "..")
// names no picture of the folder and removes nothing: never a folder, never a file
// elsewhere.
void removePictureFile(const fs::path& folder, const std::string& file) {
  if (!isPlainFileName(file)) return;
  const fs::path path = folder / file;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status) || fs::is_directory(status)) return;
  if (!fs::remove(path, ec) && ec)
    platform::log::line("Cannot delete " + path.string() + ": " + ec.message());
}

bool fileExists(const fs::path& path) {
  std::error_code ec;
  // A dangling link still takes the name.
  return fs::exists(fs::symlink_status(path, ec));
}

// The first of nameFor(1), nameFor(2), ... that names no file in any of `folders` and that
// no row of `stored` holds in its column `columnName`. Two pieces can get the same computed
// name: after a deletion the items count falls back, so a new piece of the same name, ids
// and count as a listed one would be written over that piece's picture and thumbnail (and
// likewise an outfit over another's after a deletion). The copy number keeps them apart, and
// the row stores the name actually used. A name a row holds is taken even when its file is
// missing (its write failed): two rows of one name would share the newer picture, and
// deleting either would take it from both.
template <class NameFor>
std::string freeFileName(NameFor nameFor, std::initializer_list<fs::path> folders,
                         const Rows& stored, std::string_view columnName) {
  std::set<std::string, std::less<>> named;
  for (const Row& r : stored)
    if (const auto it = r.find(columnName); it != r.end()) named.insert(it->second);
  for (int copy = 1;; ++copy) {
    std::string name = nameFor(copy);
    const bool taken = named.count(name) > 0 ||
                       std::any_of(folders.begin(), folders.end(),
                                   [&](const fs::path& f) { return fileExists(f / name); });
    if (!taken) return name;
  }
}

bool writePicture(const fs::path& dest, const std::vector<uint8_t>& bytes) {
  // The write logs its own line on failure.
  return platform::writeFileAtomically(dest, std::span<const uint8_t>(bytes),
                                       platform::MissingFolders::Create);
}

bool hasPixels(const PixelBufferPtr& b) { return b && b->width() > 0 && b->height() > 0; }

// Progress as the overlays show it: a whole percentage, rounded down, so that it never
// reaches 100 while pixels remain.
int percentOf(const EncodeProgressEvent& e) {
  return e.total() > 0 ? static_cast<int>(e.done() * 100 / e.total()) : 0;
}

// An encoder with the slice length of its format (50 ms for PNG, 150 ms for JPEG) whose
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
    encoder->on<EncodeProgressEvent>(EncodeProgressEvent::kType,
                                     [progress](EncodeProgressEvent& e) { progress(percentOf(e)); });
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

Model::Model(Main& main) : _main(main) {
  _mainRef = &main;
  if (!sodiumReady()) platform::log::line("Password hashing is not available");
  _startTimer = std::make_unique<platform::Timer>(main.appStage().clock(), kStartTimerMs);
  _startTimer->addEventListener(platform::TimerEvent::kTimer,
                                [this](platform::Event&) { onStartTimer(); });
  platform::FrameClock& clock = main.appStage().clock();
  _itemEncoder = makeEncoder(
      clock, ImageFormat::Png, [this](int p) { _main.mainMenu->setPreload(p); },
      [this] { onItemEncoded(); }, [this] { finishItemSave(); });
  _thumbEncoder = makeEncoder(clock, ImageFormat::Png, nullptr, [this] { onThumbEncoded(); },
                              [this] { finishItemSave(); });
  _favoriteEncoder = makeEncoder(
      clock, ImageFormat::Jpeg, [this](int p) { _main.tryon->setPreload(p); },
      [this] {
        writePicture(_favoritePath, _favoriteEncoder->takeBytes());
        finishFavoriteSave();
      },
      [this] { finishFavoriteSave(); });
  _userEncoder = makeEncoder(
      clock, ImageFormat::Jpeg, [this](int p) { _main.profile->setPreload(p); },
      [this] {
        writePicture(_photoPath, _userEncoder->takeBytes());
        finishPhotoSave();
      },
      [this] { finishPhotoSave(); });
  installDeviceHandlers();
  _startTimer->start();
}

Model::~Model() {
  if (_mainRef == &_main) _mainRef = nullptr;
}

bool Model::isAndroid() {
  return _mainRef && _mainRef->environment().platformId.starts_with("AND");
}
bool Model::isIOS() {
  return _mainRef && _mainRef->environment().platformId.starts_with("IOS");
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

void Model::beginPictureWrite() { ++_pictureWrites; }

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
  _viewWidth_num = stage.stageWidth();
  _viewHeight_num = stage.stageHeight();
  user_obj = UserRecord{};

  const DeviceProfile profile = profileForKey(key, stage.stageWidth());
  _device = profile.device;
  _instanceFactor = profile.factor;
  _defaultValue = profile.isDefault;
  _screenFactor = _instanceFactor;

  prepareDatabase();
  _database.emplace(databasePath());
  types_arr.clear();
  occasion_arr.clear();
  season_arr.clear();
  _main.createOthers();
}

fs::path Model::databasePath() const {
  return _main.environment().documentsDir / ".kelmora" / "kelmora.db";
}

void Model::prepareDatabase() {
  const fs::path templ = _main.environment().installDir / "assets" / "assets.db";
  const fs::path working = databasePath();
  std::error_code ec;
  if (!fs::exists(templ, ec)) platform::log::line("DB Not Found");
  if (fs::exists(working, ec)) return;  // an existing working copy is never replaced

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
  }
}

void Model::startApp() {
  if (_started) return;
  _started = true;
  loadUsers();
}

// --- statements -----------------------------------------------------------------------------

std::optional<Rows> Model::read(std::string_view operation, std::string_view sql,
                                const std::vector<Param>& params) {
  if (!_database) {
    platform::log::line(std::string(operation) + ": the database is not set up yet");
    return std::nullopt;
  }
  platform::db::Result result = _database->run(sql, params);
  if (!result.ok()) {
    // SQLite's messages name the failure, never a bound value, so no password or hash can
    // reach the log through them.
    platform::log::line(std::string(operation) + ": database error: " + result.error);
    return std::nullopt;
  }
  return std::move(result.rows);
}

bool Model::write(std::string_view operation, std::string_view sql,
                  const std::vector<Param>& params) {
  return read(operation, sql, params).has_value();
}

std::optional<Rows> Model::rowsOrNothing(Rows rows) {
  if (rows.empty()) return std::nullopt;
  return rows;
}

fs::path Model::userFolder(std::string_view kind) const {
  return _main.environment().documentsDir / ".kelmora" / kind / _main.userID;
}

// --- wardrobe -------------------------------------------------------------------------------

void Model::loadCategories() {
  const std::optional<Rows> rows = read("loadCategories", "SELECT * FROM Categories");
  // The categories view makes the first row active; without rows there is nothing to show.
  if (!rows || rows->empty()) return;
  _main.mainMenu->addCategories(*rows);
}

void Model::loadItems(const std::string& /*CatId*/, const std::optional<std::string>& typeId,
                      const std::optional<std::string>& occId,
                      const std::optional<std::string>& seasonId) {
  // Every value is bound; the optional filters only add fixed clauses.
  std::string sql = "SELECT * FROM Items WHERE CatId = ? AND UserId = ?";
  std::vector<Param> params{{"", activCatId}, {"", user_obj._id}};
  if (typeId) {
    sql += " AND TypeId = ?";
    params.push_back({"", *typeId});
  }
  if (occId) {
    sql += " AND OccId = ?";
    params.push_back({"", *occId});
  }
  if (seasonId) {
    sql += " AND SeasonId = ?";
    params.push_back({"", *seasonId});
  }
  const std::optional<Rows> rows = read("loadItems", sql, params);
  if (!rows) return;
  _main.mainMenu->deleteItems();
  if (!rows->empty()) _main.mainMenu->setItems(*rows);
}

bool Model::readFavorites(std::string_view operation) {
  const std::optional<Rows> rows =
      read(operation, "SELECT * FROM Favorites WHERE UserId = ? ORDER BY FavId DESC",
           {{"", user_obj._id}});
  if (!rows) return false;
  favorites_arr = rowsOrNothing(*rows);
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
  if (auto rows = read("loadTypes", "SELECT * FROM Type ORDER BY Name")) types_arr = *rows;
}

void Model::loadOccasion() {
  if (auto rows = read("loadOccasion", "SELECT * FROM Occasion ORDER BY Name"))
    occasion_arr = *rows;
}

void Model::loadSeason() {
  if (auto rows = read("loadSeason", "SELECT * FROM Season")) season_arr = *rows;
}

Rows Model::getType() const {
  Rows out;
  std::copy_if(types_arr.begin(), types_arr.end(), std::back_inserter(out),
               [this](const Row& r) { return column(r, "CatId") == activCatId; });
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
  PixelBufferPtr thumb = scaleBitmapData(bitmap, thumbSize_int * getscreenFactor() / longer);

  const fs::path items = userFolder("items");
  const fs::path thumbs = userFolder("thumbs");
  const int count = _main.mainMenu->itemsCount;
  // The listed rows may be filtered or of another category: the names every piece of the
  // user stores are read.
  const std::optional<Rows> stored = read(
      "saveItem", "SELECT Image FROM Items WHERE UserId = :UserId", {{":UserId", user_obj._id}});
  if (!stored) return;
  item.setImage(freeFileName([&](int copy) { return item.fileName(count, copy); }, {items, thumbs},
                             *stored, "Image"));
  if (!write("saveItem",
             "INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
             "(:ItemName, :CatId, :TypeId, :OccId, :SeasonId, :Image, :UserId)",
             {{":ItemName", item.name()},
              {":CatId", item.catId()},
              {":TypeId", item.typeId()},
              {":OccId", item.occasionId()},
              {":SeasonId", item.seasonId()},
              {":Image", item.image()},
              {":UserId", user_obj._id}}))
    return;
  savedItem = item;
  savedThumb = std::move(thumb);
  _itemPath = items / item.image();
  _thumbPath = thumbs / item.image();

  _main.mainMenu->showPreloader(1);
  // The picture and its thumbnail are one write span: a quit asked for in between waits for
  // the thumbnail, so a piece never keeps its picture without its thumbnail.
  beginPictureWrite();
  if (!_itemEncoder->start(bitmap)) finishItemSave();
}

void Model::onItemEncoded() {
  // Without its picture the piece gets no thumbnail either: the list then shows a row
  // without picture, which the user can delete, rather than a piece that looks saved.
  if (!writePicture(_itemPath, _itemEncoder->takeBytes())) return finishItemSave();
  // The overlay stays as it is while the thumbnail is encoded.
  if (!_thumbEncoder->start(savedThumb)) finishItemSave();
}

void Model::onThumbEncoded() {
  writePicture(_thumbPath, _thumbEncoder->takeBytes());
  finishItemSave();
}

void Model::finishItemSave() {
  savedThumb.reset();
  _main.mainMenu->showPreloader(0);
  loadItems(savedItem.catId());
  endPictureWrite();
}

void Model::deleteItem(const std::string& itemID, const std::string& file) {
  removePictureFile(userFolder("items"), file);
  removePictureFile(userFolder("thumbs"), file);
  if (!write("deleteItem", "DELETE FROM Items WHERE ItemId = :itemID", {{":itemID", itemID}}))
    return;
  loadItems(activCatId);
}

void Model::saveFavorite(FavoriteRecord& favorite, const PixelBufferPtr& bitmap) {
  if (!hasPixels(bitmap)) {
    platform::log::line(std::string("saveFavorite: ") +
                        (bitmap ? AsyncImageEncoder::kEmptySource : AsyncImageEncoder::kNullSource));
    return;
  }
  if (_favoriteEncoder->running()) {
    platform::log::line(std::string("saveFavorite: ") + AsyncImageEncoder::kAlreadyRunning);
    return;
  }
  const size_t count = favorites_arr ? favorites_arr->size() : 0;
  const fs::path folder = userFolder("favorites");
  // favorites_arr holds every favourite of the user, as last read.
  favorite.image =
      freeFileName([&](int copy) { return favoriteFileName(favorite.name, count, copy); }, {folder},
                   favorites_arr ? *favorites_arr : Rows{}, "FavImage");
  if (!write("saveFavorite",
             "INSERT INTO Favorites (FavName, FavImage, FavItem, UserId) VALUES "
             "(:FavName, :FavImage, :FavItem, :UserId)",
             {{":FavName", favorite.name},
              {":FavImage", favorite.image},
              {":FavItem", favorite.item ? "1" : "0"},
              {":UserId", user_obj._id}}))
    return;
  savedFavourite = favorite;
  _favoritePath = folder / favorite.image;

  _main.tryon->showPreload(1);
  beginPictureWrite();
  if (!_favoriteEncoder->start(bitmap)) finishFavoriteSave();
}

void Model::finishFavoriteSave() {
  _main.tryon->showPreload(0);
  loadNewFavorites();
  endPictureWrite();
}

void Model::deleteFavorite(const std::string& itemID, const std::string& file) {
  removePictureFile(userFolder("favorites"), file);
  if (!write("deleteFavorite", "DELETE FROM Favorites WHERE FavId = :FavID", {{":FavID", itemID}}))
    return;
  loadNewFavorites();
}

bool Model::testFavName(std::string_view name) const {
  if (!favorites_arr) return false;
  return std::any_of(favorites_arr->begin(), favorites_arr->end(),
                     [name](const Row& r) { return column(r, "FavName") == name; });
}

// --- accounts -------------------------------------------------------------------------------

bool Model::readUsers() {
  const std::optional<Rows> rows = read("loadUsers", "SELECT * FROM Profile");
  _usersStale = !rows;
  if (!rows) return false;
  users_arr = rowsOrNothing(*rows);
  return true;
}

void Model::refreshUsersIfStale() {
  if (_usersStale) readUsers();
}

void Model::loadUsers() {
  // The start screen comes also when the accounts could not be read: the app keeps running,
  // and the next login reads them again.
  readUsers();
  _main.navigator->goForvardScreen(0);
}

bool Model::setLogin(const std::string& userName, const std::string& password) {
  refreshUsersIfStale();
  if (!users_arr) return false;
  for (const Row& row : *users_arr) {
    // The name is compared first, so that only rows of that name pay for a hash.
    if (column(row, "UserName") != userName) continue;
    if (!passwordMatches(column(row, "UserPass"), password)) continue;
    UserRecord user;
    user._id = column(row, "UserId");
    user._userName = column(row, "UserName");
    user._userImage = column(row, "UserImage");
    user._gender = column(row, "UserGender");
    user._location = column(row, "UserLocation");
    user._email = column(row, "UserEmail");
    _main.userID = user._id;
    user_obj = std::move(user);
    return true;
  }
  return false;
}

bool Model::testUserExist(const std::string& userName) {
  refreshUsersIfStale();
  if (!users_arr) return false;
  return std::any_of(users_arr->begin(), users_arr->end(),
                     [&](const Row& r) { return column(r, "UserName") == userName; });
}

void Model::registerUser(const std::string& userName, const std::string& userPass) {
  const std::optional<std::string> hash = hashPassword(userPass);
  if (!hash) {
    platform::log::line("registerUser: the password could not be hashed");
    return;
  }
  if (!write("registerUser",
             "INSERT INTO Profile (UserName, UserImage, UserEmail, UserPass, UserGender) VALUES "
             "(:UserName, :UserImage, :UserEmail, :UserPass, :UserGender)",
             {{":UserName", userName},
              {":UserImage", ""},
              {":UserEmail", ""},
              {":UserPass", *hash},
              {":UserGender", ""}}))
    return;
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
  if (user_obj._userImage.empty()) {
    // The row names the photo before the file exists: the update below runs before the
    // encoding's first slice.
    if (newImage) startPhotoSave(newImage);
  } else {
    _main.mainMenu->setUser(user_obj);
  }
  // A Facebook user has no row; their id must not touch a local account that happens to
  // carry the same number.
  if (_main.facebookLogin_bool) return;
  const bool written = write(
      "updateUser",
      "UPDATE Profile SET UserName = :UserName, UserImage = :UserImage, UserEmail = :UserEmail, "
      "UserGender = :UserGender, UserLocation = :UserLocation WHERE UserId = :UserId",
      {{":UserName", user_obj._userName},
       {":UserImage", user_obj._userImage},
       {":UserEmail", user_obj._email},
       {":UserGender", user_obj._gender},
       {":UserLocation", user_obj._location},
       {":UserId", _main.userID}});
  // The next login compares against the accounts in memory; without this a renamed user
  // could only log in under the old name until the app restarts.
  if (written) readUsers();
}

void Model::startPhotoSave(const PixelBufferPtr& photo) {
  if (!hasPixels(photo)) {
    platform::log::line(std::string("updateUser: ") + AsyncImageEncoder::kEmptySource);
    return;
  }
  if (_userEncoder->running()) {
    platform::log::line(std::string("updateUser: ") + AsyncImageEncoder::kAlreadyRunning);
    return;
  }
  user_obj._userImage = _main.userID + ".jpg";
  _photoPath = _main.environment().documentsDir / ".kelmora" / "images" / "profile" /
               user_obj._userImage;
  _main.profile->showPreload(1);
  beginPictureWrite();
  if (!_userEncoder->start(photo)) finishPhotoSave();
}

void Model::finishPhotoSave() {
  _main.profile->showPreload(0);
  // The header loads the new photo from its file.
  _main.mainMenu->setUser(user_obj);
  endPictureWrite();
}

}  // namespace kelmora
