// Sharing a 1080 x 1920 outfit through the desktop's social service: the longest piece of
// UI-thread work while a share is sent, which must fit in a frame (goal < 8 ms). The UI
// thread runs the frame clock's ticks (where the JPEG is encoded in slices) and, between
// frames, the GLib loop's callbacks (the HTTP exchanges, the login listener, the processes'
// ends); both are measured, each tick and each dispatch on its own, in wall time (a file
// written and synced inside one of them counts whole).
//
//   Tweet     the picture written to Pictures/Kelmora, then the compose page opened (the
//             browser only records the address);
//   Mail      the attachment written to the cache folder, then the composer started (`true`
//             stands in for xdg-email);
//   Facebook  the photo post after a login, against a Graph server on 127.0.0.1 in this
//             process (its own work on the same loop counts too, so the figure is an upper
//             bound of the app's).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/social/DesktopSocialService.h"
#include "platform/time/FrameClock.h"
#include "tests/platform/social/FakeFacebookServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1080, kH = 1920;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A composite-like picture: smooth gradients under fine noise, which JPEG finds harder than
// a photo's flat areas.
const platform::PixelBufferPtr& outfit() {
  static const platform::PixelBufferPtr p = [] {
    auto b = platform::PixelBuffer::create(kW, kH, false);
    std::mt19937 rng(7);
    std::vector<uint32_t> row(kW);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const uint32_t n = rng() & 0x1F;
        const uint32_t r = (x * 200 / kW + n) & 0xFF, g = (y * 200 / kH + n) & 0xFF,
                       bl = ((x + y) * 100 / (kW + kH) + 2 * n) & 0xFF;
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | bl;
      }
      b->setPixels({0, y, kW, 1}, row);
    }
    return b;
  }();
  return p;
}

// The longest tick and the longest GLib dispatch until `done`.
struct Longest {
  double tick = 0;
  double dispatch = 0;
};

Longest runUntil(platform::FrameClock& clock, const std::function<bool()>& done) {
  Longest l;
  const guint beat = g_timeout_add(
      2, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
  while (!done() && Clock::now() < limit) {
    for (;;) {
      const Clock::time_point t = Clock::now();
      const bool dispatched = g_main_context_iteration(nullptr, FALSE);
      if (!dispatched) break;
      l.dispatch = std::max(l.dispatch, msSince(t));
    }
    const Clock::time_point t = Clock::now();
    clock.tick(clock.now() + platform::FrameClock::kFrameMs);
    l.tick = std::max(l.tick, msSince(t));
    if (done()) break;
    g_main_context_iteration(nullptr, TRUE);  // waiting, not work: not counted
  }
  g_source_remove(beat);
  return l;
}

struct Service {
  explicit Service(platform::FrameClock& clock) {
    platform::log::setEcho(false);
    folder = std::filesystem::temp_directory_path() /
             ("kelmora-share-bench-" + std::to_string(std::random_device{}()));
    platform::DesktopSocialService::Config c;
    c.attachmentDir = folder / "cache";
    c.picturesDir = folder / "Pictures";
    c.mailProgram = "true";
    c.tweetAddress = "https://tweets.example/intent/tweet";
    c.facebook.loginBase = server.loginBase();
    c.facebook.graphBase = server.graphBase();
    social = std::make_unique<platform::DesktopSocialService>(clock, c,
                                                              platform::BrowserOpener(
                                                                  [this](const std::string& a) {
                                                                    opened.push_back(a);
                                                                    return true;
                                                                  },
                                                                  [] { return true; }));
    social->setFacebookListener([this](const platform::FacebookEvent& e) { events.push_back(e); });
    social->initFacebook(testing_support::FakeFacebookServer::kAppId, "");
  }
  ~Service() {
    social.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  testing_support::FakeFacebookServer server;
  std::filesystem::path folder;
  std::vector<std::string> opened;
  std::vector<platform::FacebookEvent> events;
  std::unique_ptr<platform::DesktopSocialService> social;
};

void report(benchmark::State& state, double tick, double dispatch, double runs) {
  state.counters["longest_tick_ms"] = runs > 0 ? tick / runs : 0;
  state.counters["longest_glib_ms"] = runs > 0 ? dispatch / runs : 0;
}

void BM_ShareTweet(benchmark::State& state) {
  double tick = 0, dispatch = 0, runs = 0;
  for (auto _ : state) {
    platform::FrameClock clock;
    Service s(clock);
    s.social->composeTweet("My outfit", outfit());
    const Longest l = runUntil(clock, [&] { return !s.opened.empty(); });
    if (s.opened.empty()) return state.SkipWithError("the compose page was not opened");
    tick += l.tick;
    dispatch += l.dispatch;
    ++runs;
  }
  report(state, tick, dispatch, runs);
}
BENCHMARK(BM_ShareTweet)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ShareMail(benchmark::State& state) {
  double tick = 0, dispatch = 0, runs = 0;
  for (auto _ : state) {
    platform::FrameClock clock;
    Service s(clock);
    platform::EmailMessage m;
    m.subject = "My outfit";
    m.recipient = "ann@example.org";
    m.body = "Look at this";
    m.picture = outfit();
    s.social->composeEmail(m);
    const Longest l = runUntil(clock, [&] { return !s.social->busy(); });
    tick += l.tick;
    dispatch += l.dispatch;
    ++runs;
  }
  report(state, tick, dispatch, runs);
}
BENCHMARK(BM_ShareMail)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ShareFacebookPhoto(benchmark::State& state) {
  double tick = 0, dispatch = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::FrameClock clock;
    Service s(clock);
    s.social->authenticateFacebook("user_likes,user_photos,email");
    if (s.opened.empty()) return state.SkipWithError("no login page");
    s.server.follow(s.opened.back());
    runUntil(clock, [&] { return !s.events.empty(); });
    if (!s.social->facebookAuthenticated()) return state.SkipWithError("the login failed");
    state.ResumeTiming();
    s.social->postFacebookPhoto("My outfit", outfit());
    const Longest l = runUntil(clock, [&] { return s.events.size() >= 2; });
    if (s.events.size() < 2 || s.events[1].type != platform::FacebookEvent::Type::RequestResponse)
      return state.SkipWithError("the post failed");
    tick += l.tick;
    dispatch += l.dispatch;
    ++runs;
  }
  report(state, tick, dispatch, runs);
}
BENCHMARK(BM_ShareFacebookPhoto)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
