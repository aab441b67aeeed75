// The crash tests' driver: the whole app on a headless stage over a documents folder given on
// the command line, taken through one journey by touch as at the device. The crash tests run
// it with KELMORA_KILL_AT set, so that it dies by SIGKILL at a chosen step of a save or on a
// chosen frame, and then again to see what the next start makes of what was left.
//
//   kelmora_crash_driver DOCS JOURNEY
//
// Journeys: "setup" (an account and one piece), "add" (a second piece), "delete" (the first
// piece), "favourite" (an outfit of the first piece), "recipe" (an outfit of a photo and the
// first piece with part of it rubbed away: the outfit's picture, then its recipe's photo and
// edited layer), "replace" (the "recipe" outfit opened from the home list, its piece moved,
// and replaced), "photo" (the first profile photo),
// "import" (three photos imported at once from the items sheet, given type, occasion and
// season together, and saved one after the other), "start" (a start only), "second" ("add", with a
// second run started over the same documents while the piece is saved, which must end with 3 at
// once). Folder faults, between two starts: "moved" moves the picture folders (items, thumbs,
// favorites, images) out of .kelmora into DOCS/.away, "unreadable" takes every permission from
// them, and each then logs in and shows the pieces; "restore" (no start) brings them back as they
// were. Every journey but "setup" and "restore" logs in first. On success the driver prints "frames
// N" (the frames it ran) and "screen N" (the navigator's screen after the start, before any step)
// and exits with 0; a step that cannot be taken prints its reason and exits with 1; documents whose
// lock another run holds, with 3.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/Layer.h"
#include "app/objects/ListItem.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/NewItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/ImportReview.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/events/InputEvents.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/FolderLock.h"
#include "platform/io/ImageDecode.h"
#include "platform/media/MediaHandle.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

namespace fs = std::filesystem;
using kelmora::Navigator;
using kelmora::ScreenIndex;

struct StepFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Driver {
 public:
  explicit Driver(const fs::path& docs) : _host(640, 960) {
    const fs::path assets(KELMORA_ASSETS_DIR);
    platform::registerAppFonts(assets / "fonts");
    _host.media().setCameraSupported(false);
    _host.media().setLibrarySupported(true);
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = assets.parent_path();
    env.camera = _host.media().camera();
    env.photoLibrary = _host.media().library();
    _main = kelmora::Main::create(_host.stagePtr(), std::move(env));
  }

  // The splash, the start timer and the slide to the start screen.
  int startUp() {
    _host.advance(2000 + 300 + 300 + 210 + 190);
    return Navigator::activScreen();
  }

  int frames() const { return static_cast<int>(_host.now() / platform::FrameClock::kFrameMs); }

  void registerAccount() {
    tap("register_button");
    for (const char* field : {"userReg_tf", "passReg_tf", "passRepeatReg_tf"}) {
      tap(field);
      _host.type(std::string(field) == "userReg_tf" ? "mia" : "pw");
    }
    tap("registerDone");
    settle();
    expectScreen(ScreenIndex::MainMenu, "after registering");
  }

  void login() {
    tap("login_button");
    tap("user_tf");
    _host.type("mia");
    tap("pass_tf");
    _host.type("pw");
    tap("loginDone");
    settle();
    expectScreen(ScreenIndex::MainMenu, "after the login");
  }

  // From the main menu: the category, the add button, the form and its pick lists, the
  // library's pick, Done, and the frames until the saved piece is back in the grid.
  void addPiece(const std::string& name, const std::string& photo) {
    openTops();
    tap("addButton");
    settle();
    tap("name_tf");
    _host.type(name);
    _host.key(platform::Key::Enter);
    for (const auto& [button, row] :
         {std::pair{"selectType", "Shirt"}, std::pair{"selectOccasion", "Work"},
          std::pair{"selectSeason", "Summer"}}) {
      tap(button);
      tapRow(row);
      tap("filterAddDone");
    }
    tap("photoButton");
    tap("newItemChoose");
    _host.media().pick(fs::path(KELMORA_FIXTURES_DIR) / photo);
    _host.advance(kelmora::NewItem::kHandOverMs + 150);
    if (!_main->addNewItem->processedBitmap()) throw StepFailed("the picked photo never came");
    tap("editorDone");
    if (_secondRun) {
      const int status = secondRun();
      if (status != 3)
        throw StepFailed("a second run during the save ended with " + std::to_string(status));
    }
    settle();
    waitFor([&] { return !sheet().preloader->visible(); }, "the piece's save");
    _host.advance(200);
  }

  // From the main menu: the category, the import button, a pick of three photos, the
  // review's pick lists for all of them, Save, and the frames until the review closes.
  void importPieces() {
    openTops();
    tap("importButton");
    const fs::path photos = fs::path(KELMORA_FIXTURES_DIR) / "photos";
    _host.media().pick(platform::MediaHandle::readyAll(
        {photos / "clothes-dress.jpg", photos / "clothes-hat.jpg", photos / "clothes-skirt.jpg"}));
    kelmora::ImportReview& review = *sheet().importReview;
    waitFor([&] { return review.showing() && !review.importing(); }, "the import");
    for (const auto& [button, row] :
         {std::pair{"reviewType", "Shirt"}, std::pair{"reviewOccasion", "Work"},
          std::pair{"reviewSeason", "Summer"}}) {
      tap(button);
      tapRow(row);
      tap("filterAddDone");
    }
    tap("reviewSave");
    waitFor([&] { return !review.showing(); }, "the imported pieces' saves");
    _host.advance(200);
  }

  // From the main menu: the category's grid, with whatever pictures it finds.
  void browseTops() {
    openTops();
    _host.advance(400);
  }

  // Set: addPiece starts secondRun while the piece is saved.
  void startSecondRunWhileSaving(const std::string& self, const fs::path& docs) {
    _secondRun = true;
    _self = self;
    _docs = docs;
  }

  // From the main menu: the first piece of the category, Remove and the confirmation.
  void deleteFirstPiece() {
    openTops();
    selectFirstPiece();
    tap("removeButton");
    tap("deleteConfirm");
    _host.advance(200);
  }

  // From the main menu: the first piece on the try-on screen, saved as an outfit.
  void saveFavourite(const std::string& name) {
    openTops();
    selectFirstPiece();
    tap("tryonButton");
    settle();
    expectScreen(ScreenIndex::Tryon, "for the try-on");
    tap("saveButton");
    tap("favName_tf");
    _host.type(name);
    tap("saveFavDone");
    waitFor([&] { return !_main->tryon->preloadShown(); }, "the outfit's save");
  }

  // From the main menu: a photo and the first piece on the try-on screen, the piece rubbed at
  // with the eraser, saved as an outfit with its recipe.
  void saveRecipe(const std::string& name) {
    openTops();
    selectFirstPiece();
    tap("tryonButton");
    settle();
    expectScreen(ScreenIndex::Tryon, "for the try-on");
    tap("camButton");
    tap("imageChooseChoose");
    _host.media().pick(fs::path(KELMORA_FIXTURES_DIR) / "photos/person-512.png");
    _host.advance(200);
    if (!_main->tryon->userImage()) throw StepFailed("the photo never came");
    tap("toolButton");
    _host.advance(400);
    tap("ERASE_BUTTON");
    _host.advance(400);
    const kelmora::Layer* layer = _main->tryon->getActivLayer();
    if (!layer || !layer->bitmap()) throw StepFailed("no piece on the canvas");
    const platform::Rect b = layer->bitmap()->getBounds(&_host.stage());
    _host.drag(b.x + b.width * 0.3, b.y + b.height * 0.5, b.x + b.width * 0.7, b.y + b.height * 0.5,
               200);
    _host.advance(50);
    tap("ERASE_BUTTON");
    _host.advance(400);
    tap("toolButton");
    _host.advance(400);
    if (!layer->edited()) throw StepFailed("the eraser left the piece as it was");
    tap("saveButton");
    tap("favName_tf");
    _host.type(name);
    tap("saveFavDone");
    waitFor([&] { return !_main->tryon->preloadShown(); }, "the outfit's save");
  }

  // From the main menu: the outfit `name` from the home list, Edit, its piece moved, and
  // Replace.
  void replaceOutfit(const std::string& name) {
    tapRow(name);
    settle();
    expectScreen(ScreenIndex::FavoriteDisplay, "for the outfit");
    tap("editFav");
    settle();
    expectScreen(ScreenIndex::Tryon, "for the opened outfit");
    waitFor([&] { return !_main->tryon->loading(); }, "the outfit's opening");
    const kelmora::Layer* layer = _main->tryon->getActivLayer();
    if (!layer || !layer->bitmap()) throw StepFailed("the outfit opened without its piece");
    const platform::Rect b = layer->bitmap()->getBounds(&_host.stage());
    const double x = b.x + b.width / 2, y = b.y + b.height / 2;
    _host.drag(x, y, x + 50, y + 40, 300);
    _host.advance(50);
    tap("saveButton");
    tap("replaceFavDone");
    waitFor([&] { return !_main->tryon->preloadShown(); }, "the outfit's replacement");
  }

  // The profile screen has no touch path to its photo yet: the photo the picture popup would
  // hand it goes to the model as that screen will hand it on.
  void setProfilePhoto(const std::string& photo) {
    const platform::DecodedImage picture =
        platform::decodeImageFile(fs::path(KELMORA_FIXTURES_DIR) / photo);
    if (!picture.ok()) throw StepFailed("the profile photo cannot be read");
    _main->model->updateUser(picture.pixels, *_main->profile);
    waitFor([&] { return _main->model->pictureWrites() == 0; }, "the photo's save");
  }

 private:
  kelmora::Items& sheet() { return *_main->mainMenu->itemsScreen; }

  void settle() { _host.advance(300 + 300 + 250); }

  void tap(const std::string& name) {
    if (!_host.tap(name)) throw StepFailed("no touchable " + name);
    _host.advance(50);
  }

  void tapRow(const std::string& row) {
    for (int drags = 0; drags < 4 && !_host.findTouchable(row); ++drags) {
      _host.drag(320, 650, 320, 350, 300);
      _host.advance(1500);
    }
    tap(row);
  }

  void openTops() {
    tap("Tops");
    settle();
  }

  void selectFirstPiece() {
    _host.advance(200);
    if (sheet().items_arr.empty()) throw StepFailed("the grid holds no piece");
    tap(sheet().rowAt(0)->name());
    _host.advance(400);
  }

  template <typename Done>
  void waitFor(Done done, const std::string& what) {
    for (int i = 0; i < 800 && !done(); ++i) _host.advance(50);
    if (!done()) throw StepFailed(what + " never ended");
  }

  void expectScreen(ScreenIndex screen, const std::string& when) {
    if (Navigator::activScreen() != screen)
      throw StepFailed("screen " + std::to_string(Navigator::activScreen()) + " " + when);
  }

  // This driver again over the same documents, its exit status (-1 when it did not exit).
  int secondRun() const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(_self.c_str(), _self.c_str(), _docs.c_str(), "start", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int raw = 0;
    if (pid < 0 || ::waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw)) return -1;
    return WEXITSTATUS(raw);
  }

  platform::HeadlessHost _host;
  std::shared_ptr<kelmora::Main> _main;
  bool _secondRun = false;
  std::string _self;
  fs::path _docs;
};

// The folders of pictures a folder fault acts on.
constexpr const char* kPictureFolders[] = {"items", "thumbs", "favorites", "images"};

// Applies the fault `journey` names ("moved", "unreadable") or undoes either ("restore").
void folderFault(const fs::path& docs, const std::string& journey) {
  const fs::path away = docs / ".away";
  for (const char* name : kPictureFolders) {
    const fs::path folder = docs / ".kelmora" / name;
    if (journey == "moved" && fs::exists(folder)) {
      fs::create_directories(away);
      fs::rename(folder, away / name);
    } else if (journey == "unreadable" && fs::exists(folder)) {
      fs::permissions(folder, fs::perms::none);
    } else if (journey == "restore") {
      if (fs::exists(away / name)) fs::rename(away / name, folder);
      if (fs::exists(folder)) fs::permissions(folder, fs::perms::owner_all);
    }
  }
  if (journey == "restore") fs::remove(away);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: kelmora_crash_driver DOCS JOURNEY\n");
    return 2;
  }
  const std::string journey = argv[2];
  platform::log::setEcho(false);
  // The documents' lock, as the program takes it: each run follows the one before (killed or
  // ended), which must have left the lock free.
  const platform::FolderLock lock = platform::FolderLock::take(argv[1]);
  if (!lock.held()) {
    std::fprintf(stderr, "%s: the documents are locked: %s\n", journey.c_str(),
                 lock.state() == platform::FolderLock::State::HeldElsewhere
                     ? "another run holds them"
                     : lock.error().c_str());
    return 3;
  }
  const bool fault = journey == "moved" || journey == "unreadable";
  try {
    if (fault || journey == "restore") folderFault(argv[1], journey);
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "%s: %s\n", journey.c_str(), e.what());
    return 1;
  }
  if (journey == "restore") return 0;
  try {
    Driver driver{fs::path(argv[1])};
    const int screen = driver.startUp();
    if (journey == "setup") {
      driver.registerAccount();
      driver.addPiece("Linen shirt", "photos/clothes-shirt.jpg");
    } else if (journey != "start") {
      driver.login();
      if (journey == "second") driver.startSecondRunWhileSaving(argv[0], argv[1]);
      if (journey == "add" || journey == "second")
        driver.addPiece("Denim jacket", "photos/clothes-jacket.jpg");
      else if (fault)
        driver.browseTops();
      else if (journey == "delete")
        driver.deleteFirstPiece();
      else if (journey == "favourite")
        driver.saveFavourite("Sunday");
      else if (journey == "recipe")
        driver.saveRecipe("Sunday");
      else if (journey == "replace")
        driver.replaceOutfit("Sunday");
      else if (journey == "import")
        driver.importPieces();
      else if (journey == "photo")
        driver.setProfilePhoto("photos/clothes-hat.jpg");
      else
        throw StepFailed("unknown journey " + journey);
    }
    std::printf("screen %d\nframes %d\n", screen, driver.frames());
  } catch (const StepFailed& e) {
    std::fprintf(stderr, "%s: %s\n", journey.c_str(), e.what());
    return 1;
  }
  return 0;
}
