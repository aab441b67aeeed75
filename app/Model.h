#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppEnvironment.h"
#include "app/apputils/BMPFunctions.h"
#include "app/apputils/Device.h"
#include "app/model/AccountStore.h"
#include "app/model/AppShell.h"
#include "app/model/BackgroundCheck.h"
#include "app/model/BackupWriter.h"
#include "app/model/CalendarDate.h"
#include "app/model/CheckMarker.h"
#include "app/model/DiaryStore.h"
#include "app/model/IntentJournal.h"
#include "app/model/OutfitRecipe.h"
#include "app/model/OutfitStore.h"
#include "app/model/PictureSave.h"
#include "app/model/PictureStore.h"
#include "app/model/Price.h"
#include "app/model/Records.h"
#include "app/model/SaveOutcome.h"
#include "app/model/StartupRecovery.h"
#include "app/model/Statements.h"
#include "app/model/WardrobeStore.h"
#include "app/model/WardrobeView.h"
#include "app/objects/Item.h"
#include "platform/display/PixelBuffer.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Timer.h"

namespace platform {
class Picture;
class Stage;
}  // namespace platform

namespace kelmora {

// The data hub of the app. It brings the app up (device profile, working database, the
// screens) and answers the screens' requests for data.
//
// Model knows no screen: it reports through small interfaces. What it reads of the wardrobe
// goes to the WardrobeView (the main menu, handed over by Main once the screens are built);
// each save reports to the SaveOutcome its caller hands to the save call (progress, saved or
// failed, the caller then keeping what was typed); what it asks of the app around it (build
// the screens, show the start screen, start the application, a notice, who is logged in)
// goes to the AppShell, which Main implements.
//
// The device profile is measured here once at start-up and kept by Device, which every part
// reads; Model's static accessors of it forward there.
//
// The storage work lies in parts of its own: the statements of the wardrobe (WardrobeStore)
// and of the accounts (AccountStore), both over the one working database (Statements), the
// picture files (PictureStore) and the one save routine of files then row (PictureSave).
// Model keeps the wardrobe's state and says what each save writes and commits.
//
// Every database operation opens the working database, runs one statement with bound
// parameters and closes it again (platform::db::Database::run). A failing statement (file
// missing, locked or damaged, table missing) logs one line naming the operation and stops
// that operation's flow, and the next operation tries again. A read that matches no row
// yields nothing (std::nullopt), never an empty list. What the user asked for and did not
// get (a save, a login against a database that cannot be read) is also told in one short
// line on screen (tell(), the shell's notice).
//
// Saves are whole or nothing, whenever the process dies: a piece's picture and thumbnail,
// an outfit's picture and a profile photo are each written in full (temporary name, flush,
// rename, folder flushed) before the row that names them is committed. Every save and
// deletion first writes a record of itself to the journal (IntentJournal) and removes it
// once done, and the start-up pass (StartupRecovery) finishes or undoes exactly the
// operations whose records a killed process left, and nothing else: a row whose picture is
// missing stays (shown as missing, and deletable), a file no row names is left alone, and
// a folder that cannot be read is told (kPicturesUnreadable), never taken as missing. Its
// look at every row's files runs at the start only when the journal or the mark of the last
// finished check (CheckMarker, moved on by every write of _statements) says so; otherwise
// BackgroundCheck takes that look over the first frames.
class Model {
 public:
  // `shell` and `env` (Main's) and `stage` outlive the model.
  Model(AppShell& shell, platform::Stage& stage, const AppEnvironment& env);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // --- the device profile, kept by Device (these forward to it) ---
  static int viewWidth() { return Device::viewWidth(); }
  static int viewHeight() { return Device::viewHeight(); }
  static double getscreenFactor() { return Device::screenFactor(); }
  static bool getDefault() { return Device::isDefault(); }
  static constexpr int thumbSize_int = Device::kThumbSize;
  static bool isAndroid() { return Device::isAndroid(); }
  static bool isIOS() { return Device::isIOS(); }
  static bool isMobile() { return Device::isMobile(); }

  // --- the instance's view of the profile ---
  const std::string& device() const { return _device; }
  double screenFactor() const { return _instanceFactor; }

  // Reads the user list and shows the start screen, once per launch.
  void startApp();
  // Where the wardrobe is shown from now on; nothing is shown without one. The view must
  // outlive the model or be taken back (nullptr) before it goes.
  void setWardrobeView(WardrobeView* view) { _view = view; }

  // The lines the notice shows when something the user asked for did not happen.
  static constexpr const char* kDiskFull = PictureSave::kDiskFull;
  static constexpr const char* kFolderReadOnly = PictureSave::kFolderReadOnly;
  static constexpr const char* kNotWritten = PictureSave::kNotWritten;
  static constexpr const char* kDatabaseBusy = "Not saved: the wardrobe is in use elsewhere.";
  static constexpr const char* kDatabaseNotSaved = "Not saved: the wardrobe cannot be written.";
  static constexpr const char* kNotDeleted = "Not deleted: the wardrobe cannot be written.";
  static constexpr const char* kDatabaseUnreadable = "The wardrobe cannot be opened.";
  static constexpr const char* kDatabaseInUse = "The wardrobe is in use by another program.";
  static constexpr const char* kPictureUnreadable = "This picture cannot be read.";
  static constexpr const char* kPieceMissing = "The picture of this piece is missing.";
  static constexpr const char* kPictureTooThin = "This picture is too thin to use.";
  static constexpr const char* kPicturesUnreadable =
      "Some pictures cannot be read: the folder is not readable.";
  // The line for a file write that failed with `error` (an errno).
  static const char* writeFailureText(int error) { return PictureSave::writeFailureText(error); }
  // Shows `text` in the shell's notice (and nothing before the screens are built).
  void tell(const std::string& text);
  // Whether the last read of the accounts failed: a login cannot be checked, which is not a
  // wrong password.
  bool accountsUnreadable() const { return _accounts.unreadable(); }

  // A picture file is being written from now until endPictureWrite(). While one is, the
  // desktop's exit request waits: the app quits when the last write has finished, so that
  // closing the window never cuts a file short.
  void beginPictureWrite();
  void endPictureWrite();
  int pictureWrites() const { return _pictureWrites; }
  // What the last start's recovery did: why its full check ran (None: it did not), how many
  // files named by rows it looked at, and the look spread over the frames after a start that
  // needed no full check (null otherwise).
  StartupRecovery::FullCheck startFullCheck() const { return _startFullCheck; }
  int startFilesLooked() const { return _startFilesLooked; }
  const BackgroundCheck* backgroundCheck() const { return _backgroundCheck.get(); }
  bool started() const { return _started; }

  // The working database file, ".kelmora/kelmora.db" in the documents folder.
  std::filesystem::path databasePath() const;

  // --- wardrobe ---------------------------------------------------------------------------
  // Every Categories row -> view.addCategories(rows).
  void loadCategories();
  // The current user's items of the active category (activCatId; the CatId argument is what
  // every caller passes for it and is not compared), narrowed by each filter that is given.
  // With rows: view.deleteItems() then view.setItems(rows); without: only
  // view.deleteItems(). Rows come in the order they were inserted.
  void loadItems(const std::string& CatId, const std::optional<std::string>& typeId = std::nullopt,
                 const std::optional<std::string>& occId = std::nullopt,
                 const std::optional<std::string>& seasonId = std::nullopt);
  // After a piece was saved or deleted: every item of the active category, unfiltered, as
  // loadItems(activCatId) reads them, handed to view.changeItems(rows) (rows may be empty),
  // which may change the list in place.
  void reloadItems();
  // The same after the piece `itemId` was deleted / after a piece was saved: the view changes
  // the one row in place when the list it shows is every item of the active category (no
  // filter), else the items are read again as reloadItems() reads them.
  void itemDeleted(const std::string& itemId);
  void itemSaved();
  // The current user's favourites, newest first -> favorites_arr and
  // view.addFavorites(rows or nothing); then the types, occasions and seasons.
  void loadFavorites();
  // The same favourites after a save or a deletion -> favorites_arr, then
  // view.addNewFavorites(rows), or view.removeFavorites() when none are left.
  void loadNewFavorites();
  void loadTypes();     // every type, by Name
  void loadOccasion();  // every occasion, by Name
  void loadSeason();    // every season, in the template's order
  // The types of the active category, in name order; computed anew on every call.
  ChoiceRecords getType() const;
  // --- pictures ---------------------------------------------------------------------------
  // Files live under the documents folder: ".kelmora/items/" + user id + "/" (item pictures,
  // PNG), ".kelmora/thumbs/" + user id + "/" (their thumbnails, PNG, same file names),
  // ".kelmora/favorites/" + user id + "/" (outfits, JPEG) and ".kelmora/images/profile/"
  // (profile photos, JPEG). No folder is made on its own: writing a file makes every missing
  // folder on its path. Every file is written whole under a temporary name and renamed into
  // place, so a failed write leaves an older file of that name as it was; the failure is one
  // line in the debug log and the flow still ends (the outcome told, list reloaded).
  //
  // saveItem, saveFavorite and updateUser's photo step run through PictureSave: they encode
  // in frame slices and report to the caller's outcome 0 at once, then whole percentages,
  // rounded down (never 100), then saved or failed. The source's pixels are copied before
  // the call returns; the caller may change or drop its picture at once.

  // Saves a new piece: makes its thumbnail (longer side thumbSize_int x the screen factor),
  // sets item.image to its file name (Item::fileName with the view's listed items count, and
  // the first free copy number when a file of the user's folders or one of the user's rows
  // already has that name), then encodes and writes the picture, then the thumbnail, and
  // only once both are whole inserts the Items row for the current user; then the outcome
  // hears the end and the items of the item's category are reloaded. A failed write or
  // insert leaves neither files nor row, tells the user, and the outcome hears why (the
  // add-item form keeps what was typed for the next try). Nothing happens (one log line)
  // without pixels or while an item is still being saved.
  //
  // `original`, when given, is the photo the cut-out was cut from, at the view's size: it is
  // written after the thumbnail to ".kelmora/originals/" + user id + "/" under the same file
  // name, one more file of the same save, so that the cut can be made again later.
  void saveItem(Item& item, const platform::PixelBufferPtr& bitmap, SaveOutcome& outcome,
                const platform::PixelBufferPtr& original = nullptr);
  // The original photo of the current user's piece picture `image` (may be missing: pieces
  // saved without one).
  std::filesystem::path originalFile(const std::string& image) const;
  // The picture file of the current user's piece `image`.
  std::filesystem::path itemFile(const std::string& image) const;
  // A new cut of the current user's piece `piece`, whole or not at all: the cut-out, its
  // thumbnail and the original are written under a new free file name, then the row is made
  // to name them, then the old files go (with a deletion record, so that a start after a
  // kill finishes it). A failure leaves the piece as it was and tells the user; the outcome
  // hears the end as for saveItem, and the items of the active category are reloaded.
  void replaceItemCut(const ItemRecord& piece, const platform::PixelBufferPtr& bitmap,
                      const platform::PixelBufferPtr& original, SaveOutcome& outcome);
  // Writes the deletion's record, removes the item's row, then its picture and thumbnail
  // files (a missing file is no obstacle), then the record, then reloads the items of the
  // active category.
  void deleteItem(const std::string& itemID, const std::string& file);
  // Saves a new outfit: sets favorite.image to favoriteFileName(name, number of favourites),
  // with a copy number like an item's when the name is taken, then encodes and writes the
  // JPEG (quality 80), and only once the file is whole inserts the Favorites row; then the
  // outcome hears the end and the favourites are reloaded. A failed write or insert leaves
  // neither file nor row, tells the user and the outcome hears why (the try-on screen opens
  // the save popup again with the name typed). Nothing happens (one log line) without pixels
  // or while an outfit is still being saved.
  void saveFavorite(FavoriteRecord& favorite, const platform::PixelBufferPtr& bitmap,
                    SaveOutcome& outcome);
  // Saves a new outfit as saveFavorite does, with its recipe: the outfit's picture first, then
  // the recipe's photo (JPEG) and the picture of each edited layer (PNG) in the recipe's folder
  // (recipeFile), and only once every file is whole the favourite's row and its layer rows, in
  // one transaction. With `replacing` (one of the user's favourites) that favourite's row takes
  // the new outfit and keeps its id, and so its place in the list; its old picture and recipe
  // files go once the row names the new ones (a deletion record covers them meanwhile).
  void saveOutfit(FavoriteRecord& favorite, const platform::PixelBufferPtr& bitmap,
                  const RecipeDraft& recipe, SaveOutcome& outcome,
                  const std::optional<FavoriteRecord>& replacing = std::nullopt);
  // The recipe of the current user's favourite `favoriteId`: nothing when it cannot be read
  // (one log line) or is none of the user's; an empty folder for an outfit saved as its
  // picture only.
  std::optional<OutfitRecipe> outfitRecipe(const std::string& favoriteId);
  // The pieces of the favourite's recipe that are still in its owner's wardrobe, bottom layer
  // first; none for an outfit without a recipe or when the rows cannot be read. Wearing an
  // outfit records these with it.
  std::vector<ItemId> outfitPieces(const std::string& favoriteId);
  // The file `file` of the current user's recipe folder `folder`.
  std::filesystem::path recipeFile(const std::string& folder, const std::string& file) const;
  // The names of a recipe's files.
  static constexpr const char* kRecipePhoto = "photo.jpg";
  static std::string recipeLayerName(std::size_t depth) {
    return "layer-" + std::to_string(depth) + ".png";
  }
  // True when a favourite other than `exceptId` has exactly this name.
  bool testFavName(std::string_view name, const std::string& exceptId) const;

  // The outfit file `file` of the current user's favourites folder.
  std::filesystem::path favoriteFile(const std::string& file) const;
  // As deleteItem: the record, the row with its layer rows, the outfit's file and its
  // recipe's folder (a missing file is no obstacle), then reloads the favourites.
  void deleteFavorite(const std::string& itemID, const std::string& file);
  // BMPFunctions::scaleBitmapData.
  static platform::PixelBufferPtr scaleBitmapData(const platform::PixelBufferPtr& bitmapData,
                                                  double scale) {
    return BMPFunctions::scaleBitmapData(bitmapData, scale);
  }

  // The item being saved (its file name set); the outfit being saved (the try-on screen
  // gives its name back to the save popup after a failure).
  Item savedItem;
  FavoriteRecord savedFavourite;
  // The save routine of pieces (picture and thumbnail, PNG), of outfits and of profile
  // photos (JPEG).
  const PictureSave& itemSave() const { return _itemSave; }
  // The outfit the share popup sends, set by the try-on screen and the favourite viewer;
  // nothing until one of them has prepared one.
  std::shared_ptr<platform::Picture> getDressedImage;

  // True when one of the current user's favourites in favorites_arr has exactly this name
  // (case and spaces count); looks at the list in memory only.
  bool testFavName(std::string_view name) const;

  std::string activCatId = "1";
  ChoiceRecords types_arr;
  ChoiceRecords occasion_arr;
  ChoiceRecords season_arr;
  // Nothing when the user has no favourites.
  std::optional<FavoriteRecords> favorites_arr = FavoriteRecords{};
  // The piece chosen for try-on; nothing when none is.
  std::optional<ItemRecord> activItem;

  // --- the piece's details and the wear diary ----------------------------------------------
  // Writes an edited piece of the current user (name, type, occasion, season and details;
  // its category and picture stay), then reloads the active category's items. False, with
  // the user told, when the row could not be written.
  bool updateItem(const ItemRecord& piece);
  // Every piece of the current user, whatever its category; nothing when the read failed.
  std::optional<ItemRecords> allItems();
  // Records that the current user wore, on `date`, the outfit `favoriteId` (when given) with
  // the pieces of its recipe still in the wardrobe, and the pieces `itemIds`; a piece or outfit
  // already recorded that day counts once. False, with the user told, when nothing could be
  // written.
  bool markWorn(const CalendarDate& date, const std::optional<std::string>& favoriteId,
                const std::vector<std::string>& itemIds);
  // The current user's records from `first` to `last`, both included; every one of them.
  std::optional<WearRecords> wornBetween(const CalendarDate& first, const CalendarDate& last);
  std::optional<WearRecords> allWorn();
  // Every category, as the table holds them; nothing when the read failed.
  std::optional<CategoryRecords> categories() { return _wardrobe.categories(); }
  // Removes the current user's record `wearId`; false, with the user told, when it stays.
  bool removeWorn(const std::string& wearId);
  // Writes the current user's whole diary as an iCalendar file (DiaryExport) at `file`, whole
  // or not at all (an older file of that name stays as it was); false, with the user told
  // why, when it could not be written or the records could not be read.
  bool exportDiary(const std::filesystem::path& file);
  // The writing of the current user's backup archive at `file` (backup::writeArchive), its
  // wardrobe read now, to run on any thread; empty, with the user told, when the wardrobe
  // could not be read.
  std::function<backup::WriteOutcome(const backup::Progress&)> backupJob(
      const std::filesystem::path& file);
  // Today's local calendar date, and the present instant as a record's "written at" (UTC),
  // by the environment's wall clock.
  CalendarDate today() const;
  std::string writtenAtNow() const;
  // How prices are typed and shown here.
  const PriceFormat& priceFormat() const { return _priceFormat; }
  // The weekday calendars start their weeks on (0 = Sunday), the locale's.
  int firstWeekday() const { return _firstWeekday; }
  void setFirstWeekday(int weekday) { _firstWeekday = weekday; }
  // Another locale's conventions from now on (a settings choice; tests of other locales).
  void setPriceFormat(const PriceFormat& format) { _priceFormat = format; }

  // --- accounts ---------------------------------------------------------------------------
  // Reads every Profile row into users_arr, then the shell shows the start screen.
  void loadUsers();
  // Logs in the first account whose UserName equals `userName` exactly and whose stored
  // hash the password matches: the shell's user id and user_obj become that user's; true. False and
  // nothing changed otherwise.
  bool setLogin(const std::string& userName, const std::string& password);
  // True when an account of exactly that name exists.
  bool testUserExist(const std::string& userName);
  // True when an account other than the logged-in user's holds exactly that name: the
  // profile refuses such a name, since two accounts of one name could not be told apart at
  // login.
  bool testUserNameTaken(const std::string& userName);
  // Creates the account (the password stored only as a salted Argon2id hash), reloads the
  // accounts, logs the new user in and starts the app through the start screen. The caller
  // has checked that the name is free. Does nothing further when the hash or the insert
  // fails. The insert checks the name again, in the database: when another program took it
  // in between, nothing is made or told and the answer is false (the form says the name is
  // taken); true otherwise.
  bool registerUser(const std::string& userName, const std::string& userPass);
  // After every successful login: for a Facebook user, the shell's user id becomes the local
  // id of the account's own row (made at its first login) and user_obj is built from the
  // Facebook profile; then user_obj goes to the view and the categories are loaded. False,
  // with the user told and the shell's user id empty, when a Facebook account's row cannot be
  // read or made; true otherwise.
  bool firstLoadUser();
  // Saves user_obj's profile fields into the logged-in local user's own row (a Facebook
  // user's fields come from Facebook: nothing is written) and re-reads the accounts, so that a
  // changed name is the one the next login takes. A new photo (when given while the user has none)
  // gets the file name user id + ".jpg", and is encoded and written to the profile folder; the row
  // names it only once the file is whole (until then it names the photo file already there, if
  // any); then the view gets user_obj again. When the user already has a photo the view's header is
  // refreshed at once. A failed update or photo write tells the user; user_obj keeps the fields
  // typed. The photo's save reports to `outcome`; a photo whose row could not name it is still
  // saved (its file is whole, and the next save of the profile names it) and only the row's failure
  // is told.
  void updateUser(const platform::PixelBufferPtr& newImage, SaveOutcome& outcome);
  // The same without a new photo.
  void updateUser();

  // The local accounts (AccountStore::users_arr holds them as last read).
  AccountStore& accounts() { return _accounts; }
  UserRecord user_obj;

 private:
  void onStartTimer();
  void initialize();
  // Copies the template when the working database is missing, empty or holds no table;
  // true when it did.
  bool prepareDatabase();
  void installDeviceHandlers();

  bool readFavorites(std::string_view operation);
  // Starts the outfit's save; `recipe` null: the picture only.
  void startOutfitSave(FavoriteRecord& favorite, const platform::PixelBufferPtr& bitmap,
                       const RecipeDraft* recipe, SaveOutcome& outcome,
                       const std::optional<FavoriteRecord>& replacing);
  // The commit of a replacing save: the old files' deletion record, the row, the old files.
  std::string replaceOutfit(const FavoriteRecord& old, const OutfitRecipe& recipe);
  // Writes a deletion's record; false (the user told) when it cannot be written.
  bool journalDeletion(IntentJournal::Entry& intent);

  // Starts the photo's save; whether it is under way.
  bool startPhotoSave(const platform::PixelBufferPtr& photo, SaveOutcome& outcome);
  void saveUser(const platform::PixelBufferPtr& newImage, SaveOutcome* outcome);
  const std::string& userId() const { return _shell.currentUserId(); }
  // The line for the last failed statement of a save, and of a read of the accounts.
  std::string databaseFailureText() const;
  std::string databaseOpenText() const;

  AppShell& _shell;
  platform::Stage& _stage;
  const AppEnvironment& _env;
  WardrobeView* _view = nullptr;
  // What the items view lists when it is every item of a category, unfiltered, as loadItems
  // read them (in id order): that category and the largest id read, so that a save adds
  // only what came after it and a deletion takes out only its row.
  struct Listed {
    std::string catId;
    std::string lastId;
  };
  std::optional<Listed> _listed;
  std::unique_ptr<platform::Timer> _startTimer;
  std::string _device;
  double _instanceFactor = 1;
  bool _started = false;
  platform::ListenerHandle _keyListener;
  platform::ListenerHandle _exitListener;
  platform::CallId _frameKill = 0;
  int _pictureWrites = 0;
  bool _quitWhenWritten = false;
  // The working database, set up with the device profile (no statement runs before), and
  // the parts that do the storage work.
  Statements _statements;
  AccountStore _accounts{_statements};
  WardrobeStore _wardrobe{_statements};
  OutfitStore _outfits{_statements};
  DiaryStore _diary{_statements};
  PriceFormat _priceFormat;
  int _firstWeekday = 0;
  PictureStore _pictures;
  // The operations in flight on the picture files, for the next start should one be cut.
  IntentJournal _journal;
  // The mark of the last full check, moved on by every write; the look at the rows' files
  // after a start that needed no full check.
  CheckMarker _marker;
  std::unique_ptr<BackgroundCheck> _backgroundCheck;
  StartupRecovery::FullCheck _startFullCheck = StartupRecovery::FullCheck::None;
  int _startFilesLooked = 0;

  // The saves, each running one at a time: pieces as PNG in 50 ms slices, outfits and
  // profile photos as JPEG in 4 ms slices.
  PictureSave _itemSave;
  PictureSave _favoriteSave;
  PictureSave _photoSave;

  // The newest model, which keeps Device's platform (tests may run two apps at once).
  static inline const Model* _newest = nullptr;
};

}  // namespace kelmora
