#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.h"

namespace platform {

// Id of one registered listener; 0 is never handed out.
using ListenerId = uint64_t;

class EventDispatcher;

// Owns one registered listener and removes it when it goes, when it is reset, or when another
// handle is moved into it. Move-only. It may outlive its dispatcher: it then removes nothing.
class [[nodiscard]] ListenerHandle {
 public:
  ListenerHandle() = default;
  ~ListenerHandle() { reset(); }
  ListenerHandle(ListenerHandle&& other) noexcept;
  ListenerHandle& operator=(ListenerHandle&& other) noexcept;
  ListenerHandle(const ListenerHandle&) = delete;
  ListenerHandle& operator=(const ListenerHandle&) = delete;

  // Removes the listener now; the handle is empty afterwards.
  void reset();
  // Whether the listener is still registered on a living dispatcher.
  bool active() const;
  explicit operator bool() const { return active(); }

 private:
  friend class EventDispatcher;
  ListenerHandle(EventDispatcher* dispatcher, std::weak_ptr<bool> alive, ListenerId id)
      : _dispatcher(dispatcher), _alive(std::move(alive)), _id(id) {}
  EventDispatcher* dispatcherIfAlive() const;

  EventDispatcher* _dispatcher = nullptr;
  std::weak_ptr<bool> _alive;
  ListenerId _id = 0;
};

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
  //
  // A listener registered by id lives as long as this dispatcher unless it is removed by id:
  // the form for an object wiring up its own parts.
  ListenerId addEventListener(const std::string& type, Listener listener, bool useCapture = false);

  // A typed listener that lives as long as the handle it returns:
  // `_moves = stage.addEventListener<TouchEvent>("touchMove", [](TouchEvent& e) {...})`.
  // The form for listening to anything the listener's owner does not own itself.
  template <class E, class F>
  ListenerHandle addEventListener(const std::string& type, F&& fn, bool useCapture = false) {
    return ListenerHandle(this, _alive, on<E>(type, std::forward<F>(fn), useCapture));
  }

  // A typed listener for the dispatcher's whole life: `on<TouchEvent>("touchBegin", ...)`.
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
  bool hasEventListener(ListenerId id) const;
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
