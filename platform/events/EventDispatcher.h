#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.h"

namespace platform {

// Handle of one registered listener; 0 is never handed out.
using ListenerId = uint64_t;

// Listeners registered by type, run in the order they were added. A listener removed while
// an event is being dispatched does not run any more; one added during a dispatch first runs
// for the next event.
class EventDispatcher {
 public:
  using Listener = std::function<void(Event&)>;

  EventDispatcher() = default;
  virtual ~EventDispatcher() { *_alive = false; }
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // useCapture: the listener hears the event in the capture phase on its way down to a
  // descendant target, instead of at the target and in the bubble phase.
  ListenerId addEventListener(const std::string& type, Listener listener, bool useCapture = false);

  // A typed listener: `on<TouchEvent>("touchBegin", [](TouchEvent& e) {...})`.
  template <class E, class F>
  ListenerId on(const std::string& type, F&& fn, bool useCapture = false) {
    return addEventListener(
        type,
        [f = std::forward<F>(fn)](Event& e) mutable {
          if (auto* typed = dynamic_cast<E*>(&e)) f(*typed);
        },
        useCapture);
  }

  // Removing an unknown or already removed handle does nothing. Returns whether it removed one.
  bool removeEventListener(ListenerId id);
  void removeEventListeners(const std::string& type);
  void removeAllEventListeners();
  bool hasEventListener(const std::string& type) const;

  // Dispatches along the propagation path (see propagationParent) and returns false when a
  // listener cancelled the event.
  bool dispatchEvent(Event& event);

 protected:
  // The next object up the propagation path, for capture and bubbling; display objects
  // answer their parent.
  virtual EventDispatcher* propagationParent() const { return nullptr; }

 private:
  struct Entry {
    ListenerId id;
    std::string type;
    bool useCapture;
    std::shared_ptr<Listener> fn;
  };
  void runListeners(Event& event, bool capturePhase);

  std::vector<Entry> _listeners;
  // Shared so that a dispatcher destroyed inside its own listener is detected.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
