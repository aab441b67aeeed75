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

bool SdlHost::open(std::shared_ptr<Stage> stage) {
  if (!openDisplay()) return false;
  closeWindow();
  _stage = std::move(stage);
  const int w = std::max(1, _stage->stageWidth()), h = std::max(1, _stage->stageHeight());
  _window = SDL_CreateWindow("Kelmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_SHOWN);
  if (!_window || !choosePresentation()) {
    _error = std::string("the window could not be opened (") + SDL_GetError() + ")";
    closeWindow();
    return false;
  }
  setHostScreenSize(w, h);
  _input = std::make_unique<SdlInput>(*_stage);
  int ww = w, wh = h;
  SDL_GetWindowSize(_window, &ww, &wh);
  _input->setWindowSize(ww, wh);
  // SDL starts with text input on; it is on only while a field has focus.
  SDL_StopTextInput();
  _imeRect.reset();
  drawAndPresent(true);
  syncTextInput();
  return true;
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
  _input.reset();
}

double SdlHost::elapsedMs() const {
  return static_cast<double>(SDL_GetTicks64() - _startTicks);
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
          present();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          _input->setWindowSize(e.window.data1, e.window.data2);
          _imeRect.reset();
          // A new window surface holds nothing yet.
          if (_presentation == Presentation::WindowSurface) uploadFrame();
          present();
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
  if (window->w != frame->width() || window->h != frame->height()) {
    // A window the desktop made another size: the frame is scaled into it, whole.
    _shownRects.clear();
    return SDL_BlitScaled(_frameSurface, nullptr, window, nullptr) == 0;
  }
  const Uint32 format = window->format->format;
  if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
    // The same 32-bit words (an X window's 24-bit depth reads the same bytes and leaves the
    // top one): row copies, where SDL's blit would convert pixel by pixel.
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return false;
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
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    return true;
  }
  if (!rects) return SDL_BlitSurface(_frameSurface, nullptr, window, nullptr) == 0;
  for (SDL_Rect r : _shownRects) {
    SDL_Rect to = r;
    if (SDL_BlitSurface(_frameSurface, &r, window, &to) != 0) return false;
  }
  return true;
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
  SDL_RenderClear(_sdlRenderer);
  SDL_RenderCopy(_sdlRenderer, _texture, nullptr, nullptr);
  SDL_RenderPresent(_sdlRenderer);
  ++_framesPresented;
}

bool SdlHost::readPresented(std::vector<uint32_t>& out) const {
  if (!_window) return false;
  const int w = _renderer.frame()->width(), h = _renderer.frame()->height();
  out.assign(static_cast<size_t>(w) * h, 0);
  if (_presentation == Presentation::WindowSurface) {
    SDL_Surface* s = SDL_GetWindowSurface(_window);
    if (!s || s->w != w || s->h != h) return false;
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
