// Sharing an outfit at 1080 x 1920 in the headless app, the social services the headless ones
// (they record the request and send nothing, so what is measured is the app's own part).
//
// For each channel (argument 0: Facebook, 1: Twitter, 2: e-mail): the longest frame, in this
// thread's CPU time, from the press on Share (the press and its release counted as a frame of
// their own) through the frames that close the popup and redraw the try-on screen under it,
// and the longest frame of opening the popup on that channel (the share button's press, the
// popup's first frame, the tab's press and the frame after it). Goal < 8 ms: sharing never
// blocks a frame.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/screens/SocialScreen.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

constexpr int kW = 1080, kH = 1920;
constexpr double kFrame = platform::FrameClock::kFrameMs;
// Frames run after the popup has closed, for what the close set off.
constexpr int kFramesAfter = 10;

// This thread's CPU time in ms.
double threadMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The outfit: the middle 1080 x 1920 of the 13-megapixel camera photo.
platform::PixelBufferPtr outfit() {
  std::ifstream in(std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos/person-13mp.jpg",
                   std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const platform::DecodedImage d = platform::decodeImage(bytes);
  if (!d.ok()) return nullptr;
  auto crop = platform::PixelBuffer::create(kW, kH, false);
  crop->copyPixels(*d.pixels, {(d.pixels->width() - kW) / 2, (d.pixels->height() - kH) / 2, kW, kH},
                   {0, 0});
  return crop;
}

// The app of a Facebook user on the try-on screen, the outfit ready to share.
struct App {
  App() {
    platform::log::setEcho(false);
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    docs = std::filesystem::temp_directory_path() /
           ("kelmora-share-popup-bench-" + std::to_string(std::random_device{}()));
    host.social().keepLogin({"1029384756", "Bench", "", "", ""});
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    env.camera = host.media().camera();
    env.photoLibrary = host.media().library();
    env.social = host.socialPtr();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    main->model->registerUser("bench", "bench pass");
    host.advance(1500);
    main->navigator->goForvardScreen(2);
    host.advance(1500);
  }
  ~App() {
    main.reset();
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }
  // The longest of `step` and the frames after it, in this thread's CPU time.
  template <typename Step>
  double longest(Step step, int frames) {
    double t = threadMs();
    step();
    double most = threadMs() - t;
    for (int i = 0; i < frames; ++i) {
      t = threadMs();
      host.advance(kFrame);
      most = std::max(most, threadMs() - t);
    }
    return most;
  }
  std::filesystem::path docs;
  platform::HeadlessHost host{kW, kH};
  std::shared_ptr<kelmora::Main> main;
};

void BM_SharePopupFrames(benchmark::State& state) {
  const platform::PixelBufferPtr picture = outfit();
  if (!picture) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  App app;
  app.main->model->getDressedImage = platform::Picture::create(picture, true);
  kelmora::SocialScreen& popup = *app.main->socialPopup;
  const char* tabs[] = {"faceTab", "twittTab", "emailTab"};
  const char* tab = tabs[state.range(0)];
  double openSum = 0, sendSum = 0, runs = 0;
  for (auto _ : state) {
    double open = app.longest([&] { popup.showItem(); }, 2);
    open = std::max(open, app.longest([&] { app.host.tap(tab); }, 2));
    if (state.range(0) == 2) {
      app.host.tap("email_tf");
      app.host.type("bench@example.org");
      app.host.advance(kFrame);
    }
    const double send = app.longest([&] { app.host.tap("shareDone"); }, kFramesAfter);
    if (popup.visible()) return state.SkipWithError("the popup did not close");
    openSum += open;
    sendSum += send;
    ++runs;
  }
  state.counters["open_longest_ms"] = openSum / runs;
  state.counters["send_longest_ms"] = sendSum / runs;
  state.counters["requests"] = static_cast<double>(app.host.social().requests().size());
  static const char* labels[] = {"Facebook", "Twitter", "e-mail"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_SharePopupFrames)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
