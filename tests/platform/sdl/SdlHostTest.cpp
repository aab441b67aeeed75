#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/sdl/SdlHost.h"
#include "platform/time/FrameClock.h"

using namespace platform;

namespace {

// SDL's window-less driver, asked for by name: the host accepts it when it is named.
class SdlHostTest : public testing::Test {
 protected:
  void SetUp() override { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }
  void TearDown() override { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void pushMouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    push(e);
  }
  static void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
  }
};

}  // namespace

TEST_F(SdlHostTest, RunsTheQueuedInputAndQuitsOnlyWithTheStagesConsent) {
  auto stage = std::make_shared<Stage>(120, 90);
  auto pad = Picture::create(PixelBuffer::create(120, 90, true, 0xFFFFFFFF));
  stage->addChild(pad);
  std::vector<std::string> log;
  pad->addEventListener(TouchEvent::kBegin, [&](Event& e) {
    const auto& t = static_cast<TouchEvent&>(e);
    log.push_back("begin " + std::to_string(int(t.stageX())) + "," +
                  std::to_string(int(t.stageY())));
    pad->buffer()->fillRect({0, 0, 10, 10}, 0xFF000000);
    stage->requestImmediateRedraw();
  });
  pad->addEventListener(TouchEvent::kEnd, [&](Event&) { log.push_back("end"); });
  int exitRequests = 0;
  stage->addEventListener(events::kExiting, [&](Event& e) {
    if (++exitRequests == 1) e.preventDefault();  // the first close is refused
  });

  SdlHost host;
  ASSERT_TRUE(host.open(stage)) << host.error();
  EXPECT_EQ(currentDevice().platformId, "LNX");
  EXPECT_GT(currentDevice().screenWidth, 0);  // the display's bounds, now that SDL is up

  std::vector<std::string> dropped;
  host.onFileDropped = [&](std::string path) { dropped.push_back(std::move(path)); };
  pushMouse(SDL_MOUSEBUTTONDOWN, 30, 40, SDL_TOUCH_MOUSEID);  // made up from a touch: ignored
  pushMouse(SDL_MOUSEBUTTONDOWN, 30, 40);
  pushMouse(SDL_MOUSEBUTTONUP, 31, 41);
  pushQuit();
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/photos/shirt.jpg");
  push(drop);
  pushQuit();

  EXPECT_EQ(host.run(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"begin 30,40", "end"}));
  EXPECT_EQ(exitRequests, 2);
  EXPECT_EQ(dropped, (std::vector<std::string>{"/photos/shirt.jpg"}));
  // The handler's change was shown right after its event, before any frame tick.
  EXPECT_EQ(host.ticksRun(), 0u);
  EXPECT_EQ(host.framesPresented(), 1u);
  EXPECT_FALSE(stage->needsRedraw());
}

TEST_F(SdlHostTest, TicksWhileSomethingMovesAndQuitFromTheApp) {
  auto stage = std::make_shared<Stage>(60, 40);
  SdlHost host;
  ASSERT_TRUE(host.open(stage)) << host.error();
  // A frame listener that ends the program on its third tick: the loop ticks for it without
  // any event arriving.
  int ticks = 0;
  stage->clock().addFrameListener([&] {
    if (++ticks == 3) host.quit();
  });
  EXPECT_EQ(host.run(), 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(host.ticksRun(), 3u);
}

// Frames shown rectangle by rectangle, through the window surface and through a texture,
// leave the window showing what a whole upload of each frame would: the frame itself.
TEST_F(SdlHostTest, DamagedPresentationShowsTheWholeFrame) {
  for (SdlHost::Presentation way :
       {SdlHost::Presentation::WindowSurface, SdlHost::Presentation::Texture}) {
    const bool surface = way == SdlHost::Presentation::WindowSurface;
    SCOPED_TRACE(surface ? "window surface" : "texture");
    auto stage = std::make_shared<Stage>(90, 70);
    stage->setBackgroundColor(0x204060);
    auto sprite = Picture::create(PixelBuffer::create(12, 9, true, 0xC0FF8000));
    auto other = Picture::create(PixelBuffer::create(20, 5, false, 0xFF10A0F0));
    other->setPosition(50, 40);
    stage->addChild(sprite);
    stage->addChild(other);
    SdlHost host;
    host.setPresentation(way);
    ASSERT_TRUE(host.open(stage)) << host.error();
    EXPECT_EQ(host.presentation(), way);
    int ticks = 0, compared = 0, partial = 0;
    std::vector<uint32_t> shown;
    stage->clock().addFrameListener([&] {
      // What the last tick presented.
      if (ticks > 0) {
        ASSERT_TRUE(host.readPresented(shown)) << SDL_GetError();
        const PixelBuffer& f = *host.renderer().frame();
        int differ = 0;
        for (int y = 0; y < f.height(); ++y)
          for (int x = 0; x < f.width(); ++x)
            differ +=
                (shown[static_cast<size_t>(y) * f.width() + x] | 0xFF000000u) != f.getPixel32(x, y);
        EXPECT_EQ(differ, 0) << "tick " << ticks;
        ++compared;
        partial += host.renderer().pixelsDrawn() < f.width() * f.height();
      }
      sprite->setPosition(3 + ticks * 4, 2 + ticks * 3);
      if (ticks % 3 == 0) other->buffer()->fillRect({ticks % 20, 0, 1, 5}, 0xFFFFFFFF);
      if (++ticks == 12) host.quit();
    });
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(compared, 11);
    EXPECT_GE(partial, 10);
  }
}

// Without a display that paces presents, the dummy driver's frames come through the window
// surface, as they do on any renderer that draws in software, and the choice is logged.
TEST_F(SdlHostTest, ASoftwareRendererPresentsThroughTheWindowSurface) {
  log::clear();
  auto stage = std::make_shared<Stage>(40, 30);
  SdlHost host;
  ASSERT_TRUE(host.open(stage)) << host.error();
  EXPECT_EQ(host.presentation(), SdlHost::Presentation::WindowSurface);
  EXPECT_FALSE(host.pacedByDisplay());
  const auto lines = log::lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "window frames: rectangles of the window surface (SDL renderer software, which "
            "draws in software), paced by the frame clock");
}

// The window made wider, taller, smaller and full screen (F11): the stage keeps its size and
// is shown whole, scaled uniformly and centred, the bars in the stage's background colour, on
// the frame after each change and on the damaged frames after it. Through the window surface
// each window pixel is the stage pixel it shows; through the texture (smooth scaling) the
// colours of the stage's halves are checked away from their edges.
TEST_F(SdlHostTest, AResizedWindowShowsTheStageWholeBetweenBars) {
  for (SdlHost::Presentation way :
       {SdlHost::Presentation::WindowSurface, SdlHost::Presentation::Texture}) {
    const bool surface = way == SdlHost::Presentation::WindowSurface;
    SCOPED_TRACE(surface ? "window surface" : "texture");
    constexpr uint32_t kBack = 0x204060, kLeft = 0xFFE00000, kRight = 0xFF00C000;
    auto stage = std::make_shared<Stage>(90, 60);
    stage->setBackgroundColor(kBack);
    auto left = Picture::create(PixelBuffer::create(45, 60, false, kLeft));
    auto right = Picture::create(PixelBuffer::create(45, 60, false, kRight));
    right->setX(45);
    auto sprite = Picture::create(PixelBuffer::create(6, 6, false, 0xFFFFFFFF));
    stage->addChild(left);
    stage->addChild(right);
    stage->addChild(sprite);
    SdlHost host;
    host.setPresentation(way);
    ASSERT_TRUE(host.open(stage)) << host.error();

    struct Step {
      const char* what;
      int width, height;  // 0: F11
    } steps[] = {
        {"wider", 180, 60}, {"taller", 90, 150}, {"smaller", 45, 30}, {"full screen", 0, 0}};
    int tick = 0, checked = 0, waited = 0;
    std::vector<uint32_t> shown;
    stage->clock().addFrameListener([&] {
      const int step = tick / 3, phase = tick % 3;
      ++tick;
      // Where the frame being checked shows the sprite.
      const Rect spot{sprite->x() - 2, sprite->y() - 2, 10, 10};
      sprite->setPosition(tick * 5 % 80, tick * 3 % 50);
      if (step == 4) {
        host.quit();
        return;
      }
      if (phase == 0) {
        if (steps[step].width > 0) {
          SDL_SetWindowSize(host.window(), steps[step].width, steps[step].height);
        } else {
          SDL_Event f11{};
          f11.type = SDL_KEYDOWN;
          f11.key.keysym.sym = SDLK_F11;
          ASSERT_EQ(SDL_PushEvent(&f11), 1);
        }
        return;
      }
      // A window system that has not yet told of the change (a loaded X server takes a few
      // frames over full screen) is waited for, a second at most: the frames checked are the
      // first two after the host heard of it.
      int ww = 0, wh = 0;
      SDL_GetWindowSize(host.window(), &ww, &wh);
      if ((host.windowFit().windowWidth != ww || host.windowFit().windowHeight != wh) &&
          waited < 60) {
        ++waited;
        --tick;
        return;
      }
      // The frames after the change: the first shows the whole window, the second only the
      // sprite's rectangles.
      SCOPED_TRACE(std::string(steps[step].what) + ", frame " + std::to_string(phase));
      int w = 0, h = 0;
      ASSERT_TRUE(host.readPresented(shown, &w, &h)) << SDL_GetError();
      EXPECT_EQ(std::pair(w, h), std::pair(ww, wh));
      if (steps[step].width > 0) {
        EXPECT_EQ(std::pair(w, h), std::pair(steps[step].width, steps[step].height));
      } else {
        EXPECT_TRUE(host.fullScreen());
        EXPECT_GT(w * h, 90 * 60);
      }
      const WindowFit fit(90, 60, w, h);
      EXPECT_EQ(host.windowFit().view, fit.view);
      EXPECT_NEAR(double(fit.view.width) / fit.view.height, 1.5, 2.0 / fit.view.height);
      const PixelBuffer& frame = *host.renderer().frame();
      int wrong = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const uint32_t got = shown[static_cast<size_t>(y) * w + x] | 0xFF000000u;
          const bool inView =
              x >= fit.view.x && x < fit.view.right() && y >= fit.view.y && y < fit.view.bottom();
          if (!inView) {
            wrong += got != (0xFF000000u | kBack);
          } else if (surface) {
            wrong += got != frame.getPixel32(fit.sourceX(x), fit.sourceY(y));
          } else {
            // Away from the sprite and from the halves' edges.
            const int sx = fit.sourceX(x), sy = fit.sourceY(y);
            if (sx < 2 || sx > 87 || sy < 2 || sy > 57 || (sx > 42 && sx < 48) ||
                spot.contains({double(sx), double(sy)}))
              continue;
            wrong += got != (sx < 45 ? kLeft : kRight);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
      ++checked;
    });
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(checked, 8);
  }
}
