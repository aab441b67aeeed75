// The crash tests' driver: the whole app on a headless stage over a documents folder given on
// the command line, taken through one journey by touch as at the device. The crash tests run
// it with KELMORA_KILL_AT set, so that it dies by SIGKILL at a chosen step of a save or on a
// chosen frame, and then again to see what the next start makes of what was left.
//
//   kelmora_crash_driver DOCS JOURNEY
//
// Journeys: "setup" (an account and one piece), "add" (a second piece), "delete" (the first
// piece), "favourite" (an outfit of the first piece), "photo" (the first profile photo),
// "start" (a start only). Every journey but "setup" logs in first. On success the driver
// prints "frames N" (the frames it ran) and "screen N" (the navigator's screen after the
// start, before any step) and exits with 0; a step that cannot be taken prints its reason and
// exits with 1; documents whose lock another run holds, with 3.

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
#include "app/objects/ListItem.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/NewItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/events/InputEvents.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/FolderLock.h"
#include "platform/io/ImageDecode.h"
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
    settle();
    waitFor([&] { return !sheet().preloader->visible(); }, "the piece's save");
    _host.advance(200);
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
    if (sheet().listItems_arr.empty()) throw StepFailed("the grid holds no piece");
    tap(sheet().listItems_arr[0]->name());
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

  platform::HeadlessHost _host;
  std::shared_ptr<kelmora::Main> _main;
};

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
  try {
    Driver driver{fs::path(argv[1])};
    const int screen = driver.startUp();
    if (journey == "setup") {
      driver.registerAccount();
      driver.addPiece("Linen shirt", "photos/clothes-shirt.jpg");
    } else if (journey != "start") {
      driver.login();
      if (journey == "add")
        driver.addPiece("Denim jacket", "photos/clothes-jacket.jpg");
      else if (journey == "delete")
        driver.deleteFirstPiece();
      else if (journey == "favourite")
        driver.saveFavourite("Sunday");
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
