#include "app/Model.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/apputils/DeviceProfiles.h"
#include "app/apputils/PlainFileName.h"
#include "app/model/CalendarExport.h"
#include "app/model/Migrations.h"
#include "app/model/MonthGrid.h"
#include "app/model/RowIds.h"
#include "app/model/StartupRecovery.h"
#include "app/objects/Item.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/FileWrite.h"
#include "platform/io/KillPoint.h"

namespace kelmora {

namespace fs = std::filesystem;
using platform::AsyncImageEncoder;
using platform::ImageFormat;
using platform::PixelBufferPtr;

namespace {
constexpr double kStartTimerMs = 1000;
// The profile is chosen on this tick of the start timer, about two seconds after start.
constexpr int kStartTick = 2;
// The base address of the Facebook Graph picture endpoint: a build setting
// (KELMORA_GRAPH_PICTURE_BASE in CMake).
constexpr std::string_view kGraphPictureEndpoint = KELMORA_GRAPH_PICTURE_BASE;

// A save is refused, with one log line naming the operation, without pixels or while one of
// its kind is still running: before its row is written, so that no row ever names a picture
// that will not come, and a running save keeps what it is writing.
bool refused(std::string_view operation, const PixelBufferPtr& b, const PictureSave& save) {
  const char* why = nullptr;
  if (!b)
    why = AsyncImageEncoder::kNullSource;
  else if (b->width() <= 0 || b->height() <= 0)
    why = AsyncImageEncoder::kEmptySource;
  else if (save.running())
    why = AsyncImageEncoder::kAlreadyRunning;
  if (why) platform::log::line(std::string(operation) + ": " + why);
  return why != nullptr;
}

}  // namespace

Model::Model(AppShell& shell, platform::Stage& stage, const AppEnvironment& env)
    : _shell(shell),
      _stage(stage),
      _env(env),
      _pictures(env.documentsDir),
      _journal(env.documentsDir / ".kelmora"),
      _marker(env.documentsDir / ".kelmora", env.documentsDir / ".kelmora" / "kelmora.db"),
      _itemSave(
          stage.clock(), ImageFormat::Png, [this] { beginPictureWrite(); },
          [this] { endPictureWrite(); }),
      _favoriteSave(
          stage.clock(), ImageFormat::Jpeg, [this] { beginPictureWrite(); },
          [this] { endPictureWrite(); }),
      _photoSave(
          stage.clock(), ImageFormat::Jpeg, [this] { beginPictureWrite(); },
          [this] { endPictureWrite(); }) {
  _newest = this;
  _priceFormat = PriceFormat::fromLocale(env.moneyLocale);
  _firstWeekday = localeFirstWeekday("");
  Device::setPlatform(env.platformId);
  _startTimer = std::make_unique<platform::Timer>(stage.clock(), kStartTimerMs);
  _startTimer->addEventListener(platform::TimerEvent::kTimer,
                                [this](platform::Event&) { onStartTimer(); });
  installDeviceHandlers();
  // The crash tests' random moments: a frame chosen by number.
  if (platform::killPointsArmed())
    _frameKill = stage.clock().addFrameListener([] { platform::killPoint("frame"); });
  _startTimer->start();
}

Model::~Model() {
  if (_frameKill) _stage.clock().removeFrameListener(_frameKill);
  if (_newest == this) {
    _newest = nullptr;
    Device::setPlatform("");
  }
}

std::string Model::databaseFailureText() const {
  // A database of a newer build is never written, whatever the folder allows.
  if (_statements.readOnly()) return kDatabaseNotSaved;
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
  _shell.showNotice(text);
}

void Model::installDeviceHandlers() {
  platform::Stage& stage = _stage;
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
  if (_env.quit) _env.quit();
}

void Model::onStartTimer() {
  if (_startTimer->currentCount() < kStartTick) return;
  _startTimer->reset();
  initialize();
}

void Model::initialize() {
  const AppEnvironment& env = _env;
  platform::Stage& stage = _stage;
  const bool useScreen = isMobile() && env.screenWidth > 0 && env.screenHeight > 0;
  const std::string key = useScreen ? resolutionKey(env.screenWidth, env.screenHeight)
                                    : resolutionKey(stage.stageWidth(), stage.stageHeight());
  user_obj = UserRecord{};

  const DeviceProfile profile = profileForKey(key, stage.stageWidth());
  _device = profile.device;
  _instanceFactor = profile.factor;
  Device::use(profile, stage.stageWidth(), stage.stageHeight());

  prepareDatabase();
  // The schema is brought to this build's version before anything reads a row; a database
  // of a newer build is only read, never changed (every save then fails and says so).
  const bool newer =
      Migrations::run(databasePath(), env.databaseWaitMs) == Migrations::Outcome::Newer;
  _statements.open(databasePath(), env.databaseWaitMs, /*readOnly=*/newer);
  // Before any screen reads a row: whatever a killed process left half-done is finished or
  // undone, as the journal names it; nothing else is touched. A newer build's database and
  // journal are its own.
  StartupRecovery recovery(_statements, databasePath().parent_path(), Device::thumbSide(),
                           &_marker);
  if (!newer) {
    recovery.run();
    _startFullCheck = recovery.fullCheck();
    _startFilesLooked = recovery.filesLooked();
    _statements.followWrites(&_marker);
    // No reason for the full check: the rows' files are looked at over the next frames.
    if (recovery.fullCheck() == StartupRecovery::FullCheck::None) {
      _backgroundCheck = std::make_unique<BackgroundCheck>(
          stage.clock(), _statements, databasePath().parent_path(), Device::thumbSide(),
          [this] { tell(kPicturesUnreadable); });
      _backgroundCheck->start();
    }
  }
  types_arr.clear();
  occasion_arr.clear();
  season_arr.clear();
  _shell.createOthers();
  if (recovery.unreadable()) tell(kPicturesUnreadable);
}

fs::path Model::databasePath() const {
  return _env.documentsDir / ".kelmora" / "kelmora.db";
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

// Reads all of `file` into `out`; false with `error` set (an errno) when it cannot be read.
bool readWholeFile(const fs::path& file, std::string& out, int& error) {
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = errno != 0 ? errno : ENOENT;
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    error = EIO;
    return false;
  }
  out = std::move(bytes).str();
  return true;
}

}  // namespace

bool Model::prepareDatabase() {
  const fs::path templ = _env.installDir / "assets" / "assets.db";
  const fs::path working = databasePath();
  std::error_code ec;
  if (!fs::exists(templ, ec)) platform::log::line("DB Not Found");
  if (fs::exists(working, ec)) {
    // An existing working copy is replaced only when it holds nothing at all.
    if (!holdsNothing(working)) return false;
    platform::log::line("The working database holds nothing: it is made again from the template");
  }

  // The template's bytes are written as a new private file (0600 in a 0700 folder, whatever
  // the umask and the template's own mode) under a temporary name and renamed into place, so
  // that an interrupted copy never leaves a half-written database behind, and no file planted
  // at the temporary name is followed.
  std::string bytes;
  int error = 0;
  if (!readWholeFile(templ, bytes, error)) {
    platform::log::line("File Error " + std::generic_category().message(error));
    return false;
  }
  // The write logs what failed; the line below says that the copy did.
  if (!platform::writeFileAtomically(working, bytes, platform::MissingFolders::Create, &error)) {
    platform::log::line("File Error " + std::generic_category().message(error));
    return false;
  }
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
  if (_view) _view->addCategories(*categories);
}

void Model::loadItems(const std::string& /*CatId*/, const std::optional<std::string>& typeId,
                      const std::optional<std::string>& occId,
                      const std::optional<std::string>& seasonId) {
  const std::optional<ItemRecords> items =
      _wardrobe.items(activCatId, user_obj._id, typeId, occId, seasonId);
  _listed.reset();
  if (!items || !_view) return;
  if (!typeId && !occId && !seasonId)
    _listed = Listed{activCatId, items->empty() ? std::string("0") : items->back().id};
  _view->deleteItems();
  if (!items->empty()) _view->setItems(*items);
}

void Model::reloadItems() {
  const std::optional<ItemRecords> items =
      _wardrobe.items(activCatId, user_obj._id, std::nullopt, std::nullopt, std::nullopt);
  _listed.reset();
  if (!items || !_view) return;
  _listed = Listed{activCatId, items->empty() ? std::string("0") : items->back().id};
  _view->changeItems(*items);
}

void Model::itemDeleted(const std::string& itemId) {
  // Ids are never given again, so the largest one read stays a bound for later saves.
  if (_view && _listed && _listed->catId == activCatId && _view->itemRemoved(itemId)) return;
  reloadItems();
}

void Model::itemSaved() {
  if (_view && _listed && _listed->catId == activCatId) {
    const std::optional<ItemRecords> added =
        _wardrobe.itemsAfter(activCatId, user_obj._id, _listed->lastId);
    if (added && added->size() == 1 && _view->itemAdded(added->front())) {
      _listed->lastId = added->front().id;
      return;
    }
  }
  reloadItems();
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
  if (_view) _view->addFavorites(favorites_arr);
  loadTypes();
  loadOccasion();
  loadSeason();
}

void Model::loadNewFavorites() {
  // On failure the list stays the one the screen shows.
  if (!readFavorites("loadNewFavorites") || !_view) return;
  if (favorites_arr)
    _view->addNewFavorites(*favorites_arr);
  else
    _view->removeFavorites();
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

void Model::saveItem(Item& item, const PixelBufferPtr& bitmap, SaveOutcome& outcome,
                     const PixelBufferPtr& original) {
  if (refused("saveItem", bitmap, _itemSave)) return;
  const int longer = bitmap->width() > bitmap->height() ? bitmap->width() : bitmap->height();
  PixelBufferPtr thumb = scaleBitmapData(bitmap, Device::thumbSide() / longer);

  const int count = _view ? _view->listedItemsCount() : 0;
  // The listed rows may be filtered or of another category: the names every piece of the
  // user stores are read.
  const std::optional<std::vector<std::string>> stored = _wardrobe.itemImages(user_obj._id);
  if (!stored) {
    const std::string text = databaseFailureText();
    tell(text);
    outcome.saveFailed(text);
    return;
  }
  item.setImage(_pictures.freeItemName(item, count, userId(), *stored));
  savedItem = item;

  // The picture and its thumbnail are one save: a quit asked for in between waits for the
  // thumbnail, so a piece never keeps its picture without its thumbnail; the row follows
  // both.
  PictureSave::Job job;
  job.files = {{bitmap, _pictures.userFolder("items", userId()) / item.image()},
               {std::move(thumb), _pictures.userFolder("thumbs", userId()) / item.image()}};
  if (original) job.files.push_back({original, originalFile(item.image())});
  job.commit = [this] {
    return _wardrobe.insertItem(savedItem, user_obj._id) ? std::string() : databaseFailureText();
  };
  job.failing = [this](const std::string& text) { tell(text); };
  job.ended = [this](bool saved) {
    if (saved)
      itemSaved();
    else
      reloadItems();
  };
  job.journal = &_journal;
  job.intent = {IntentJournal::Op::Save, IntentJournal::Kind::Piece, userId(), item.image(), {}};
  _itemSave.start(std::move(job), outcome);
}

fs::path Model::originalFile(const std::string& image) const {
  return _pictures.userFolder("originals", userId()) / image;
}

fs::path Model::itemFile(const std::string& image) const {
  return _pictures.userFolder("items", userId()) / image;
}

void Model::replaceItemCut(const ItemRecord& piece, const PixelBufferPtr& bitmap,
                           const PixelBufferPtr& original, SaveOutcome& outcome) {
  if (refused("replaceItemCut", bitmap, _itemSave)) return;
  const std::optional<std::vector<std::string>> stored = _wardrobe.itemImages(user_obj._id);
  if (!stored) {
    const std::string text = databaseFailureText();
    tell(text);
    outcome.saveFailed(text);
    return;
  }
  Item named;
  named.setName(piece.name);
  named.setCatId(piece.catId);
  named.setTypeId(piece.typeId);
  named.setOccasionId(piece.occId);
  named.setSeasonId(piece.seasonId);
  const int count = _view ? _view->listedItemsCount() : 0;
  const std::string image = _pictures.freeItemName(named, count, userId(), *stored);
  const int longer = std::max(bitmap->width(), bitmap->height());
  PixelBufferPtr thumb = scaleBitmapData(bitmap, Device::thumbSide() / longer);

  PictureSave::Job job;
  job.files = {{bitmap, itemFile(image)},
               {std::move(thumb), _pictures.userFolder("thumbs", userId()) / image}};
  if (original) job.files.push_back({original, originalFile(image)});
  job.commit = [this, id = piece.id, image] {
    return _wardrobe.setItemImage(id, user_obj._id, image) ? std::string() : databaseFailureText();
  };
  job.failing = [this](const std::string& text) { tell(text); };
  job.ended = [this, old = piece.image, catId = piece.catId](bool saved) {
    if (saved) {
      // The old files as a deleted piece's: the record, the files, the record gone.
      IntentJournal::Entry intent{
          IntentJournal::Op::Delete, IntentJournal::Kind::Piece, userId(), old, {}};
      if (isPlainFileName(old) && _journal.write(intent)) {
        _pictures.removeItemFiles(userId(), old);
        _journal.remove(intent);
      }
    }
    loadItems(catId);
  };
  job.journal = &_journal;
  job.intent = {IntentJournal::Op::Save, IntentJournal::Kind::Piece, userId(), image, {}};
  _itemSave.start(std::move(job), outcome);
}

void Model::deleteItem(const std::string& itemID, const std::string& file) {
  // The record first, then the row: a delete the database refuses keeps the piece whole,
  // and files left behind by a process killed after the row are removed by the next start's
  // recovery, which the record tells of.
  IntentJournal::Entry intent{
      IntentJournal::Op::Delete, IntentJournal::Kind::Piece, userId(), file, {}};
  if (!journalDeletion(intent)) return;
  if (!_wardrobe.deleteItem(itemID)) {
    _journal.remove(intent);
    tell(kNotDeleted);
    return;
  }
  platform::killPoint("after-commit");
  _pictures.removeItemFiles(userId(), file);
  platform::killPoint("after-remove");
  _journal.remove(intent);
  itemDeleted(itemID);
}

bool Model::journalDeletion(IntentJournal::Entry& intent) {
  // A name that is not a plain one removes no file (PictureStore): only the row goes, and
  // there is nothing for a record to name.
  if (!isPlainFileName(intent.user) || !isPlainFileName(intent.file)) return true;
  if (_journal.write(intent)) return true;
  tell(kNotDeleted);
  return false;
}

void Model::saveFavorite(FavoriteRecord& favorite, const PixelBufferPtr& bitmap,
                         SaveOutcome& outcome) {
  startOutfitSave(favorite, bitmap, nullptr, outcome, std::nullopt);
}

void Model::saveOutfit(FavoriteRecord& favorite, const PixelBufferPtr& bitmap,
                       const RecipeDraft& recipe, SaveOutcome& outcome,
                       const std::optional<FavoriteRecord>& replacing) {
  startOutfitSave(favorite, bitmap, &recipe, outcome, replacing);
}

void Model::startOutfitSave(FavoriteRecord& favorite, const PixelBufferPtr& bitmap,
                            const RecipeDraft* draft, SaveOutcome& outcome,
                            const std::optional<FavoriteRecord>& replacing) {
  if (refused("saveFavorite", bitmap, _favoriteSave)) return;
  const size_t count = favorites_arr ? favorites_arr->size() : 0;
  // favorites_arr holds every favourite of the user, as last read.
  std::vector<std::string> stored;
  if (favorites_arr)
    for (const FavoriteRecord& f : *favorites_arr) stored.push_back(f.image);
  // A recipe folder left by an older outfit keeps its name from a new one.
  if (draft) {
    std::error_code ec;
    const fs::path recipes = _pictures.userFolder("recipes", userId());
    for (fs::directory_iterator it(recipes, ec), end; !ec && it != end; it.increment(ec))
      stored.push_back(it->path().filename().string() + ".jpg");
  }
  favorite.image = _pictures.freeFavoriteName(favorite.name, count, userId(), stored);
  favorite.recipe = draft ? recipeFolderOf(favorite.image) : std::string();
  savedFavourite = favorite;

  // The row is inserted only once every file is whole: an outfit is saved whole or not at all.
  PictureSave::Job job;
  job.files = {{bitmap, favoriteFile(favorite.image)}};
  OutfitRecipe recipe;
  if (draft) {
    recipe.folder = favorite.recipe;
    recipe.photoRotation = draft->photoRotation;
    if (draft->photo) {
      recipe.photo = kRecipePhoto;
      job.files.push_back({draft->photo, recipeFile(recipe.folder, recipe.photo)});
    }
    for (std::size_t depth = 0; depth < draft->layers.size(); ++depth) {
      const RecipeDraft::Layer& l = draft->layers[depth];
      RecipeLayer layer;
      layer.itemId = l.itemId;
      layer.place = l.place;
      if (l.edited) {
        layer.picture = recipeLayerName(depth);
        job.files.push_back({l.edited, recipeFile(recipe.folder, layer.picture), ImageFormat::Png});
      }
      recipe.layers.push_back(std::move(layer));
    }
  }
  if (!draft) {
    job.commit = [this] {
      return _wardrobe.insertFavorite(savedFavourite, user_obj._id) ? std::string()
                                                                    : databaseFailureText();
    };
  } else if (replacing) {
    job.commit = [this, old = *replacing, recipe] { return replaceOutfit(old, recipe); };
  } else {
    job.commit = [this, recipe] {
      return _outfits.insert(savedFavourite, recipe, user_obj._id, &savedFavourite.id)
                 ? std::string()
                 : databaseFailureText();
    };
  }
  job.failing = [this](const std::string& text) { tell(text); };
  // After a failure the list, which nothing changed, is not read again from a database that
  // may just have failed.
  job.ended = [this](bool saved) {
    if (saved) loadNewFavorites();
  };
  job.journal = &_journal;
  job.intent = {IntentJournal::Op::Save, IntentJournal::Kind::Outfit, userId(), favorite.image, {}};
  _favoriteSave.start(std::move(job), outcome);
}

std::string Model::replaceOutfit(const FavoriteRecord& old, const OutfitRecipe& recipe) {
  // The old files stay named by the row until the new ones are: a start after a kill in
  // between removes them only once no row names them.
  IntentJournal::Entry gone{
      IntentJournal::Op::Delete, IntentJournal::Kind::Outfit, userId(), old.image, {}};
  const bool plain = isPlainFileName(old.image);
  int error = 0;
  if (plain && !_journal.write(gone, &error)) return writeFailureText(error);
  if (!_outfits.replace(old.id, savedFavourite, recipe, user_obj._id)) {
    _journal.remove(gone);
    return databaseFailureText();
  }
  savedFavourite.id = old.id;
  platform::killPoint("after-replace");
  if (plain) {
    _pictures.removeFavoriteFile(userId(), old.image);
    _pictures.removeRecipeFolder(userId(), recipeFolderOf(old.image));
  }
  _journal.remove(gone);
  return {};
}

std::optional<OutfitRecipe> Model::outfitRecipe(const std::string& favoriteId) {
  return _outfits.recipe(favoriteId, user_obj._id);
}

std::vector<ItemId> Model::outfitPieces(const std::string& favoriteId) {
  std::optional<std::vector<std::string>> pieces = _outfits.pieces(favoriteId);
  return pieces ? std::move(*pieces) : std::vector<ItemId>{};
}

fs::path Model::recipeFile(const std::string& folder, const std::string& file) const {
  return _pictures.userFolder("recipes", userId()) / folder / file;
}

bool Model::testFavName(std::string_view name, const std::string& exceptId) const {
  if (!favorites_arr) return false;
  return std::any_of(favorites_arr->begin(), favorites_arr->end(),
                     [&](const FavoriteRecord& f) { return f.name == name && f.id != exceptId; });
}

fs::path Model::favoriteFile(const std::string& file) const {
  return _pictures.userFolder("favorites", userId()) / file;
}

void Model::deleteFavorite(const std::string& itemID, const std::string& file) {
  // As for a piece: the record, the row, then its file.
  IntentJournal::Entry intent{
      IntentJournal::Op::Delete, IntentJournal::Kind::Outfit, userId(), file, {}};
  if (!journalDeletion(intent)) return;
  // The layer rows go with the favourite's row.
  if (!_outfits.remove(itemID)) {
    _journal.remove(intent);
    tell(kNotDeleted);
    return;
  }
  platform::killPoint("after-commit");
  _pictures.removeFavoriteFile(userId(), file);
  if (isPlainFileName(file)) _pictures.removeRecipeFolder(userId(), recipeFolderOf(file));
  platform::killPoint("after-remove");
  _journal.remove(intent);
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
  _shell.showStartScreen();
}

bool Model::setLogin(const std::string& userName, const std::string& password) {
  std::optional<UserRecord> user = _accounts.login(userName, password);
  if (!user) {
    // No login can be checked against a database that cannot be read; that is no wrong
    // password (the login popup says nothing of one then).
    if (_accounts.unreadable()) tell(databaseOpenText());
    return false;
  }
  _shell.setCurrentUserId(user->_id);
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
      [&](const AccountRecord& a) { return a.userName == userName && a.id != userId(); });
}

bool Model::registerUser(const std::string& userName, const std::string& userPass) {
  switch (_accounts.insertUser(userName, userPass)) {
    case AccountStore::Insert::NameTaken:
      return false;
    case AccountStore::Insert::Failed:
      tell(_statements.lastFailure() != 0 ? databaseFailureText() : kDatabaseNotSaved);
      return true;
    case AccountStore::Insert::Done:
      break;
  }
  loadUsers();
  if (!setLogin(userName, userPass)) return true;
  _shell.startApplication();
  return true;
}

bool Model::firstLoadUser() {
  if (const FacebookProfile* p = _shell.facebookProfile()) {
    // The Facebook account's own local row names its folders and rows, so it never shares a
    // wardrobe with the local account that happens to carry the Facebook id's number.
    const std::optional<std::string> local = _accounts.facebookUserId(p->id);
    _shell.setCurrentUserId(local ? *local : std::string());
    if (!local) {
      tell(databaseOpenText());
      return false;
    }
    UserRecord user;
    user._id = *local;
    user._userName = p->name;
    user._userImage = std::string(kGraphPictureEndpoint) + "/" + p->id + "/picture?type=large";
    user._gender = p->gender;
    user._location = p->locationName;
    user._email = p->email;
    user_obj = std::move(user);
  }
  if (_view) _view->setUser(user_obj);
  loadCategories();
  return true;
}

void Model::updateUser(const platform::PixelBufferPtr& newImage, SaveOutcome& outcome) {
  saveUser(newImage, &outcome);
}

void Model::updateUser() {
  saveUser(nullptr, nullptr);
}

void Model::saveUser(const platform::PixelBufferPtr& newImage, SaveOutcome* outcome) {
  bool photoComing = false;
  if (user_obj._userImage.empty()) {
    if (newImage && outcome) photoComing = startPhotoSave(newImage, *outcome);
    // Without a photo the header and the share form show the new name at once; a photo on
    // its way shows them once its file is whole.
    if (!photoComing && _view) _view->showUserFields(user_obj);
  } else if (_view) {
    _view->setUser(user_obj);
  }
  // A Facebook user's fields come from Facebook at every login: the profile save writes no
  // row for them.
  if (_shell.facebookProfile()) return;
  // The row names a new photo only once its file is whole (the photo's commit); until then
  // it names the photo file already there under that name, if any, or none.
  UserRecord row = user_obj;
  std::error_code ec;
  if (photoComing && !fs::exists(_pictures.profilePhoto(user_obj._userImage), ec))
    row._userImage.clear();
  if (!_accounts.updateUser(row, userId())) tell(databaseFailureText());
}

bool Model::startPhotoSave(const PixelBufferPtr& photo, SaveOutcome& outcome) {
  if (refused("updateUser", photo, _photoSave)) return false;
  // The photo name user_obj had before, given back when the save fails.
  const std::string before = user_obj._userImage;
  user_obj._userImage = userId() + ".jpg";
  PictureSave::Job job;
  job.files = {{photo, _pictures.profilePhoto(user_obj._userImage)}};
  if (!_shell.facebookProfile())
    job.commit = [this] {
      // The file is whole: now the row may name it. Should that fail, the file stays (the
      // next save of the profile names it) and the user is told; the record stays too, so
      // that the next start removes the file if no row has named it by then.
      if (!_accounts.setUserImage(userId(), user_obj._userImage)) {
        _photoSave.keepRecord();
        tell(databaseFailureText());
      }
      return std::string();
    };
  job.failing = [this, before](const std::string& text) {
    user_obj._userImage = before;
    tell(text);
  };
  // The header loads the new photo from its file.
  job.ended = [this](bool) {
    if (_view) _view->setUser(user_obj);
  };
  job.journal = &_journal;
  job.intent = {
      IntentJournal::Op::Save, IntentJournal::Kind::Photo, userId(), user_obj._userImage, {}};
  return _photoSave.start(std::move(job), outcome);
}

// --- the piece's details and the wear diary ------------------------------------------------

bool Model::updateItem(const ItemRecord& piece) {
  if (!isRowId(piece.id) || !_wardrobe.updateItem(piece, user_obj._id)) {
    tell(databaseFailureText());
    return false;
  }
  if (activItem && activItem->id == piece.id) activItem = piece;
  // A whole category listed changes the one row in place; a filtered list is read again.
  if (_listed)
    reloadItems();
  else
    loadItems(activCatId);
  return true;
}

std::optional<ItemRecords> Model::allItems() {
  return _wardrobe.allItems(user_obj._id);
}

bool Model::markWorn(const CalendarDate& date, const std::optional<std::string>& favoriteId,
                     const std::vector<std::string>& itemIds) {
  std::vector<std::string> pieces = itemIds;
  // An outfit's pieces, those of them still in the wardrobe: a piece deleted since the outfit
  // was saved is worn with it no more.
  if (favoriteId)
    if (const std::optional<OutfitRecipe> recipe = outfitRecipe(*favoriteId))
      for (const RecipeLayer& layer : recipe->layers)
        if (!layer.pieceImage.empty()) pieces.push_back(layer.itemId);
  // One record a piece: a piece on the canvas twice is worn once.
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  if (!_diary.record(user_obj._id, date, favoriteId, pieces, writtenAtNow())) {
    tell(databaseFailureText());
    return false;
  }
  return true;
}

std::optional<WearRecords> Model::wornBetween(const CalendarDate& first, const CalendarDate& last) {
  return _diary.between(user_obj._id, first, last);
}

std::optional<WearRecords> Model::allWorn() {
  return _diary.all(user_obj._id);
}

bool Model::removeWorn(const std::string& wearId) {
  if (!isRowId(wearId) || !_diary.remove(user_obj._id, wearId)) {
    tell(kNotDeleted);
    return false;
  }
  return true;
}

bool Model::exportDiary(const std::filesystem::path& file) {
  DiaryExport diary;
  diary.userId = user_obj._id;
  const std::optional<WearRecords> records = allWorn();
  const std::optional<ItemRecords> pieces = allItems();
  if (!records || !pieces) {
    tell(kDatabaseUnreadable);
    return false;
  }
  diary.records = *records;
  diary.pieces = *pieces;
  diary.outfits = favorites_arr.value_or(FavoriteRecords{});
  diary.occasions = occasion_arr;
  diary.seasons = season_arr;
  diary.writtenAt = writtenAtNow();
  int error = 0;
  if (!platform::writeFileAtomically(file, diary.text(), platform::MissingFolders::Fail, &error)) {
    tell(std::string("Not exported: ") + (error == ENOSPC ? "the disk is full."
                                          : error == EACCES || error == EROFS
                                              ? "the folder cannot be written."
                                              : "the file cannot be written."));
    return false;
  }
  return true;
}

std::function<backup::WriteOutcome(const backup::Progress&)> Model::backupJob(
    const std::filesystem::path& file) {
  std::optional<backup::Wardrobe> wardrobe = backup::readWardrobe(_statements, user_obj._id);
  if (!wardrobe) {
    tell(kDatabaseUnreadable);
    return {};
  }
  return [wardrobe = std::move(*wardrobe), documents = _env.documentsDir, file,
          createdAt = writtenAtNow()](const backup::Progress& progress) {
    return backup::writeArchive(wardrobe, documents, file, createdAt, progress);
  };
}

CalendarDate Model::today() const {
  return CalendarDate::localDateOf(_env.wallClock ? _env.wallClock() : std::time(nullptr));
}

std::string Model::writtenAtNow() const {
  const std::time_t t = _env.wallClock ? _env.wallClock() : std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return out;
}

}  // namespace kelmora
