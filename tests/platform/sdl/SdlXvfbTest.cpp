// The real window on a virtual X server (Xvfb), where one can be started: resized wider,
// taller and smaller, a tap on a button's centre in window coordinates, made by the X server
// itself (XTest), still hits the button, and the window's pixels keep the stage's aspect with
// the bars in the stage's colour. A window manager that sizes windows itself (a small one in
// a thread of the test) has its size taken before the first frame. Skipped where Xvfb is
// missing or does not start.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/sdl/SdlHost.h"
#include "platform/time/FrameClock.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace platform;

namespace {

// An Xvfb on a display number it picks itself; stopped when it goes.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    _pid = fork();
    if (_pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // Quiet: it tells on stderr of every display number it found taken.
      if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (_pid < 0) {
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char buf[32];
    while (poll(&pfd, 1, 10000) > 0) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (!number.empty()) _name = ":" + number;
  }
  ~Xvfb() {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      waitpid(_pid, nullptr, 0);
    }
  }
  // ":N", or empty when it did not start.
  const std::string& name() const { return _name; }

 private:
  pid_t _pid = -1;
  std::string _name;
};

class SdlXvfbTest : public testing::Test {
 protected:
  void SetUp() override {
    _xvfb = std::make_unique<Xvfb>();
    if (_xvfb->name().empty()) GTEST_SKIP() << "no Xvfb could be started";
    if (const char* d = std::getenv("DISPLAY")) _oldDisplay = d;
    setenv("DISPLAY", _xvfb->name().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // The texture is drawn by SDL's own software renderer: the same calls as on a GPU,
    // without loading an OpenGL driver into the test.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    _x = XOpenDisplay(_xvfb->name().c_str());
    if (!_x) GTEST_SKIP() << "the virtual X server takes no clients";
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(_x, &event, &error, &major, &minor))
      GTEST_SKIP() << "the X server has no XTest";
  }
  void TearDown() override {
    if (_x) XCloseDisplay(_x);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    if (_oldDisplay) {
      setenv("DISPLAY", _oldDisplay->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

  // A press and release by the X server at a point of `window`, in its coordinates.
  void tap(SDL_Window* window, int x, int y) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    XTestFakeMotionEvent(_x, DefaultScreen(_x), wx + x, wy + y, CurrentTime);
    XTestFakeButtonEvent(_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(_x, 1, False, CurrentTime);
    XFlush(_x);
  }

  // The window idles, then the X server swipes in it (the body of the idle-swipe test).
  void runIdleSwipe();

  std::unique_ptr<Xvfb> _xvfb;
  std::optional<std::string> _oldDisplay;
  Display* _x = nullptr;
};

constexpr uint32_t kBack = 0x204060, kPanel = 0xFFF0F0F0, kButton = 0xFFD02020;

// A 200x300 stage: a light panel over the back colour, and a red 60 x 40 button at
// (120, 200), whose centre is (150, 220).
struct ButtonScene {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(200, 300);
  std::shared_ptr<Picture> button = Picture::create(PixelBuffer::create(60, 40, false, kButton));
  ButtonScene() {
    stage->setBackgroundColor(kBack);
    stage->addChild(Picture::create(PixelBuffer::create(200, 300, false, kPanel)));
    button->setPosition(120, 200);
    stage->addChild(button);
  }
};

}  // namespace

TEST_F(SdlXvfbTest, TapsHitTheButtonAndFramesKeepTheAspectInResizedWindows) {
  for (SdlHost::Presentation way :
       {SdlHost::Presentation::WindowSurface, SdlHost::Presentation::Texture}) {
    const bool surface = way == SdlHost::Presentation::WindowSurface;
    SCOPED_TRACE(surface ? "window surface" : "texture");
    // The button: 60 x 40 at (120, 200); its centre is (150, 220).
    const ButtonScene scene;
    const std::shared_ptr<Stage>& stage = scene.stage;
    const std::shared_ptr<Picture>& button = scene.button;
    int taps = 0;
    Point tappedAt;
    button->addEventListener(TouchEvent::kEnd, [&](Event& e) {
      ++taps;
      const auto& t = static_cast<TouchEvent&>(e);
      tappedAt = {t.stageX(), t.stageY()};
    });

    SdlHost host;
    host.setPresentation(way);
    ASSERT_TRUE(host.open(stage)) << host.error();
    ASSERT_EQ(host.presentation(), way);

    struct Size {
      const char* what;
      int width, height;
    } sizes[] = {{"wider", 500, 300}, {"taller", 200, 520}, {"smaller", 120, 180}};
    size_t next = 0;
    int waited = 0, tapsBefore = 0;
    enum class Phase { Resize, Settle, Tap, Done } phase = Phase::Resize;
    std::vector<uint32_t> shown;
    stage->clock().addFrameListener([&] {
      // Each phase may wait up to five seconds for the X server.
      if (++waited > 300) {
        ADD_FAILURE() << "timed out at " << (next < 3 ? sizes[next].what : "the end");
        host.quit();
        return;
      }
      if (next == 3) {
        host.quit();
        return;
      }
      const Size& s = sizes[next];
      SCOPED_TRACE(s.what);
      switch (phase) {
        case Phase::Resize:
          SDL_SetWindowSize(host.window(), s.width, s.height);
          phase = Phase::Settle;
          waited = 0;
          return;
        case Phase::Settle: {
          // Until the window has its size and a frame was shown in it.
          if (host.windowSize() != std::pair(s.width, s.height) ||
              host.windowFit().windowWidth != s.width || host.windowFit().windowHeight != s.height)
            return;
          int w = 0, h = 0;
          ASSERT_TRUE(host.readPresented(shown, &w, &h)) << SDL_GetError();
          ASSERT_EQ(std::pair(w, h), std::pair(s.width, s.height));
          // The screenshot: the stage's panel keeps its 2:3 aspect, centred between bars.
          int left = w, right = -1, top = h, bottom = -1, bars = 0, barPixels = 0;
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              const uint32_t p = shown[static_cast<size_t>(y) * w + x] | 0xFF000000u;
              if (p == (0xFF000000u | kBack)) {
                ++bars;
              } else {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
              }
            }
          }
          const WindowFit fit(200, 300, w, h);
          EXPECT_EQ(left, fit.view.x);
          EXPECT_EQ(top, fit.view.y);
          EXPECT_EQ(right + 1, fit.view.right());
          EXPECT_EQ(bottom + 1, fit.view.bottom());
          EXPECT_NEAR(double(right + 1 - left) / (bottom + 1 - top), 2.0 / 3, 0.02);
          barPixels = w * h - fit.view.width * fit.view.height;
          EXPECT_EQ(bars, barPixels);
          EXPECT_TRUE(left == 0 || top == 0);  // as large as the window allows
          // The button's centre shows the button.
          const double scale = double(fit.view.width) / 200;
          const int cx = fit.view.x + int(150 * scale), cy = fit.view.y + int(220 * scale);
          EXPECT_EQ(shown[static_cast<size_t>(cy) * w + cx] | 0xFF000000u, kButton);
          tapsBefore = taps;
          tap(host.window(), cx, cy);
          phase = Phase::Tap;
          waited = 0;
          return;
        }
        case Phase::Tap:
          if (taps == tapsBefore) return;
          EXPECT_EQ(taps, tapsBefore + 1);
          EXPECT_NEAR(tappedAt.x, 150, 2);
          EXPECT_NEAR(tappedAt.y, 220, 2);
          ++next;
          phase = Phase::Resize;
          waited = 0;
          return;
        case Phase::Done:
          return;
      }
    });
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(taps, 3);
  }
}

// A window manager that gives every window its own size, as a phone's compositor does: the
// window opens at that size, and the program's stage takes it.
TEST_F(SdlXvfbTest, AWindowSizedByTheWindowSystemIsSizedBeforeTheFirstFrame) {
  Display* wm = XOpenDisplay(_xvfb->name().c_str());
  ASSERT_NE(wm, nullptr);
  const Window root = DefaultRootWindow(wm);
  XSelectInput(wm, root, SubstructureRedirectMask);
  XSync(wm, False);
  std::atomic<bool> stop = false;
  std::thread manager([&] {
    // Maps every window at 360 x 720 and refuses other sizes.
    while (!stop) {
      while (XPending(wm)) {
        XEvent e;
        XNextEvent(wm, &e);
        if (e.type == MapRequest) {
          XResizeWindow(wm, e.xmaprequest.window, 360, 720);
          XMapWindow(wm, e.xmaprequest.window);
        } else if (e.type == ConfigureRequest) {
          XWindowChanges c{};
          c.x = 0;
          c.y = 0;
          c.width = 360;
          c.height = 720;
          XConfigureWindow(wm, e.xconfigurerequest.window, CWX | CWY | CWWidth | CWHeight, &c);
        }
        XFlush(wm);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  SdlHost host;
  host.setPresentation(SdlHost::Presentation::WindowSurface);
  const bool opened = host.openWindow(200, 300);
  const auto size = host.windowSize();
  auto stage = std::make_shared<Stage>(size.first, size.second);
  const bool shown = opened && host.open(stage);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  const bool read = shown && host.readPresented(pixels, &w, &h);
  stop = true;
  manager.join();
  XCloseDisplay(wm);

  ASSERT_TRUE(opened) << host.error();
  EXPECT_EQ(size, std::pair(360, 720));
  ASSERT_TRUE(shown) << host.error();
  ASSERT_TRUE(read);
  // The first frame fills the window: no bars.
  EXPECT_EQ(std::pair(w, h), std::pair(360, 720));
  EXPECT_TRUE(host.windowFit().identity());
}

// An app left idle sleeps in the loop with its clock standing at the last tick. A swipe the
// X server makes after more than two seconds of that is still a swipe: the press is timed by
// its event, not by the clock that slept.
TEST_F(SdlXvfbTest, ASwipeAfterTheAppIdledIsStillASwipe) {
  // SDL wakes its own idle wait by sending an event to its window over a second connection;
  // one that reaches the server as the window goes is refused (BadWindow), which Xlib's
  // default handler would turn into an exit of the whole test program. Such refusals are
  // let pass here; any other error still fails the test.
  static int otherErrors = 0;
  otherErrors = 0;
  const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (!(e->error_code == BadWindow && e->request_code == 25 /* X_SendEvent */)) ++otherErrors;
    return 0;
  });
  runIdleSwipe();
  XSetErrorHandler(before);
  EXPECT_EQ(otherErrors, 0);
}

void SdlXvfbTest::runIdleSwipe() {
  auto stage = std::make_shared<Stage>(320, 480);
  stage->setBackgroundColor(kBack);
  stage->addChild(Picture::create(PixelBuffer::create(320, 480, false, kPanel)));
  stage->setInputMode(InputMode::Gesture);
  SdlHost host;
  host.setPresentation(SdlHost::Presentation::WindowSurface);
  ASSERT_TRUE(host.open(stage)) << host.error();
  std::vector<std::pair<int, int>> swipes;
  stage->on<SwipeEvent>(SwipeEvent::kSwipe, [&](SwipeEvent& e) {
    swipes.emplace_back(e.offsetX, e.offsetY);
    host.quit();
  });
  // The only call scheduled is the give-up: until then the loop sleeps, and nothing ticks.
  stage->clock().delayedCall(10000, [&] { host.quit(); });
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(host.window(), &wx, &wy);
  const auto [ww, wh] = host.windowSize();
  // What the clock read when the press was handled: the last tick before it.
  double clockAtPress = -1;
  stage->addEventListener(TouchEvent::kBegin, [&](Event&) { clockAtPress = stage->clock().now(); });
  std::thread swiper([&, name = _xvfb->name()] {
    Display* x = XOpenDisplay(name.c_str());
    if (!x) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const int y = wy + wh / 2;
    XTestFakeMotionEvent(x, DefaultScreen(x), wx + ww * 3 / 4, y, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XFlush(x);
    // A brisk swipe to the left, in steps, as a hand makes it.
    for (int i = 1; i <= 8; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      XTestFakeMotionEvent(x, DefaultScreen(x), wx + ww * 3 / 4 - i * ww / 16, y, CurrentTime);
      XFlush(x);
    }
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    XCloseDisplay(x);
  });
  EXPECT_EQ(host.run(), 0);
  swiper.join();
  // The clock did sleep: its last tick before the press lies seconds back.
  EXPECT_GE(clockAtPress, 0);
  EXPECT_LT(clockAtPress, 1000);
  EXPECT_EQ(swipes, (std::vector<std::pair<int, int>>{{-1, 0}}));
}

// Without a window manager nothing makes a window full screen: F11 in a window smaller than
// the stage leaves the window its size, and drawing and taps keep following that size, also
// after F11 again.
TEST_F(SdlXvfbTest, FullScreenRefusedByTheWindowSystemKeepsTheWindowsRealSize) {
  const ButtonScene scene;
  const std::shared_ptr<Stage>& stage = scene.stage;
  const std::shared_ptr<Picture>& button = scene.button;
  int taps = 0;
  button->addEventListener(TouchEvent::kEnd, [&](Event&) { ++taps; });
  SdlHost host;
  host.setPresentation(SdlHost::Presentation::WindowSurface);
  ASSERT_TRUE(host.openWindow(120, 180));
  ASSERT_TRUE(host.open(stage)) << host.error();
  const KeyCode f11 = XKeysymToKeycode(_x, XK_F11);
  int step = 0, waited = 0, tapsBefore = 0;
  stage->clock().addFrameListener([&] {
    if (++waited > 300) {
      ADD_FAILURE() << "timed out at step " << step;
      host.quit();
      return;
    }
    if (waited < 10) return;  // a few frames between the steps
    switch (step) {
      case 0:
      case 3:
        XTestFakeKeyEvent(_x, f11, True, CurrentTime);
        XTestFakeKeyEvent(_x, f11, False, CurrentTime);
        XFlush(_x);
        ++step;
        waited = 0;
        return;
      case 1:
      case 4: {
        // The window kept its size, and so did everything that follows it.
        EXPECT_EQ(host.windowSize(), std::pair(120, 180));
        EXPECT_FALSE(host.fullScreen());
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(host.readPresented(shown, &w, &h));
        EXPECT_EQ(std::pair(w, h), std::pair(120, 180));
        EXPECT_EQ(host.windowFit().windowWidth, 120);
        EXPECT_EQ(host.windowFit().windowHeight, 180);
        // The button's centre (150, 220) at the window's scale, 0.6.
        EXPECT_EQ(shown[static_cast<size_t>(132) * w + 90] | 0xFF000000u, kButton);
        tapsBefore = taps;
        tap(host.window(), 90, 132);
        ++step;
        waited = 0;
        return;
      }
      case 2:
      case 5:
        if (taps == tapsBefore) return;
        ++step;
        waited = 0;
        if (step == 6) host.quit();
        return;
      default:
        return;
    }
  });
  EXPECT_EQ(host.run(), 0);
  EXPECT_EQ(step, 6);
  EXPECT_EQ(taps, 2);
}
