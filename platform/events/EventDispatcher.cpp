/*
 * Keeps listeners in the order they were added and sends an event along its path: from the root
 * down through capture listeners, to the target, and back up if it bubbles. Listeners may destroy
 * dispatchers on that path, so dispatchEvent fixes the path first, and it and runListeners check
 * shared alive flags before going on. ListenerHandle watches the same flag through a weak pointer,
 * which lets it outlive its dispatcher.
 */
#include "platform/events/EventDispatcher.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {
// One counter serves all dispatchers; it starts handing out at 1, which leaves 0 to mean an empty
// handle.
ListenerId nextListenerId() {
  static ListenerId next = 0;
  return ++next;
}
}  // namespace

// --- ListenerHandle ---------------------------------------------------------------------------

ListenerHandle::ListenerHandle(ListenerHandle&& other) noexcept
    : _dispatcher(std::exchange(other._dispatcher, nullptr)),
      _alive(std::move(other._alive)),
      _id(std::exchange(other._id, 0)) {
  other._alive.reset();
}

ListenerHandle& ListenerHandle::operator=(ListenerHandle&& other) noexcept {
  if (this == &other) return *this;
  // The listener held so far must go first, or it would stay registered with no handle to remove
  // it.
  reset();
  _dispatcher = std::exchange(other._dispatcher, nullptr);
  _alive = std::move(other._alive);
  other._alive.reset();
  _id = std::exchange(other._id, 0);
  return *this;
}

EventDispatcher* ListenerHandle::dispatcherIfAlive() const {
  if (!_id) return nullptr;
  const std::shared_ptr<bool> alive = _alive.lock();
  // Both tests are needed: a dispatch in progress can keep the flag itself in existence after the
  // dispatcher's destructor has set it to false.
  return alive && *alive ? _dispatcher : nullptr;
}

void ListenerHandle::reset() {
  if (EventDispatcher* d = dispatcherIfAlive()) d->removeEventListener(_id);
  _dispatcher = nullptr;
  _alive.reset();
  _id = 0;
}

bool ListenerHandle::active() const {
  const EventDispatcher* d = dispatcherIfAlive();
  return d && d->hasEventListener(_id);
}

// --- EventDispatcher --------------------------------------------------------------------------

ListenerId EventDispatcher::addEventListener(const std::string& type, Listener listener,
                                             bool useCapture) {
  const ListenerId id = nextListenerId();
  // Shared, so a listener that removes itself while running does not destroy the function being
  // executed.
  _listeners.push_back({id, type, useCapture, std::make_shared<Listener>(std::move(listener))});
  return id;
}

bool EventDispatcher::removeEventListener(ListenerId id) {
  auto it = std::find_if(_listeners.begin(), _listeners.end(),
                         [id](const Entry& e) { return e.id == id; });
  if (it == _listeners.end()) return false;
  _listeners.erase(it);
  return true;
}

bool EventDispatcher::hasEventListener(ListenerId id) const {
  return std::any_of(_listeners.begin(), _listeners.end(),
                     [id](const Entry& e) { return e.id == id; });
}

void EventDispatcher::removeEventListeners(const std::string& type) {
  std::erase_if(_listeners, [&](const Entry& e) { return e.type == type; });
}

void EventDispatcher::removeAllEventListeners() {
  _listeners.clear();
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
  return std::any_of(_listeners.begin(), _listeners.end(),
                     [&](const Entry& e) { return e.type == type; });
}

void EventDispatcher::runListeners(Event& event, bool capturePhase) {
  // Copy the matching entries first: listeners may add or remove listeners, or destroy
  // this object. Each copied entry runs only while it is still registered.
  std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> due;
  for (const Entry& e : _listeners)
    if (e.useCapture == capturePhase && e.type == event.type()) due.emplace_back(e.id, e.fn);
  if (due.empty()) return;
  // A local reference keeps the flag readable after a listener has destroyed this object; no
  // member may be touched until it has been checked.
  std::shared_ptr<bool> alive = _alive;
  event._currentTarget = this;
  for (auto& [id, fn] : due) {
    if (!*alive) return;
    const bool stillThere = std::any_of(_listeners.begin(), _listeners.end(),
                                        [id = id](const Entry& e) { return e.id == id; });
    if (!stillThere) continue;
    (*fn)(event);
    if (event._stoppedNow) return;
  }
}

bool EventDispatcher::dispatchEvent(Event& event) {
  event._target = this;
  // Cleared so that the same event object can be dispatched again.
  event._stopped = event._stoppedNow = event._prevented = false;

  // The path is fixed before any listener runs, nearest ancestor first.
  std::vector<EventDispatcher*> path;
  for (EventDispatcher* p = propagationParent(); p; p = p->propagationParent()) path.push_back(p);
  std::vector<std::shared_ptr<bool>> alive;
  alive.reserve(path.size() + 1);
  // Taken while the whole path is alive; later a raw pointer in the path is used only if its flag
  // still holds.
  for (EventDispatcher* p : path) alive.push_back(p->_alive);
  std::shared_ptr<bool> selfAlive = _alive;

  event._phase = EventPhase::Capturing;
  // The path starts at the nearest ancestor, so it is walked backwards to begin at the root: with
  // two ancestors, index 1 and then 0.
  for (size_t i = path.size(); i-- > 0;) {
    if (*alive[i]) path[i]->runListeners(event, true);
    // Tested after the object's listeners, so stopPropagation still lets the rest of them run.
    if (event._stopped) break;
  }
  if (!event._stopped && *selfAlive) {
    event._phase = EventPhase::AtTarget;
    // Only non-capture listeners run at the target; its capture listeners hear events aimed at
    // descendants.
    runListeners(event, false);
  }
  if (event.bubbles() && !event._stopped) {
    event._phase = EventPhase::Bubbling;
    for (size_t i = 0; i < path.size(); ++i) {
      if (*alive[i]) path[i]->runListeners(event, false);
      if (event._stopped) break;
    }
  }
  event._phase = EventPhase::None;
  event._currentTarget = nullptr;
  return !event._prevented;
}

}  // namespace platform
