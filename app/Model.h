#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/apputils/Device.h"
#include "app/model/AccountStore.h"
#include "app/model/PictureStore.h"
#include "app/model/Records.h"
#include "app/model/Statements.h"
#include "app/model/WardrobeStore.h"
#include "app/objects/Item.h"
#include "platform/display/PixelBuffer.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Timer.h"

namespace platform {
class Picture;
class AsyncImageEncoder;
}  // namespace platform

namespace kelmora {

class Main;

// The data hub of the app. It brings the app up (device profile, working database, the
// screens) and answers the screens' requests for data by calling their named operations.
//
// The device profile is measured here once at start-up and kept by Device, which every part
// reads; Model's static accessors of it forward there.
//
// The storage work lies in parts of its own: the statements of the wardrobe (WardrobeStore)
// and of the accounts (AccountStore), both over the one working database (Statements), and
// the picture files (PictureStore). Model keeps the wardrobe's state and the flows that join
// statements, files, encoders and screens.
//
// Every database operation opens the working database, runs one statement with bound
// parameters and closes it again (platform::db::Database::run). A failing statement (file
// missing, locked or damaged, table missing) logs one line naming the operation and stops
// that operation's flow, and the next operation tries again. A read that matches no row
// yields nothing (std::nullopt), never an empty list. What the user asked for and did not
// get (a save, a login against a database that cannot be read) is also told in one short
// line on screen (Main's notice).
//
// Saves are whole or nothing, whenever the process dies: a piece's picture and thumbnail,
// an outfit's picture and a profile photo are each written in full (temporary name, flush,
// rename, folder flushed) before the row that names them is committed, and a start-up pass
// (StartupRecovery) finishes or undoes whatever a killed process left half-done.
class Model {
 public:
  explicit Model(Main& main);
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
  static std::string getUserId();

  // --- the instance's view of the profile ---
  const std::string& device() const { return _device; }
  double screenFactor() const { return _instanceFactor; }

  // Reads the user list and shows the start screen, once per launch.
  void startApp();

  // The lines the notice shows when something the user asked for did not happen.
  static constexpr const char* kDiskFull = "Not saved: the disk is full.";
  static constexpr const char* kFolderReadOnly = "Not saved: the folder cannot be written.";
  static constexpr const char* kNotWritten = "Not saved: the picture could not be written.";
  static constexpr const char* kDatabaseBusy = "Not saved: the wardrobe is in use elsewhere.";
  static constexpr const char* kDatabaseNotSaved = "Not saved: the wardrobe cannot be written.";
  static constexpr const char* kNotDeleted = "Not deleted: the wardrobe cannot be written.";
  static constexpr const char* kDatabaseUnreadable = "The wardrobe cannot be opened.";
  static constexpr const char* kDatabaseInUse = "The wardrobe is in use by another program.";
  static constexpr const char* kPictureUnreadable = "This picture cannot be read.";
  // The line for a file write that failed with `error` (an errno).
  static const char* writeFailureText(int error);
  // Shows `text` in Main's notice (and nothing before the screens are built).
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
  bool started() const { return _started; }

  // The working database file, ".kelmora/kelmora.db" in the documents folder.
  std::filesystem::path databasePath() const;

  // --- wardrobe ---------------------------------------------------------------------------
  // Every Categories row -> mainMenu.addCategories(rows).
  void loadCategories();
  // The current user's items of the active category (activCatId; the CatId argument is what
  // every caller passes for it and is not compared), narrowed by each filter that is given.
  // With rows: mainMenu.deleteItems() then mainMenu.setItems(rows); without: only
  // mainMenu.deleteItems(). Rows come in the order they were inserted.
  void loadItems(const std::string& CatId, const std::optional<std::string>& typeId = std::nullopt,
                 const std::optional<std::string>& occId = std::nullopt,
                 const std::optional<std::string>& seasonId = std::nullopt);
  // The current user's favourites, newest first -> favorites_arr and
  // mainMenu.addFavorites(rows or nothing); then the types, occasions and seasons.
  void loadFavorites();
  // The same favourites after a save or a deletion -> favorites_arr, then
  // mainMenu.addNewFavorites(rows), or mainMenu.catScreen->removeFavorites() when none are left.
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
  // line in the debug log and the flow still ends (overlay hidden, list reloaded).
  //
  // saveItem, saveFavorite and updateUser's photo step encode in frame slices and report
  // whole percentages, rounded down, to the calling screen's overlay, which therefore never
  // shows 100 before it is hidden. The source's pixels (and the item's thumbnail) are copied
  // before the call returns; the caller may change or drop its picture at once.

  // Saves a new piece: makes its thumbnail (longer side thumbSize_int x the screen factor),
  // sets item.image to its file name (Item::fileName with the main menu's itemsCount, and the
  // first free copy number when a file of the user's folders or one of the user's rows
  // already has that name), then with mainMenu's overlay shown encodes and writes the
  // picture, then the thumbnail, and only once both are whole inserts the Items row for the
  // current user; then hides the overlay and reloads the items of the item's category. A
  // failed write or insert leaves neither files nor row, tells the user, and the add-item
  // form keeps what was typed for the next try. Nothing happens (one log line) without pixels
  // or while an item is still being saved.
  void saveItem(Item& item, const platform::PixelBufferPtr& bitmap);
  // Removes the item's picture and thumbnail files (a missing file is no obstacle), then its
  // row, then reloads the items of the active category.
  void deleteItem(const std::string& itemID, const std::string& file);
  // Saves a new outfit: sets favorite.image to favoriteFileName(name, number of favourites),
  // with a copy number like an item's when the name is taken, then with the try-on screen's
  // overlay shown encodes and writes the JPEG (quality 80), and only once the file is whole
  // inserts the Favorites row; then hides the overlay and reloads the favourites. A failed
  // write or insert leaves neither file nor row, tells the user and opens the save popup
  // again with the name typed. Nothing happens (one log line) without pixels or while an
  // outfit is still being saved.
  void saveFavorite(FavoriteRecord& favorite, const platform::PixelBufferPtr& bitmap);
  // The outfit file `file` of the current user's favourites folder.
  std::filesystem::path favoriteFile(const std::string& file) const;
  // Removes the outfit's file (a missing file is no obstacle), then its row, then reloads the
  // favourites.
  void deleteFavorite(const std::string& itemID, const std::string& file);
  // New pixels of the source's size times |scale| on each side (cut toward zero, at least 1),
  // transparent when the source is and cleared to transparent black, with the source drawn
  // in scaled without smoothing. Null for a null source.
  static platform::PixelBufferPtr scaleBitmapData(const platform::PixelBufferPtr& bitmapData,
                                                  double scale);

  // The item being saved (its file name set) and its thumbnail, held until the thumbnail is
  // written; the outfit being saved.
  Item savedItem;
  platform::PixelBufferPtr savedThumb;
  FavoriteRecord savedFavourite;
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

  // --- accounts ---------------------------------------------------------------------------
  // Reads every Profile row into users_arr, then moves the navigator forward to screen 0.
  void loadUsers();
  // Logs in the first account whose UserName equals `userName` exactly and whose stored
  // hash the password matches: Main.userID and user_obj become that user's; true. False and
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
  // fails.
  void registerUser(const std::string& userName, const std::string& userPass);
  // After every successful login: builds user_obj from the Facebook profile for a Facebook
  // user, hands user_obj to the main menu and loads the categories.
  void firstLoadUser();
  // Saves user_obj's profile fields into the logged-in local user's own row (a Facebook user
  // has none: nothing is written) and re-reads the accounts, so that a changed name is the
  // one the next login takes. A new photo (when given while the user has none) gets the file
  // name userID + ".jpg", and is encoded with the profile screen's overlay shown and written
  // to the profile folder; the row names it only once the file is whole (until then it names
  // the photo file already there, if any); then the main menu gets user_obj again. When the
  // user already has a photo the main menu's header is refreshed at once. A failed update or
  // photo write tells the user; user_obj keeps the fields typed.
  void updateUser(const platform::PixelBufferPtr& newImage = nullptr);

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

  // The ends of the three picture flows: the overlay hidden, the list or header refreshed,
  // and the picture write span closed.
  void onItemEncoded();
  void onThumbEncoded();
  void finishItemSave();
  // A save that failed: its files removed, the user told, the form kept.
  void failItemSave(const std::string& text);
  void onFavoriteEncoded();
  void finishFavoriteSave(bool reload = true);
  void failFavoriteSave(const std::string& text);
  bool startPhotoSave(const platform::PixelBufferPtr& photo);
  void onPhotoEncoded();
  void finishPhotoSave();
  // The line for the last failed statement of a save, and of a read of the accounts.
  std::string databaseFailureText() const;
  std::string databaseOpenText() const;

  Main& _main;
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
  PictureStore _pictures;

  // The four encoders, each running one encoding at a time: item pictures and thumbnails as
  // PNG in 50 ms slices, outfits and profile photos as JPEG in 4 ms slices.
  std::unique_ptr<platform::AsyncImageEncoder> _itemEncoder;
  std::unique_ptr<platform::AsyncImageEncoder> _thumbEncoder;
  std::unique_ptr<platform::AsyncImageEncoder> _favoriteEncoder;
  std::unique_ptr<platform::AsyncImageEncoder> _userEncoder;
  // Where the running flows write, fixed when each one starts.
  std::filesystem::path _itemPath;
  std::filesystem::path _thumbPath;
  std::filesystem::path _favoritePath;
  std::filesystem::path _photoPath;
  // The photo name user_obj had before a new photo's save began, given back when it fails.
  std::string _photoBefore;

  static inline Main* _mainRef = nullptr;
};

}  // namespace kelmora
