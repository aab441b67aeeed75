#pragma once

#include <glib.h>
#include <poll.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// Serves a GLib main context (the native file choosers' D-Bus replies, GTK's windows) from
// another program's loop, the desktop back end's, without busy-waiting. Each turn of that
// loop goes:
//
//   prepareWait(wake)  prepare and query the context; a watcher thread then waits in poll()
//                      on the context's descriptors and calls `wake` when one is ready;
//                      answers GLib's own timeout for the loop's sleep
//   (the loop sleeps until its own events, its timeout, or `wake`)
//   finishWait()       stop the watcher, then check and dispatch the context, on the loop's
//                      thread, where every GLib callback therefore runs
//
// The watcher only runs while `active` answers true (a dialog is open). Otherwise
// prepareWait() dispatches whatever is already due without waiting and answers nullopt, so
// that the loop sleeps exactly as it would without GLib: an idle app stays idle.
class GlibLoopPump {
 public:
  // `context` null: the default main context, which GTK and the D-Bus calls made on the
  // loop's thread use. The pump must be made, used and destroyed on the loop's thread.
  explicit GlibLoopPump(std::function<bool()> active, GMainContext* context = nullptr);
  ~GlibLoopPump();
  GlibLoopPump(const GlibLoopPump&) = delete;
  GlibLoopPump& operator=(const GlibLoopPump&) = delete;

  // See above. `wake` may be called from the watcher thread.
  std::optional<double> prepareWait(const std::function<void()>& wake);
  void finishWait();

  // Whether a wait is between prepareWait() and finishWait() with the watcher polling.
  bool watching() const;

 private:
  enum class Phase { Idle, Poll, Polled, Stop };

  void dispatchPending();
  void watch();

  GMainContext* _context;
  std::function<bool()> _active;

  // The wait in progress, on the loop's thread.
  bool _waiting = false;
  gint _priority = 0;
  std::vector<GPollFD> _fds;
  gint _fdCount = 0;

  // The hand-over to the watcher; the mutex guards everything below it.
  int _interrupt = -1;  // an eventfd, polled with the context's descriptors
  std::thread _watcher;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  Phase _phase = Phase::Idle;
  std::vector<pollfd> _pollFds;
  int _pollTimeout = -1;
  std::function<void()> _wake;
};

}  // namespace platform
