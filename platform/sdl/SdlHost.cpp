#include "platform/sdl/SdlHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/Stage.h"
#include "platform/time/FrameClock.h"

// Last: on X11 it brings in Xlib, whose macros must not meet the headers above.
#include <SDL_syswm.h>

namespace platform {

namespace {

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool containsNoCase(std::string hay, std::string needle) {
  for (char& c : hay) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : needle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hay.find(needle) != std::string::npos;
}

// The OpenGL renderer string of the context current on this thread; empty without one.
std::string glRendererString() {
  if (!SDL_GL_GetCurrentContext()) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* s = getString(kGlRenderer);
  return s ? reinterpret_cast<const char*>(s) : std::string();
}

// Whether a renderer draws with the CPU: SDL's own software renderer, or OpenGL on one of
// Mesa's software rasterisers. `why` names what was found.
bool drawsInSoftware(SDL_Renderer* r, std::string& why) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r, &info) != 0) return false;
  const std::string name = info.name ? info.name : "";
  why = "SDL renderer " + name;
  if ((info.flags & SDL_RENDERER_SOFTWARE) || name == "software") return true;
  if (name.rfind("opengl", 0) != 0) return false;
  const std::string gl = glRendererString();
  if (gl.empty()) return false;
  why += " on " + gl;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
    if (containsNoCase(gl, soft)) return true;
  return false;
}

// Asks a child process which renderer SDL picks and whether it draws in software, so that
// this process loads no OpenGL driver (a software rasteriser brings tens of megabytes of
// code and heap) unless it is going to use it. Run before SDL's video starts here; the child
// starts its own. nullopt when the child gave no answer.
std::optional<std::pair<bool, std::string>> probeRendererInChild() {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    std::string answer = "?";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      if (SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN)) {
        if (SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0)) {
          std::string why;
          answer = (drawsInSoftware(r, why) ? "S" : "G") + why;
        }
      }
    }
    const ssize_t written = write(fds[1], answer.data(), answer.size());
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string answer;
  char buf[256];
  pollfd pfd{fds[0], POLLIN, 0};
  const Uint64 deadline = SDL_GetTicks64() + 5000;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline || poll(&pfd, 1, static_cast<int>(deadline - now)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (answer.empty() || (answer[0] != 'S' && answer[0] != 'G')) return std::nullopt;
  return std::make_pair(answer[0] == 'S', answer.substr(1));
}

// Whether the display the window is on refreshes at the frame clock's pace.
bool refreshesAtFramePace(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  return mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
}

}  // namespace

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
  closeWindow();
  if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::openDisplay() {
  if (_videoStarted) return true;
  // The fingers arrive as touches and the mouse as the mouse: neither is to be made up
  // from the other. A window close is a request to the app, not an immediate quit, and a
  // plain app window keeps the desktop's compositor running.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Left to itself SDL falls back to a window-less driver when there is no display; only a
  // driver asked for by name (SDL_VIDEODRIVER, as tests do) may be one of those.
  const bool driverNamed = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
  const bool noDesktop = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  // Without a desktop session only the console's display remains; asking for it alone
  // spares the user the other drivers' complaints.
  if (!driverNamed && noDesktop) SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  std::string why;
  if (_wantedPresentation == Presentation::Automatic) _probed = probeRendererInChild();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = noDesktop ? std::string("DISPLAY and WAYLAND_DISPLAY are not set") : SDL_GetError();
  } else if (const std::string driver = SDL_GetCurrentVideoDriver();
             !driverNamed && (driver == "offscreen" || driver == "dummy")) {
    why = "only SDL's " + driver + " driver is available";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (!driverNamed && noDesktop) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!why.empty()) {
    _error = "no display could be opened (" + why + ")";
    return false;
  }
  _videoStarted = true;
  const Uint32 wake = SDL_RegisterEvents(1);
  if (wake != static_cast<Uint32>(-1)) _wakeEvent = wake;
  return true;
}

std::optional<IntRect> SdlHost::usableDisplayBounds() const {
  if (!_videoStarted) return std::nullopt;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return std::nullopt;
  return IntRect{r.x, r.y, r.w, r.h};
}

bool SdlHost::openWindow(int width, int height) {
  if (!openDisplay()) return false;
  closeWindow();
  const int w = std::max(1, width), h = std::max(1, height);
  _window = SDL_CreateWindow("Kelmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!_window || !choosePresentation()) {
    _error = std::string("the window could not be opened (") + SDL_GetError() + ")";
    closeWindow();
    return false;
  }
  applyIcon();
  // A window manager or compositor that sizes windows itself does so once the window is
  // mapped; its first expose says it is. The events stay queued for the loop. Drivers
  // without a window system expose nothing and size nothing.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool windowSystem = driver != "dummy" && driver != "offscreen";
  const Uint64 deadline = SDL_GetTicks64() + 500;
  while (windowSystem && SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    SDL_Event events[32];
    const int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    bool exposed = false;
    for (int i = 0; i < n; ++i) exposed |= events[i].window.event == SDL_WINDOWEVENT_EXPOSED;
    if (exposed) break;
    SDL_Delay(5);
  }
  return true;
}

std::pair<int, int> SdlHost::windowSize() const {
  if (!_window) return {0, 0};
  int w = 0, h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  return {w, h};
}

bool SdlHost::open(std::shared_ptr<Stage> stage) {
  const int w = std::max(1, stage->stageWidth()), h = std::max(1, stage->stageHeight());
  if (!_window && !openWindow(w, h)) return false;
  _stage = std::move(stage);
  setHostScreenSize(w, h);
  _input = std::make_unique<SdlInput>(*_stage);
  // The loop sleeps until input comes and handles it before the tick that follows: the
  // clock's now() is then the last tick's, seconds old after an idle spell. Presses and
  // releases carry the time SDL saw them at, on the clock's time line instead.
  _input->setEventClock([this](Uint32 timestamp) { return eventTimeMs(timestamp); });
  _input->setTouchDeviceKind(
      [](SDL_TouchID id) { return SDL_GetTouchDeviceType(id) == SDL_TOUCH_DEVICE_DIRECT; });
  const auto [ww, wh] = windowSize();
  _input->setWindowSize(ww, wh);
  // SDL starts with text input on; it is on only while a field has focus.
  SDL_StopTextInput();
  _imeRect.reset();
  _filledSurface = nullptr;
  drawAndPresent(true);
  syncTextInput();
  return true;
}

void SdlHost::setIcon(const std::vector<uint32_t>& argb, int width, int height) {
  if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * height) return;
  _icon.assign(argb.begin(), argb.begin() + static_cast<ptrdiff_t>(width) * height);
  _iconWidth = width;
  _iconHeight = height;
  applyIcon();
}

void SdlHost::applyIcon() {
  if (!_window || _icon.empty()) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(_icon.data(), _iconWidth, _iconHeight, 32,
                                                         _iconWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(_window, icon);
  SDL_FreeSurface(icon);
}

void SdlHost::setFullScreen(bool on) {
  if (!_window || on == fullScreen()) return;
  if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::line(std::string("full screen: ") + SDL_GetError());
    return;
  }
  // SDL takes the size it asked for as the window's at once, but the window system may do
  // otherwise (without a window manager nothing makes a window full screen, nor restores
  // it). The two get a moment to agree; where they do not, SDL's bookkeeping is brought back
  // to the window's real size, so that drawing and taps follow it, and a full screen that
  // did not happen is left again.
  const Uint64 deadline = SDL_GetTicks64() + 300;
  std::pair<int, int> real = realWindowSize();
  while (real != windowSize() && SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    SDL_Delay(5);
    real = realWindowSize();
  }
  if (real == windowSize()) return;
  if (on) {
    log::line("full screen: the window system kept the window at " + std::to_string(real.first) +
              "x" + std::to_string(real.second));
    SDL_SetWindowFullscreen(_window, 0);
  }
  SDL_SetWindowSize(_window, real.first, real.second);
  windowSizeChanged();
}

std::pair<int, int> SdlHost::realWindowSize() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (_window && SDL_GetWindowWMInfo(_window, &info) && info.subsystem == SDL_SYSWM_X11) {
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                     &depth) != 0)
      return {static_cast<int>(w), static_cast<int>(h)};
  }
#endif
  return windowSize();
}

void SdlHost::windowSizeChanged() {
  if (!_input) return;
  // SDL's present idea of the size, not an event's: an event queued before a correction
  // carries a size the window no longer has.
  const auto [w, h] = windowSize();
  _input->setWindowSize(w, h);
  _imeRect.reset();
  // A new window surface holds nothing yet.
  if (_presentation == Presentation::WindowSurface) uploadFrame();
  _shownRects.clear();
  present();
}

bool SdlHost::fullScreen() const {
  return _window && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool SdlHost::choosePresentation() {
  _vsync = false;
  std::string why;
  // Presents wait for the display's refresh only where it keeps the frame clock's pace.
  const Uint32 flags = refreshesAtFramePace(_window) ? SDL_RENDERER_PRESENTVSYNC : 0;
  // Automatic: as the child process found before SDL's video started here.
  const bool software = _wantedPresentation == Presentation::Automatic && _probed && _probed->first;
  if (software) why = _probed->second;
  if (_wantedPresentation == Presentation::Texture ||
      (_wantedPresentation == Presentation::Automatic && !software)) {
    _sdlRenderer = SDL_CreateRenderer(_window, -1, flags);
    if (_sdlRenderer) {
      drawsInSoftware(_sdlRenderer, why);
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(_sdlRenderer, &info);
      _vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
      _presentation = Presentation::Texture;
      log::line("window frames: uploaded rectangles of a texture (" + why +
                (_vsync ? ", paced by the display's refresh" : ", paced by the frame clock") + ")");
      return true;
    }
    if (_wantedPresentation == Presentation::Texture) return false;
    why = std::string("no SDL renderer: ") + SDL_GetError();
  } else if (software) {
    why += ", which draws in software";
  } else {
    why = "asked for";
  }
  // The window's own surface, never one that SDL backs with a texture of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_GetWindowSurface(_window)) return false;
  _presentation = Presentation::WindowSurface;
  log::line("window frames: rectangles of the window surface (" + why +
            "), paced by the frame clock");
  return true;
}

void SdlHost::closeWindow() {
  if (_frameSurface) SDL_FreeSurface(_frameSurface);
  _frameSurface = nullptr;
  _frameSurfacePixels = nullptr;
  if (_texture) SDL_DestroyTexture(_texture);
  if (_sdlRenderer) SDL_DestroyRenderer(_sdlRenderer);
  if (_window) SDL_DestroyWindow(_window);
  _texture = nullptr;
  _sdlRenderer = nullptr;
  _window = nullptr;
  _textureWidth = _textureHeight = 0;
  _filledSurface = nullptr;
  _input.reset();
}

double SdlHost::elapsedMs() const {
  return static_cast<double>(SDL_GetTicks64() - _startTicks);
}

double SdlHost::eventTimeMs(Uint32 timestamp) const {
  // SDL stamps events with the low 32 bits of its tick counter: the event's age is their
  // difference from the counter now, wrapping included.
  const Uint64 now = SDL_GetTicks64();
  const Uint32 age = static_cast<Uint32>(now) - timestamp;
  const Uint64 at = now >= age ? now - age : 0;
  return static_cast<double>(at) - static_cast<double>(_startTicks);
}

bool SdlHost::wantsFrames() const {
  return _stage->clock().wantsEveryFrame() || _stage->pointerPressed() || _stage->needsRedraw();
}

int SdlHost::run() {
  if (!_window) return 1;
  _quit = false;
  _ticksRun = _framesPresented = 0;
  FrameClock& clock = _stage->clock();
  // A fresh clock starts at 0 now; one that ran before goes on from its time.
  const Uint64 ticks = SDL_GetTicks64();
  _startTicks = ticks - std::min(ticks, static_cast<Uint64>(std::max(0.0, clock.now())));
  // When the next frame tick is due; ticks stay on a 60-per-second grid while frames keep
  // coming, and the grid restarts after a pause instead of catching up.
  double nextTick = 0;
  while (!_quit) {
    std::optional<double> wakeAt;
    if (wantsFrames()) {
      wakeAt = nextTick;
    } else if (std::optional<double> due = clock.nextDue()) {
      wakeAt = std::max(*due, nextTick);
    }

    // A hook may shorten the sleep but never asks for a tick: that stays wakeAt's.
    std::optional<double> sleepUntil = wakeAt;
    if (_loopHooks.beforeWait) {
      const Uint32 type = _wakeEvent;
      const std::function<void()> wake = [type] {
        if (type == 0) return;
        SDL_Event w{};
        w.type = type;
        SDL_PushEvent(&w);
      };
      if (const std::optional<double> limit = _loopHooks.beforeWait(wake)) {
        const double at = elapsedMs() + std::max(0.0, *limit);
        if (!sleepUntil || at < *sleepUntil) sleepUntil = at;
      }
    }

    SDL_Event e;
    int got = 0;
    if (!sleepUntil) {
      got = SDL_WaitEvent(&e);
    } else {
      const double wait = *sleepUntil - elapsedMs();
      got = wait <= 0 ? SDL_PollEvent(&e)
                      : SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait)));
    }
    if (_loopHooks.afterWait) _loopHooks.afterWait();
    if (got) {
      do {
        handleEvent(e);
      } while (!_quit && SDL_PollEvent(&e));
      syncTextInput();
    }
    if (_quit) break;

    const double now = elapsedMs();
    if (wakeAt && now >= *wakeAt) {
      const uint64_t presented = _framesPresented;
      tick(now);
      nextTick = *wakeAt + FrameClock::kFrameMs;
      if (nextTick <= now) nextTick = now + FrameClock::kFrameMs;
      // A present that waits for the display's refresh paces the frames itself: the next
      // tick may come a quarter frame early, so that it meets the refresh that the present
      // waited for instead of sleeping past it. A present that does not wait still keeps
      // the ticks near the frame clock's pace.
      if (_vsync && _framesPresented != presented)
        nextTick = std::max(elapsedMs(), *wakeAt + 0.75 * FrameClock::kFrameMs);
    }
  }
  return 0;
}

void SdlHost::tick(double nowMs) {
  _stage->advanceFrame(nowMs);
  ++_ticksRun;
  drawAndPresent();
  syncTextInput();
}

void SdlHost::handleEvent(const SDL_Event& e) {
  // A hook's wake-up only ends the wait; afterWait has served it.
  if (_wakeEvent != 0 && e.type == _wakeEvent) return;
  switch (e.type) {
    case SDL_QUIT:
      if (_stage->requestExit()) _quit = true;
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (_stage->requestExit()) _quit = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The whole window, bars included.
          _shownRects.clear();
          present();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          windowSizeChanged();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          _input->cancelPress();
          break;
        default:
          break;
      }
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The texture's contents may be gone; the last frame is still whole.
      uploadFrame();
      present();
      return;
    case SDL_DROPFILE:
      if (e.drop.file) {
        std::string path = e.drop.file;
        SDL_free(e.drop.file);
        if (onFileDropped) onFileDropped(std::move(path));
      }
      return;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F11) {
        if (!e.key.repeat) setFullScreen(!fullScreen());
        return;
      }
      break;
    default:
      break;
  }
  if (_input->handle(e) && _stage->takeImmediateRedraw()) drawAndPresent(true);
}

void SdlHost::drawAndPresent(bool force) {
  if (!_renderer.render(*_stage, force)) return;
  uploadFrame(&_renderer.drawnRects());
  present();
}

void SdlHost::uploadFrame(const std::vector<IntRect>* rects) {
  const PixelBufferPtr& frame = _renderer.frame();
  _shownRects.clear();
  if (!frame || frame->width() <= 0 || frame->height() <= 0) return;
  cairo_surface_flush(frame->surface());
  if (rects) {
    for (const IntRect& r : *rects) _shownRects.push_back({r.x, r.y, r.width, r.height});
    if (_shownRects.empty()) return;
  }
  if (_presentation == Presentation::WindowSurface) {
    if (!copyToSurface(rects)) _shownRects.clear();
    return;
  }
  if (!_texture || _textureWidth != frame->width() || _textureHeight != frame->height()) {
    if (_texture) SDL_DestroyTexture(_texture);
    // Cairo's ARGB32 is a native-endian 0xAARRGGBB word, which is what SDL's packed
    // ARGB8888 means on either byte order; the frame is opaque, so no blending is needed.
    _texture = SDL_CreateTexture(_sdlRenderer, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, frame->width(), frame->height());
    if (!_texture) {
      log::line(std::string("SDL texture: ") + SDL_GetError());
      return;
    }
    SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_NONE);
    // Drawn scaled into a window of another size.
    SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
    _textureWidth = frame->width();
    _textureHeight = frame->height();
    rects = nullptr;  // a new texture holds nothing yet
  }
  const int pitch = frame->rowPixels() * 4;
  if (!rects) {
    SDL_UpdateTexture(_texture, nullptr, frame->data(), pitch);
    return;
  }
  for (const SDL_Rect& r : _shownRects)
    SDL_UpdateTexture(_texture, &r,
                      frame->data() + static_cast<size_t>(r.y) * frame->rowPixels() + r.x, pitch);
}

bool SdlHost::copyToSurface(const std::vector<IntRect>* rects) {
  SDL_Surface* window = SDL_GetWindowSurface(_window);
  const PixelBufferPtr& frame = _renderer.frame();
  if (!window) return false;
  if (!_frameSurface || _frameSurfacePixels != frame->data() ||
      _frameSurface->w != frame->width() || _frameSurface->h != frame->height()) {
    if (_frameSurface) SDL_FreeSurface(_frameSurface);
    _frameSurface =
        SDL_CreateRGBSurfaceWithFormatFrom(frame->data(), frame->width(), frame->height(), 32,
                                           frame->rowPixels() * 4, SDL_PIXELFORMAT_ARGB8888);
    _frameSurfacePixels = frame->data();
    if (!_frameSurface) return false;
    SDL_SetSurfaceBlendMode(_frameSurface, SDL_BLENDMODE_NONE);
  }
  updateFit(window->w, window->h);
  // A surface that has not had a whole frame yet (a new one after a resize) takes one.
  if (window != _filledSurface || window->w != _filledWidth || window->h != _filledHeight) {
    rects = nullptr;
    _shownRects.clear();
  }
  _filledSurface = window;
  _filledWidth = window->w;
  _filledHeight = window->h;
  const Uint32 format = window->format->format;
  const bool sameWords = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (!sameWords) {
    if (_fit.identity()) {
      if (!rects) return SDL_BlitSurface(_frameSurface, nullptr, window, nullptr) == 0;
      for (SDL_Rect r : _shownRects) {
        SDL_Rect to = r;
        if (SDL_BlitSurface(_frameSurface, &r, window, &to) != 0) return false;
      }
      return true;
    }
    // SDL's scaled blit, whole, with the bars.
    _shownRects.clear();
    fillBars(window);
    SDL_Rect view{_fit.view.x, _fit.view.y, _fit.view.width, _fit.view.height};
    return SDL_BlitScaled(_frameSurface, nullptr, window, &view) == 0;
  }
  // The same 32-bit words (an X window's 24-bit depth reads the same bytes and leaves the
  // top one): row copies, where SDL's blit would convert pixel by pixel.
  if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return false;
  if (!_fit.identity()) {
    if (!rects) {
      fillBars(window);
      scaleToSurface(window, {_fit.view.x, _fit.view.y, _fit.view.width, _fit.view.height});
    } else {
      // Each redrawn rectangle as the window pixels that show it.
      std::vector<SDL_Rect> shown;
      shown.reserve(_shownRects.size());
      for (const SDL_Rect& r : _shownRects) {
        const IntRect w = _fit.toWindow(Rect{double(r.x), double(r.y), double(r.w), double(r.h)});
        if (w.isEmpty()) continue;
        shown.push_back({w.x, w.y, w.width, w.height});
        scaleToSurface(window, shown.back());
      }
      _shownRects = std::move(shown);
    }
  } else {
    const std::vector<SDL_Rect> whole{{0, 0, frame->width(), frame->height()}};
    for (const SDL_Rect& r : rects ? _shownRects : whole) {
      const uint32_t* from = frame->data() + static_cast<size_t>(r.y) * frame->rowPixels() + r.x;
      auto* to = static_cast<uint8_t*>(window->pixels) + static_cast<size_t>(r.y) * window->pitch +
                 static_cast<size_t>(r.x) * 4;
      for (int y = 0; y < r.h; ++y)
        std::memcpy(to + static_cast<size_t>(y) * window->pitch,
                    from + static_cast<size_t>(y) * frame->rowPixels(),
                    static_cast<size_t>(r.w) * 4);
    }
  }
  if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
  return true;
}

void SdlHost::updateFit(int outputWidth, int outputHeight) {
  const PixelBufferPtr& frame = _renderer.frame();
  const WindowFit fit(frame->width(), frame->height(), outputWidth, outputHeight);
  if (fit.view == _fit.view && fit.stageWidth == _fit.stageWidth &&
      fit.stageHeight == _fit.stageHeight && fit.windowWidth == _fit.windowWidth &&
      fit.windowHeight == _fit.windowHeight && !_sourceColumns.empty())
    return;
  _fit = fit;
  _sourceColumns.resize(static_cast<size_t>(_fit.view.width));
  for (int x = 0; x < _fit.view.width; ++x) _sourceColumns[x] = _fit.sourceX(_fit.view.x + x);
}

void SdlHost::scaleToSurface(SDL_Surface* to, const SDL_Rect& r) {
  const PixelBufferPtr& frame = _renderer.frame();
  const int* columns = _sourceColumns.data() + (r.x - _fit.view.x);
  int lastSource = -1;
  uint32_t* lastRow = nullptr;
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to->pixels) +
                                            static_cast<size_t>(y) * to->pitch) +
                r.x;
    const int source = _fit.sourceY(y);
    if (source == lastSource && lastRow) {
      // Enlarged: this row shows the same frame row as the one above.
      std::memcpy(row, lastRow, static_cast<size_t>(r.w) * 4);
    } else {
      const uint32_t* from = frame->data() + static_cast<size_t>(source) * frame->rowPixels();
      for (int x = 0; x < r.w; ++x) row[x] = from[columns[x]];
    }
    lastSource = source;
    lastRow = row;
  }
}

void SdlHost::fillBars(SDL_Surface* to) {
  const uint32_t rgb = _stage ? _stage->backgroundColor() : 0xFFFFFF;
  const Uint32 colour = SDL_MapRGB(to->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  const IntRect& v = _fit.view;
  const SDL_Rect bars[] = {{0, 0, to->w, v.y},
                           {0, v.bottom(), to->w, to->h - v.bottom()},
                           {0, v.y, v.x, v.height},
                           {v.right(), v.y, to->w - v.right(), v.height}};
  for (const SDL_Rect& b : bars)
    if (b.w > 0 && b.h > 0) SDL_FillRect(to, &b, colour);
}

std::pair<int, int> SdlHost::outputSize() const {
  int w = 0, h = 0;
  if (_presentation == Presentation::WindowSurface) {
    if (SDL_Surface* s = _window ? SDL_GetWindowSurface(_window) : nullptr) return {s->w, s->h};
  } else if (_sdlRenderer && SDL_GetRendererOutputSize(_sdlRenderer, &w, &h) == 0) {
    return {w, h};
  }
  return {0, 0};
}

void SdlHost::present() {
  if (_presentation == Presentation::WindowSurface) {
    if (!_window) return;
    const int n = static_cast<int>(_shownRects.size());
    const int shown = n > 0 ? SDL_UpdateWindowSurfaceRects(_window, _shownRects.data(), n)
                            : SDL_UpdateWindowSurface(_window);
    _shownRects.clear();
    if (shown == 0) ++_framesPresented;
    return;
  }
  _shownRects.clear();
  if (!_sdlRenderer || !_texture) return;
  const auto [w, h] = outputSize();
  updateFit(w, h);
  // The bars in the stage's colour, the frame in the stage's rectangle.
  const uint32_t rgb = _stage ? _stage->backgroundColor() : 0xFFFFFF;
  SDL_SetRenderDrawColor(_sdlRenderer, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
  SDL_RenderClear(_sdlRenderer);
  const SDL_Rect view{_fit.view.x, _fit.view.y, _fit.view.width, _fit.view.height};
  SDL_RenderCopy(_sdlRenderer, _texture, nullptr, &view);
  SDL_RenderPresent(_sdlRenderer);
  ++_framesPresented;
}

bool SdlHost::readPresented(std::vector<uint32_t>& out, int* width, int* height) const {
  if (!_window) return false;
  const auto [w, h] = outputSize();
  if (w <= 0 || h <= 0) return false;
  if (width) *width = w;
  if (height) *height = h;
  out.assign(static_cast<size_t>(w) * h, 0);
  if (_presentation == Presentation::WindowSurface) {
    SDL_Surface* s = SDL_GetWindowSurface(_window);
    if (!s) return false;
    return SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                             out.data(), w * 4) == 0;
  }
  if (!_sdlRenderer) return false;
  return SDL_RenderReadPixels(_sdlRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) ==
         0;
}

void SdlHost::syncTextInput() {
  if (!_stage || !_input) return;
  DisplayObject* field = _stage->focus();
  if (!field) {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    _imeRect.reset();
    return;
  }
  // The input method places its candidate window by this rectangle.
  SDL_Rect r = _input->toWindow(field->getBounds(nullptr));
  if (!_imeRect || !sameRect(*_imeRect, r)) {
    SDL_SetTextInputRect(&r);
    _imeRect = r;
  }
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

std::string SdlHost::portalWindowHandle() const {
  if (!_window) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(_window, &info)) return {};
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(info.info.x11.window));
    return std::string("x11:") + hex;
  }
#endif
  // Wayland names a parent through an exported surface handle, which SDL 2 does not offer.
  return {};
}

}  // namespace platform
