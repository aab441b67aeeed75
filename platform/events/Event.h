#pragma once

#include <memory>
#include <string>

namespace platform {

class EventDispatcher;

enum class EventPhase { None, Capturing, AtTarget, Bubbling };

// An event travels from the root to its target (capture), runs on the target, and when it
// bubbles, back up to the root. Subclasses add their payload and override clone().
class Event {
 public:
  explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
      : _type(std::move(type)), _bubbles(bubbles), _cancelable(cancelable) {}
  virtual ~Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;

  const std::string& type() const { return _type; }
  bool bubbles() const { return _bubbles; }
  bool cancelable() const { return _cancelable; }
  EventPhase eventPhase() const { return _phase; }
  // The object the event was dispatched to, and the one whose listeners run now.
  EventDispatcher* target() const { return _target; }
  EventDispatcher* currentTarget() const { return _currentTarget; }

  // The remaining objects on the path do not hear the event; listeners of the current one do.
  void stopPropagation() { _stopped = true; }
  // Not even the remaining listeners of the current object hear it.
  void stopImmediatePropagation() { _stopped = _stoppedNow = true; }
  // Only a cancelable event can be cancelled; the dispatcher reports it.
  void preventDefault() {
    if (_cancelable) _prevented = true;
  }
  bool isDefaultPrevented() const { return _prevented; }
  bool propagationStopped() const { return _stopped; }
  bool immediatePropagationStopped() const { return _stoppedNow; }

  // A fresh copy with the payload and the flags, not yet dispatched.
  virtual std::unique_ptr<Event> clone() const {
    return std::make_unique<Event>(_type, _bubbles, _cancelable);
  }

 private:
  friend class EventDispatcher;
  std::string _type;
  bool _bubbles = false;
  bool _cancelable = false;
  EventPhase _phase = EventPhase::None;
  EventDispatcher* _target = nullptr;
  EventDispatcher* _currentTarget = nullptr;
  bool _stopped = false;
  bool _stoppedNow = false;
  bool _prevented = false;
};

// Event types the platform itself raises.
namespace events {
inline constexpr const char* kAdded = "added";                // bubbles
inline constexpr const char* kRemoved = "removed";            // bubbles
inline constexpr const char* kAddedToStage = "addedToStage";  // on each object reaching the stage
inline constexpr const char* kRemovedFromStage = "removedFromStage";
inline constexpr const char* kChange = "change";  // text edits, bubbles
inline constexpr const char* kComplete = "complete";
inline constexpr const char* kExiting = "exiting";  // cancelable, on the stage
}  // namespace events

}  // namespace platform
