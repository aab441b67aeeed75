#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/MediaHandle.h"
#include "platform/time/FrameClock.h"

namespace platform {

// A device service that hands out pictures: the camera (a still image) or the photo library
// (an image file). Kept narrow so that each platform can put its own behind it.
//
// A request, once open, ends in exactly one of its listener's four answers, each delivered
// on the UI thread inside a later tick of the frame clock (never inside open()):
//
//   answer       when                                   the listener hears
//   select       the user took or picked a picture       onSelect(handle)
//   cancel       the user closed the camera or browser   onCancel()
//   error        the platform could not serve it         onError(the platform's text)
//   unavailable  the service turned out not to be there  onUnavailable(), or onError(why)
//                (access refused, no device after all);   without one; isSupported() is
//                                                         false from then on
//
// At most one request is open per source. open() while one is open gives the new listener
// the answer (the earlier listener hears nothing more) and leaves the back end's window
// showing. cancel(id) ends an open request without any answer, as when the app itself no
// longer wants the picture; the back end closes its window.
class MediaSource {
 public:
  using RequestId = uint64_t;
  struct Listener {
    std::function<void(const MediaHandle&)> onSelect;
    std::function<void()> onCancel;
    std::function<void(const std::string&)> onError;
    std::function<void()> onUnavailable = nullptr;
    // The request takes several pictures at once: a back end that can offers a choice of
    // many, and the handle names each (MediaHandle::files()). One picture still answers it.
    bool several = false;
  };

  // The clock delivers the answers. It must outlive every answer that is due, not the
  // source: a source may go after its clock.
  explicit MediaSource(FrameClock& clock);
  virtual ~MediaSource();
  MediaSource(const MediaSource&) = delete;
  MediaSource& operator=(const MediaSource&) = delete;

  // Whether the device offers this service. Cheap after its first call.
  virtual bool isSupported() const = 0;

  // Opens a request. On a source that is not supported the request answers onError.
  RequestId open(Listener listener);
  // Ends request `id` while it is open, without an answer; any other id does nothing.
  void cancel(RequestId id);
  bool isOpen(RequestId id) const { return id != 0 && id == _openId; }
  // Whether any request is open.
  bool requestOpen() const { return _openId != 0; }
  // How many requests have been opened so far.
  int requestCount() const { return _requestCount; }

 protected:
  // The back end's window: shown when a request opens while none is open, closed (without
  // an answer) when the app cancels the request.
  virtual void launch() = 0;
  virtual void dismiss() = 0;

  // The back end's answers to the open request; each ends it. Without an open request they
  // do nothing. UI thread only.
  void deliverSelect(const MediaHandle& handle);
  void deliverCancel();
  void deliverError(const std::string& text);
  void deliverUnavailable(const std::string& why);

  FrameClock& clock() const { return _clock; }
  // Whether the open request takes several pictures (Listener::several).
  bool wantsSeveral() const { return requestOpen() && _listener.several; }

 private:
  // Ends the open request and hands `answer` its listener on the next tick.
  void deliver(std::function<void(const Listener&)> answer);

  FrameClock& _clock;
  RequestId _openId = 0;
  RequestId _lastId = 0;
  int _requestCount = 0;
  Listener _listener;
};

// A service the device does not have: isSupported() is false, and a request answers
// onError with `why`.
class UnsupportedMediaSource : public MediaSource {
 public:
  UnsupportedMediaSource(FrameClock& clock, std::string why);
  bool isSupported() const override { return false; }

 protected:
  void launch() override;
  void dismiss() override {}

 private:
  std::string _why;
};

}  // namespace platform
