#include "platform/media/MediaSource.h"

#include <utility>

namespace platform {

MediaSource::MediaSource(FrameClock& clock) : _clock(clock) {}

// Answers already handed to the clock carry their listener with them and run without the
// source, so nothing here needs the clock any more.
MediaSource::~MediaSource() = default;

MediaSource::RequestId MediaSource::open(Listener listener) {
  const bool wasOpen = requestOpen();
  // The back end may answer inside launch() (a service that is not there, a scripted answer
  // waiting): the id stays the caller's all the same.
  const RequestId id = ++_lastId;
  _openId = id;
  ++_requestCount;
  _listener = std::move(listener);
  if (!wasOpen) launch();
  return id;
}

void MediaSource::cancel(RequestId id) {
  if (!isOpen(id)) return;
  _openId = 0;
  _listener = {};
  dismiss();
}

void MediaSource::deliver(std::function<void(const Listener&)> answer) {
  if (!requestOpen()) return;
  _openId = 0;
  Listener listener = std::move(_listener);
  _listener = {};
  _clock.delayedCall(
      0, [listener = std::move(listener), answer = std::move(answer)] { answer(listener); });
}

void MediaSource::deliverSelect(const MediaHandle& handle) {
  deliver([handle](const Listener& l) {
    if (l.onSelect) l.onSelect(handle);
  });
}

void MediaSource::deliverCancel() {
  deliver([](const Listener& l) {
    if (l.onCancel) l.onCancel();
  });
}

void MediaSource::deliverError(const std::string& text) {
  deliver([text](const Listener& l) {
    if (l.onError) l.onError(text);
  });
}

void MediaSource::deliverUnavailable(const std::string& why) {
  deliver([why](const Listener& l) {
    if (l.onUnavailable)
      l.onUnavailable();
    else if (l.onError)
      l.onError(why);
  });
}

UnsupportedMediaSource::UnsupportedMediaSource(FrameClock& clock, std::string why)
    : MediaSource(clock), _why(std::move(why)) {}

void UnsupportedMediaSource::launch() {
  deliverError(_why);
}

}  // namespace platform
