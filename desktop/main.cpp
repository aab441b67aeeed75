// The program: reads the command line, picks the back end (an SDL window, or headless on a
// virtual clock), puts the app on the stage and runs it.

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Main.h"
#include "desktop/AppIcon.h"
#include "desktop/RemoveBackground.h"
#include "platform/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/MallocArenas.h"
#include "platform/device/Paths.h"
#include "platform/display/Stage.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"
#include "platform/io/FolderLock.h"
#include "platform/media/CameraProvider.h"
#include "platform/media/DesktopCamera.h"
#include "platform/media/DesktopFileChooser.h"
#include "platform/media/DesktopPhotoLibrary.h"
#include "platform/media/DesktopSaveDialog.h"
#include "platform/media/GlibLoopPump.h"
#include "platform/media/MediaSource.h"
#include "platform/sdl/SdlHost.h"
#include "platform/social/DesktopSocialService.h"
#include "platform/text/Fonts.h"
#include "platform/text/Translate.h"

namespace {

constexpr const char* kUsage =
    R"(Usage: kelmora [--size WxH] [--documents DIR] [--headless] [--script FILE]
                      [--camera-source PIPELINE]...
       kelmora --remove-background IN OUT.png [--threshold T] [--view-width W]
                                          [--cut-out threshold|smart]

Kelmora, a personal wardrobe and virtual try-on app.

Options:
  --size WxH        stage size in pixels (default: 640x960 when the display's usable area
                    holds it, else 480x800; headless: 640x960)
  --documents DIR   the documents folder (default: the XDG documents folder, ~/Documents)
  --headless        run without a window on a virtual clock; without --script the app runs
                    for one second of virtual time and the program exits with status 0
  --script FILE     play the input steps in FILE headless (implies --headless) and exit:
                    status 0 when every step ran, 2 with "line N: reason" on a bad line
  --camera-source PIPELINE
                    a GStreamer source pipeline that serves as a camera instead of the
                    device's (e.g. "videotestsrc is-live=true"); given more than once, one
                    camera each, to switch between. Headless, the camera is then that
                    pipeline's live preview (its shutter is the object "cameraShutter")
                    instead of the answers of the script step pick
  --help            show this help and exit
  --version         show the version and exit

  --remove-background IN OUT.png
                    decode the picture IN, turn it upright, remove its background as the
                    add-item screen does and write the result to OUT.png; status 1 when IN
                    cannot be read or OUT.png written
  --threshold T     the background removal's threshold, 0 to 255 (default 30)
  --view-width W    the view width the picture is scaled to (default 640)
  --cut-out MODE    threshold: the flood fill alone (the default); smart: the editor's
                    automatic smart cut seeded from it, with its soft edge

Script steps, one a line (blank lines and lines starting with # are skipped):
  tap X Y              press and release at (X, Y), in stage pixels
  tap @NAME            tap the centre of the topmost visible object named NAME that takes
                       a touch there (NAME may contain spaces)
  drag X1 Y1 X2 Y2 MS  press, move along the line once per frame for MS ms, release
  touch down ID X Y    a finger (ID, a whole number from 0) goes down at (X, Y); the first
                       finger down while nothing is pressed is the pointer
  touch move ID X Y    finger ID moves to (X, Y)
  touch up ID          finger ID lifts where it is
  pinch X Y R1 R2 MS   two fingers either side of (X, Y), R1 pixels from it, move to R2
                       pixels over MS ms and lift
  twist X Y R A1 A2 MS
                       two fingers R pixels either side of (X, Y) turn from A1 to A2
                       degrees (clockwise, 0 level) over MS ms and lift
  wheel X Y DY [ctrl] [shift]
                       DY wheel steps over (X, Y), positive away from the user
  type TEXT            type TEXT (the rest of the line) into the focused field
  key NAME [shift] [ctrl]
                       press a key, with the keys named held: Back, Menu, Search, Escape,
                       Enter, Tab, Backspace, Delete, Left, Right, Up, Down, Home, End,
                       Space, Plus, Minus, BracketLeft, BracketRight (any case)
  wait MS              let MS milliseconds of virtual time pass
  shot FILE.png        save a screenshot
  dump FILE            save the visible display tree as text
  pick FILE            answer the camera's or photo library's request with FILE (or the
                       next request, when none is open); several files at once, each
                       in double quotes: pick "F1" "F2" ...
  pick cancel          the user closes the camera or photo library instead
  save FILE            answer the save dialog's request with FILE (or the next request,
                       when none is open): the app writes its file there
  save cancel          the user closes the save dialog instead
  facebook login ID NAME
                       answer the Facebook login as the user NAME with the id ID (or the
                       next login, when none is open)
  facebook cancel      the user closes the Facebook login instead
  facebook fail [MESSAGE]
                       the Facebook login fails with MESSAGE
Headless, sharing reaches no one: each request to Facebook, Twitter or the mail composer
is written to the log as one line starting with "social: ".
After each tap, drag, type, key, pick, save and facebook step one frame (1/60 s) runs before
the next step; a picked picture needs a wait to arrive. Relative file names are relative
to the current folder.

In the window, F11 toggles full screen; a resized window shows the stage scaled, centred.

Exit status: 0 success, 1 no display could be opened, 2 bad command line or script,
3 another instance has these documents open.
)";

struct Options {
  std::optional<std::pair<int, int>> size;
  std::filesystem::path documents;
  bool headless = false;
  std::optional<std::filesystem::path> script;
  bool help = false;
  bool version = false;
  // --remove-background IN OUT with its two settings.
  std::optional<std::pair<std::filesystem::path, std::filesystem::path>> removeBackground;
  int threshold = 30;
  int viewWidth = 640;
  bool smartCut = false;
  // One entry for each --camera-source, in the order given. When it is empty the back end's usual
  // camera is used.
  std::vector<std::string> cameraSources;
};

// Reads a whole decimal number between lo and hi, both included, or answers nothing. The caller
// words the message, since it knows which option was wrong.
std::optional<int> parseInt(std::string_view t, int lo, int hi) {
  int v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character that is not part of the number, so ptr must have
  // reached the end: "30px" stops after "30" and is refused. A number too large for an int sets
  // ec, and "-1" parses but falls below a lo of 0.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || v < lo || v > hi)
    return std::nullopt;
  return v;
}

// Splits at the first lower-case x and reads both halves as sides, so "640x960" gives {640, 960}.
// "640X960" has no x to split at and is refused.
std::optional<std::pair<int, int>> parseSize(std::string_view s) {
  const size_t x = s.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto parseSide = [](std::string_view t) -> std::optional<int> {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Each half must be digits to its end, from 1 to 16384. In "640x960x2" the second half is
    // "960x2", where reading stops at the x, so the size is refused; "x960" fails on its empty
    // first half.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || v < 1 || v > 16384) {
      return std::nullopt;
    }
    return v;
  };
  const auto w = parseSide(s.substr(0, x)), h = parseSide(s.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// Fills `o` from the command line; answers a one-line message for a bad one.
std::optional<std::string> parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Both "--size 640x960" and "--size=640x960".
    std::optional<std::string_view> value;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const std::string name(arg);
    const bool takesValue = arg == "--size" || arg == "--documents" || arg == "--script" ||
                            arg == "--threshold" || arg == "--view-width" || arg == "--cut-out" ||
                            arg == "--camera-source";
    if (takesValue && !value) {
      if (i + 1 >= argc) return "option " + name + " needs a value";
      value = argv[++i];
    }
    if (!takesValue && value) return "option " + name + " takes no value";

    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--size") {
      o.size = parseSize(*value);
      if (!o.size) return "bad size '" + std::string(*value) + "' (expected WxH, e.g. 640x960)";
    } else if (arg == "--documents") {
      if (value->empty()) return std::string("--documents needs a folder");
      o.documents = std::string(*value);
    } else if (arg == "--remove-background") {
      if (i + 2 >= argc) return std::string("--remove-background needs IN and OUT.png");
      o.removeBackground =
          std::pair{std::filesystem::path(argv[i + 1]), std::filesystem::path(argv[i + 2])};
      i += 2;
    } else if (arg == "--threshold") {
      const auto t = parseInt(*value, 0, 255);
      if (!t) return "bad threshold '" + std::string(*value) + "' (expected 0 to 255)";
      o.threshold = *t;
    } else if (arg == "--view-width") {
      const auto w = parseInt(*value, 1, 16384);
      if (!w) return "bad view width '" + std::string(*value) + "' (expected 1 to 16384)";
      o.viewWidth = *w;
    } else if (arg == "--cut-out") {
      if (*value != "threshold" && *value != "smart")
        return "bad cut-out '" + std::string(*value) + "' (expected threshold or smart)";
      o.smartCut = *value == "smart";
    } else if (arg == "--camera-source") {
      if (value->empty()) return std::string("--camera-source needs a pipeline");
      o.cameraSources.emplace_back(*value);
    } else if (arg == "--script") {
      if (value->empty()) return std::string("--script needs a file");
      o.script = std::string(*value);
      o.headless = true;
    } else {
      return "unknown option '" + name + "'";
    }
  }
  return std::nullopt;
}

// Where the camera's shots are written on their way to the app; the camera removes them when
// it goes.
std::filesystem::path shotFolder() {
  // GLib owns the string it returns, so it is copied into the path and not freed. On a usual
  // desktop this is ~/.cache/kelmora/camera, or the same folders below XDG_CACHE_HOME when that is
  // set.
  return std::filesystem::path(g_get_user_cache_dir()) / "kelmora" / "camera";
}

// Puts the app's root object on the stage and starts it. `documents` is the folder for the
// app's data; `quit` ends the program. The stage keeps the root alive.
// `camera` and `library` are the back end's media services, `saveDialog` its save dialog,
// `social` its social services (none: the platform has no social extension).
void attachApp(const std::shared_ptr<platform::Stage>& stage,
               const std::filesystem::path& documents, std::function<void()> quit,
               std::shared_ptr<platform::MediaSource> camera,
               std::shared_ptr<platform::MediaSource> library,
               std::shared_ptr<platform::SaveDialog> saveDialog,
               std::shared_ptr<platform::SocialService> social = nullptr) {
  const platform::DeviceInfo device = platform::currentDevice();
  kelmora::AppEnvironment env;
  env.documentsDir = documents;
  env.installDir = platform::installDir();
  env.platformId = device.platformId;
  env.screenWidth = device.screenWidth;
  env.screenHeight = device.screenHeight;
  env.quit = std::move(quit);
  env.camera = std::move(camera);
  env.photoLibrary = std::move(library);
  env.saveDialog = std::move(saveDialog);
  env.social = std::move(social);
  kelmora::Main::create(stage, std::move(env));
}

// The exit status of a second instance over documents that one already has open.
constexpr int kAlreadyOpen = 3;

// The documents folder's lock, taken before the app is made and held until the program
// ends; nothing when another instance holds it (said on standard error). A lock that cannot
// be taken for another reason (a read-only folder) is logged, and the app runs as before:
// it then reports what it cannot do itself.
std::optional<platform::FolderLock> lockDocuments(const std::filesystem::path& documents) {
  platform::FolderLock lock = platform::FolderLock::take(documents);
  if (lock.state() == platform::FolderLock::State::HeldElsewhere) {
    std::fprintf(stderr, "Kelmora is already open with these documents.\n");
    return std::nullopt;
  }
  if (!lock.held()) platform::log::line(lock.error());
  return lock;
}

int runHeadless(const Options& o, const std::filesystem::path& documents) {
  const auto [w, h] = o.size.value_or(std::pair{640, 960});
  // A script that does not parse stops before the app even starts.
  std::optional<platform::Script> script;
  if (o.script) {
    script = platform::Script::load(*o.script);
    if (const auto& err = script->error()) {
      std::fprintf(stderr, "%s\n",
                   (err->line == 0 ? "kelmora: " + err->reason : err->message()).c_str());
      return 2;
    }
  }
  const std::optional<platform::FolderLock> lock = lockDocuments(documents);
  if (!lock) return kAlreadyOpen;
  platform::HeadlessHost host(w, h);
  std::shared_ptr<platform::MediaSource> camera = host.media().camera();
  if (!o.cameraSources.empty())
    camera = std::make_shared<platform::DesktopCamera>(
        host.stagePtr(), platform::makePipelineCameraProvider(o.cameraSources), shotFolder());
  attachApp(host.stagePtr(), documents, nullptr, camera, host.media().library(), host.savesPtr(),
            host.socialPtr());
  if (!script) {
    host.advance(1000);
    return 0;
  }
  if (const auto err = script->run(host)) {
    std::fprintf(stderr, "%s\n", err->message().c_str());
    return 2;
  }
  return 0;
}

int runDesktop(const Options& o, const std::filesystem::path& documents) {
  const std::optional<platform::FolderLock> lock = lockDocuments(documents);
  if (!lock) return kAlreadyOpen;
  platform::SdlHost sdl;
  if (!sdl.openDisplay()) {
    std::fprintf(stderr,
                 "kelmora: %s.\nTo run without a display: kelmora --headless --script FILE\n",
                 sdl.error().c_str());
    return 1;
  }
  std::pair<int, int> size{480, 800};
  if (o.size) {
    size = *o.size;
  } else if (const auto usable = sdl.usableDisplayBounds();
             usable && usable->width >= 640 && usable->height >= 960) {
    size = {640, 960};
  }
  // The window first: a display that gives windows a size of its own (a phone's compositor)
  // has given it once the window is open, and the stage, and with it the device profile,
  // take that size. Later resizes leave the stage as it is; the window shows it scaled.
  if (!sdl.openWindow(size.first, size.second)) {
    std::fprintf(stderr, "kelmora: %s.\n", sdl.error().c_str());
    return 1;
  }
  if (const auto [ww, wh] = sdl.windowSize(); ww > 0 && wh > 0) size = {ww, wh};
  const AppIcon icon = drawAppIcon(kIconSide);
  sdl.setIcon(icon.argb, icon.side, icon.side);
  auto stage = std::make_shared<platform::Stage>(size.first, size.second);

  // The photo library is the desktop's file chooser, and files dropped on the window while it
  // waits. The camera is the portal's or a V4L2 device (or the pipelines given).
  auto library = std::make_shared<platform::DesktopPhotoLibrary>(
      stage->clock(),
      platform::makeDesktopFileChooser([&sdl] { return sdl.portalWindowHandle(); }));
  auto camera = std::make_shared<platform::DesktopCamera>(
      stage,
      o.cameraSources.empty() ? platform::makeDesktopCameraProvider()
                              : platform::makePipelineCameraProvider(o.cameraSources),
      shotFolder());
  sdl.onFileDropped = [library](std::string path) { library->takeDroppedFile(path); };
  // Files the app writes out go where the desktop's save dialog says: the portal's, else GTK's.
  auto saveDialog = std::make_shared<platform::DesktopSaveDialog>(
      stage->clock(),
      platform::makeDesktopSaveChooser([&sdl] { return sdl.portalWindowHandle(); }));
  // Mail, the browser and Facebook, with the addresses of the build.
  platform::DesktopSocialService::Config socialConfig;
  socialConfig.attachmentDir = platform::DesktopSocialService::defaultAttachmentDir();
  socialConfig.picturesDir = platform::DesktopSocialService::defaultPicturesDir();
  socialConfig.tweetAddress = KELMORA_TWEET_ADDRESS;
  socialConfig.facebook.loginBase = KELMORA_FACEBOOK_LOGIN_BASE;
  socialConfig.facebook.graphBase = KELMORA_FACEBOOK_GRAPH_BASE;
  socialConfig.facebook.loginTimeoutMs = 1000.0 * KELMORA_FACEBOOK_LOGIN_TIMEOUT_S;
  auto social =
      std::make_shared<platform::DesktopSocialService>(stage->clock(), std::move(socialConfig));
  // The choosers, the portal's camera access and the social services answer through GLib,
  // which the loop serves only while one of them is at work.
  platform::GlibLoopPump glib([library, saveDialog, camera, social] {
    return library->requestOpen() || saveDialog->requestOpen() || camera->requestOpen() ||
           social->busy();
  });
  sdl.setLoopHooks({[&glib](const std::function<void()>& wake) { return glib.prepareWait(wake); },
                    [&glib] { glib.finishWait(); }});

  attachApp(
      stage, documents, [&sdl] { sdl.quit(); }, camera, library, saveDialog, social);
  if (!sdl.open(stage)) {
    std::fprintf(stderr, "kelmora: %s.\n", sdl.error().c_str());
    sdl.setLoopHooks({});
    return 1;
  }
  const int status = sdl.run();
  sdl.setLoopHooks({});
  sdl.onFileDropped = nullptr;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread is made: the decode threads share the main thread's malloc arena.
  platform::shareMallocArenas();
  Options options;
  if (const std::optional<std::string> bad = parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "kelmora: %s\nTry 'kelmora --help'.\n", bad->c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("kelmora " KELMORA_VERSION "\n", stdout);
    return 0;
  }
  // The texts in the user's language: the catalogues beside a program in its build folder,
  // else those installed with it.
  const std::filesystem::path programDir = platform::installDir();
  platform::startTranslations(
      {platform::buildLocaleDir(programDir), platform::installedLocaleDir(programDir)});
  if (options.removeBackground)
    return removeBackgroundCommand(options.removeBackground->first,
                                   options.removeBackground->second, options.threshold,
                                   options.viewWidth, options.smartCut);
  const std::filesystem::path documents =
      options.documents.empty() ? platform::documentsDir() : options.documents;
  // Without the app's faces text still shows, in the system's fonts; the failure is logged.
  platform::registerAppFonts(programDir / "assets" / "fonts");
  return options.headless ? runHeadless(options, documents) : runDesktop(options, documents);
}
