#include "app/Model.h"

#include <filesystem>
#include <system_error>

#include "app/Main.h"
#include "app/apputils/DeviceProfiles.h"
#include "app/apputils/Navigator.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

namespace fs = std::filesystem;

namespace {
constexpr double kStartTimerMs = 1000;
// The profile is chosen on this tick of the start timer, about two seconds after start.
constexpr int kStartTick = 2;
}  // namespace

Model::Model(Main& main) : _main(main) {
  _mainRef = &main;
  _startTimer = std::make_unique<platform::Timer>(main.appStage().clock(), kStartTimerMs);
  _startTimer->addEventListener(platform::TimerEvent::kTimer, [this](platform::Event&) { onStartTimer(); });
  // FIXME: the four picture encoders are created here once the picture files exist.
  installDeviceHandlers();
  _startTimer->start();
}

Model::~Model() {
  platform::Stage& stage = _main.appStage();
  stage.removeEventListener(_keyListener);
  stage.removeEventListener(_exitListener);
  if (_mainRef == &_main) _mainRef = nullptr;
}

bool Model::isAndroid() { return _mainRef && _mainRef->environment().platformId.starts_with("AND"); }
bool Model::isIOS() { return _mainRef && _mainRef->environment().platformId.starts_with("IOS"); }
std::string Model::getUserId() { return _mainRef ? _mainRef->userID : std::string(); }

void Model::installDeviceHandlers() {
  platform::Stage& stage = _main.appStage();
  _keyListener = stage.on<platform::KeyboardEvent>(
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
  // window quits.
  _exitListener = stage.addEventListener(platform::events::kExiting, [](platform::Event& e) {
    if (isMobile()) e.preventDefault();
  });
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
  // FIXME: the empty user record is set up here once accounts exist.

  const DeviceProfile profile = profileForKey(key, stage.stageWidth());
  _device = profile.device;
  _instanceFactor = profile.factor;
  _defaultValue = profile.isDefault;
  _screenFactor = _instanceFactor;

  prepareDatabase();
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
  // FIXME: the user list is read here once accounts exist; then the start screen slides in.
  _main.navigator->goForvardScreen(0);
}

}  // namespace kelmora
