#include "platform/media/GlibLoopPump.h"

#include <glib-unix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/display/Stage.h"
#include "platform/sdl/SdlHost.h"

using namespace platform;

namespace {

// A pipe whose read end is watched by a GLib source on `context`; the source counts what it
// is called for and drains the pipe.
struct WatchedPipe {
  int fds[2] = {-1, -1};
  guint source = 0;
  int dispatched = 0;
  std::thread::id dispatchThread;
  std::function<void()> onDispatch;

  GMainContext* context;

  explicit WatchedPipe(GMainContext* c) : context(c) {
    EXPECT_EQ(pipe(fds), 0);
    GSource* s = g_unix_fd_source_new(fds[0], G_IO_IN);
    g_source_set_callback(s, G_SOURCE_FUNC(&WatchedPipe::ready), this, nullptr);
    source = g_source_attach(s, context);
    g_source_unref(s);
    // Adding a descriptor signals the context's own wake-up; one turn takes it back, so
    // that what wakes a pump afterwards is the pipe.
    g_main_context_iteration(context, FALSE);
  }
  ~WatchedPipe() {
    if (GSource* s = g_main_context_find_source_by_id(context, source)) g_source_destroy(s);
    close(fds[0]);
    close(fds[1]);
  }
  void poke() { EXPECT_EQ(write(fds[1], "x", 1), 1); }

  static gboolean ready(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<WatchedPipe*>(data);
    char buf[16];
    [[maybe_unused]] const ssize_t n = read(fd, buf, sizeof buf);
    ++self->dispatched;
    self->dispatchThread = std::this_thread::get_id();
    if (self->onDispatch) self->onDispatch();
    return G_SOURCE_CONTINUE;
  }
};

// Counts wake-ups from any thread; wait() blocks until one came (with a generous bound so
// that a broken pump fails the test instead of hanging it).
struct WakeCounter {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  std::function<void()> fn() {
    return [this] {
      std::lock_guard lock(m);
      ++count;
      cv.notify_all();
    };
  }
  bool wait() {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [this] { return count > 0; });
  }
};

struct PumpTest : testing::Test {
  GMainContext* context = g_main_context_new();
  ~PumpTest() override { g_main_context_unref(context); }
};

}  // namespace

TEST_F(PumpTest, WhileInactiveItNeverWaitsButServesWhatIsDue) {
  WatchedPipe pipe(context);
  GlibLoopPump pump([] { return false; }, context);
  WakeCounter wakes;
  pipe.poke();
  EXPECT_EQ(pump.prepareWait(wakes.fn()), std::nullopt) << "the loop sleeps as it would alone";
  EXPECT_FALSE(pump.watching());
  EXPECT_EQ(pipe.dispatched, 1) << "what was ready is served on the loop's thread";
  pump.finishWait();
  EXPECT_EQ(pump.prepareWait(wakes.fn()), std::nullopt);
  pump.finishWait();
  EXPECT_EQ(pipe.dispatched, 1);
  EXPECT_EQ(wakes.count, 0);
}

TEST_F(PumpTest, WhileActiveADescriptorWakesTheLoopAndIsServedOnItsThread) {
  WatchedPipe pipe(context);
  GlibLoopPump pump([] { return true; }, context);
  WakeCounter wakes;
  EXPECT_EQ(pump.prepareWait(wakes.fn()), std::nullopt) << "no timeout of GLib's own";
  EXPECT_TRUE(pump.watching());
  EXPECT_EQ(pipe.dispatched, 0);
  pipe.poke();  // from this thread while the watcher polls: as the D-Bus thread would
  ASSERT_TRUE(wakes.wait()) << "the watcher woke the loop";
  EXPECT_EQ(pipe.dispatched, 0) << "nothing runs on the watcher";
  pump.finishWait();
  EXPECT_EQ(pipe.dispatched, 1);
  EXPECT_EQ(pipe.dispatchThread, std::this_thread::get_id());
  EXPECT_FALSE(pump.watching());

  // A wait that ends for the loop's own reasons stops the watcher without a wake-up. (GLib
  // may have signalled its own wake-up while serving the pipe; a turn of it takes that back.)
  g_main_context_iteration(context, FALSE);
  const int before = wakes.count;
  pump.prepareWait(wakes.fn());
  pump.finishWait();
  EXPECT_EQ(wakes.count, before);
  EXPECT_EQ(pipe.dispatched, 1);
}

TEST_F(PumpTest, GlibsTimeoutLimitsTheSleepAndAReadySourceAsksForNone) {
  GlibLoopPump pump([] { return true; }, context);
  WakeCounter wakes;
  int fired = 0;
  GSource* timeout = g_timeout_source_new(250);
  g_source_set_callback(
      timeout,
      [](gpointer n) -> gboolean {
        ++*static_cast<int*>(n);
        return G_SOURCE_REMOVE;
      },
      &fired, nullptr);
  g_source_attach(timeout, context);
  g_source_unref(timeout);
  const std::optional<double> limit = pump.prepareWait(wakes.fn());
  ASSERT_TRUE(limit);
  EXPECT_GT(*limit, 0);
  EXPECT_LE(*limit, 250);
  pump.finishWait();

  int idled = 0;
  GSource* idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      [](gpointer n) -> gboolean {
        ++*static_cast<int*>(n);
        return G_SOURCE_REMOVE;
      },
      &idled, nullptr);
  g_source_attach(idle, context);
  g_source_unref(idle);
  EXPECT_EQ(pump.prepareWait(wakes.fn()), 0.0) << "ready now: the loop must not sleep";
  EXPECT_FALSE(pump.watching());
  pump.finishWait();
  EXPECT_EQ(idled, 1);
}

// The desktop loop with the pump in its hooks, on SDL's window-less driver: a GLib source
// that becomes ready while the loop sleeps is served by the loop, and the hooks never make
// the clock tick.
TEST_F(PumpTest, TheDesktopLoopServesTheContextWithoutTicking) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  auto stage = std::make_shared<Stage>(64, 48);
  SdlHost host;
  ASSERT_TRUE(host.open(stage)) << host.error();
  // An app at rest: its first frame has run and is drawn, so only the hooks could make the
  // loop tick.
  stage->advanceFrame(0);
  stage->markDrawn();
  GlibLoopPump pump([] { return true; }, context);
  host.setLoopHooks({[&](const std::function<void()>& wake) { return pump.prepareWait(wake); },
                     [&] { pump.finishWait(); }});
  WatchedPipe pipe(context);
  pipe.onDispatch = [&] { host.quit(); };
  // The byte comes from another thread, as a D-Bus reply does, whether the loop sleeps
  // already or not. A quit after a long bound keeps a broken pump from hanging the test.
  std::thread poker([&] { pipe.poke(); });
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  EXPECT_EQ(host.run(), 0);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  poker.join();
  guard.join();
  EXPECT_EQ(pipe.dispatched, 1) << "the loop served the source";
  EXPECT_EQ(host.ticksRun(), 0u) << "an idle app stays idle while a dialog is open";
  host.setLoopHooks({});
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
