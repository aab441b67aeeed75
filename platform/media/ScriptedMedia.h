#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/MediaSource.h"

namespace platform {

// A camera and a photo library that answer what they are told, for headless runs: tests and
// the script step `pick`. Nothing is shown; an answer given while a request is open ends
// it (delivered on the next tick, as every answer is), and an answer given while none is
// open waits for the next request of either source, first given first used.
//
// Both sources are supported unless a test says otherwise (before the app asks: popups test
// the camera once when they are built).
class ScriptedMedia {
 public:
  // One answer to a request.
  struct Answer {
    enum class Kind { Select, Cancel, Error };
    Kind kind = Kind::Select;
    MediaHandle handle;  // Select
    std::string text;    // Error
  };

  // The clock must outlive the answers it delivers (see MediaSource).
  explicit ScriptedMedia(FrameClock& clock);
  ~ScriptedMedia();

  const std::shared_ptr<MediaSource>& camera() const { return _camera; }
  const std::shared_ptr<MediaSource>& library() const { return _library; }

  void setCameraSupported(bool supported);
  void setLibrarySupported(bool supported);

  // Answers the open request (of the source whose request was opened last, should both be
  // open) or queues the answer for the next one.
  void answer(Answer answer);
  // The file picked or shot, as a synchronous handle.
  void pick(const std::filesystem::path& file);
  // A handle the caller completes later (asynchronous) or already made.
  void pick(const MediaHandle& handle);
  // The user closes the camera or the browser.
  void cancel();
  // The platform fails with `text`.
  void fail(const std::string& text);

  // Answers waiting for a request.
  size_t queuedAnswers() const;

 private:
  class Source;
  struct Shared;

  std::shared_ptr<Shared> _shared;
  std::shared_ptr<MediaSource> _camera;
  std::shared_ptr<MediaSource> _library;
};

}  // namespace platform
