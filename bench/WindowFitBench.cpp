// The window's presentation of a 1080 x 1920 stage through the window surface (SDL's dummy
// driver: the surface is memory, as an X window's shared-memory surface is), while one
// 120-pixel square moves each frame over an opaque full-view picture: the render of its old
// and new rectangles plus their copy into the window. Arg: the window's size, the stage's own
// (the rows copied as they are) or another, where the rectangles are scaled into the window
// pixels that show them.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>

#include "platform/Log.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/sdl/SdlHost.h"

namespace {

void BM_WindowSurfaceFrame(benchmark::State& state) {
  platform::log::setEcho(false);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  auto stage = std::make_shared<platform::Stage>(1080, 1920);
  stage->addChild(
      platform::Picture::create(platform::PixelBuffer::create(1080, 1920, false, 0xFFE8EEF2)));
  auto square =
      platform::Picture::create(platform::PixelBuffer::create(120, 120, false, 0xFF008ED4));
  stage->addChild(square);
  platform::SdlHost host;
  host.setPresentation(platform::SdlHost::Presentation::WindowSurface);
  if (!host.openWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) ||
      !host.open(stage)) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    square->setPosition(frame * 7 % 900, frame * 13 % 1700);
    host.drawFrame();
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace

BENCHMARK(BM_WindowSurfaceFrame)
    ->Args({1080, 1920})
    ->Args({720, 1280})
    ->Args({1920, 1080})
    ->Args({1440, 2560})
    ->Unit(benchmark::kMicrosecond);
