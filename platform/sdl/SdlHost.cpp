#include "platform/sdl/SdlHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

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
  if (_window) _sdlRenderer = SDL_CreateRenderer(_window, -1, 0);
  if (!_window || !_sdlRenderer) {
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

void SdlHost::closeWindow() {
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
      tick(now);
      nextTick = *wakeAt + FrameClock::kFrameMs;
      if (nextTick <= now) nextTick = now + FrameClock::kFrameMs;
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
  uploadFrame();
  present();
}

void SdlHost::uploadFrame() {
  const PixelBufferPtr& frame = _renderer.frame();
  if (!frame || frame->width() <= 0 || frame->height() <= 0) return;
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
  }
  cairo_surface_flush(frame->surface());
  SDL_UpdateTexture(_texture, nullptr, frame->data(), frame->rowPixels() * 4);
}

void SdlHost::present() {
  if (!_sdlRenderer || !_texture) return;
  SDL_RenderClear(_sdlRenderer);
  SDL_RenderCopy(_sdlRenderer, _texture, nullptr, nullptr);
  SDL_RenderPresent(_sdlRenderer);
  ++_framesPresented;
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
