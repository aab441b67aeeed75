#include "platform/media/GlibLoopPump.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/Log.h"

namespace platform {

namespace {
// At most this many sources are dispatched in one turn while no dialog is open, so that a
// source that keeps itself ready cannot hold the loop.
constexpr int kMaxIdleDispatches = 16;
}  // namespace

GlibLoopPump::GlibLoopPump(std::function<bool()> active, GMainContext* context)
    : _context(context ? g_main_context_ref(context)
                       : g_main_context_ref(g_main_context_default())),
      _active(std::move(active)) {
  _interrupt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (_interrupt < 0) log::line("GLib loop pump: no eventfd; dialogs are served between frames");
}

GlibLoopPump::~GlibLoopPump() {
  finishWait();
  {
    std::lock_guard lock(_mutex);
    _phase = Phase::Stop;
  }
  _changed.notify_all();
  if (_watcher.joinable()) _watcher.join();
  if (_interrupt >= 0) close(_interrupt);
  g_main_context_unref(_context);
}

bool GlibLoopPump::watching() const {
  std::lock_guard lock(_mutex);
  return _waiting && _phase == Phase::Poll;
}

void GlibLoopPump::dispatchPending() {
  if (!g_main_context_acquire(_context)) return;
  for (int i = 0; i < kMaxIdleDispatches && g_main_context_iteration(_context, FALSE); ++i) {
  }
  g_main_context_release(_context);
}

std::optional<double> GlibLoopPump::prepareWait(const std::function<void()>& wake) {
  finishWait();
  if (!_active || !_active()) {
    dispatchPending();
    return std::nullopt;
  }
  // Another thread owning the context serves it itself.
  if (!g_main_context_acquire(_context)) return std::nullopt;
  _waiting = true;
  const bool ready = g_main_context_prepare(_context, &_priority);
  gint timeout = -1;
  if (_fds.empty()) _fds.resize(8);
  for (;;) {
    _fdCount = g_main_context_query(_context, _priority, &timeout, _fds.data(),
                                    static_cast<gint>(_fds.size()));
    if (_fdCount <= static_cast<gint>(_fds.size())) break;
    _fds.resize(static_cast<size_t>(_fdCount));
  }
  for (gint i = 0; i < _fdCount; ++i) _fds[i].revents = 0;
  // Something is ready already, or there is no way to wake the loop: dispatch right after
  // a wait that does not sleep.
  if (ready || _interrupt < 0) return 0.0;

  {
    std::lock_guard lock(_mutex);
    _pollFds.clear();
    for (gint i = 0; i < _fdCount; ++i)
      _pollFds.push_back({_fds[i].fd, static_cast<short>(_fds[i].events), 0});
    _pollFds.push_back({_interrupt, POLLIN, 0});
    _pollTimeout = timeout;
    _wake = wake;
    _phase = Phase::Poll;
  }
  if (!_watcher.joinable()) _watcher = std::thread([this] { watch(); });
  _changed.notify_all();
  if (timeout < 0) return std::nullopt;
  return static_cast<double>(timeout);
}

void GlibLoopPump::finishWait() {
  if (!_waiting) return;
  _waiting = false;
  {
    std::unique_lock lock(_mutex);
    if (_phase == Phase::Poll) {
      const uint64_t one = 1;
      // The eventfd cannot be full: it is drained below after every wait.
      [[maybe_unused]] const ssize_t n = write(_interrupt, &one, sizeof one);
      _changed.wait(lock, [this] { return _phase != Phase::Poll; });
    }
    if (_phase == Phase::Polled) {
      for (gint i = 0; i < _fdCount && i < static_cast<gint>(_pollFds.size()); ++i)
        _fds[i].revents = static_cast<gushort>(_pollFds[i].revents);
      _phase = Phase::Idle;
    }
    _wake = nullptr;
  }
  if (_interrupt >= 0) {
    uint64_t drained = 0;
    [[maybe_unused]] const ssize_t n = read(_interrupt, &drained, sizeof drained);
  }
  if (g_main_context_check(_context, _priority, _fds.data(), _fdCount))
    g_main_context_dispatch(_context);
  g_main_context_release(_context);
}

void GlibLoopPump::watch() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [this] { return _phase == Phase::Poll || _phase == Phase::Stop; });
    if (_phase == Phase::Stop) return;
    std::vector<pollfd> fds = _pollFds;
    const int timeout = _pollTimeout;
    const std::function<void()> wake = _wake;
    lock.unlock();
    int ready = 0;
    do {
      ready = poll(fds.data(), fds.size(), timeout);
    } while (ready < 0 && errno == EINTR);
    const bool interrupted = (fds.back().revents & POLLIN) != 0;
    lock.lock();
    _pollFds = std::move(fds);
    _phase = Phase::Polled;
    _changed.notify_all();
    // Woken by the loop itself, or GLib's timeout ran out (the loop sleeps as long): the
    // loop needs no wake-up then.
    if (ready > 0 && !interrupted && wake) {
      lock.unlock();
      wake();
      lock.lock();
    }
  }
}

}  // namespace platform
