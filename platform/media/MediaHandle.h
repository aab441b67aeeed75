#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a camera shot or a library pick hands the app: the picture's file, either on hand at
// once (synchronous: the handle names its file when it is made) or arriving later
// (asynchronous: a phone may still be fetching the photo from its cloud, a desktop copying
// it from a remote folder). Copies share one state. UI thread only.
//
//   made with           complete()   file()                 whenDone() callbacks run
//   ready(file)         true         the file               at once, inside whenDone()
//   pending()           false        empty                  inside finish() or fail()
//   pending()+finish()  true         the file given         at once, inside whenDone()
//   pending()+fail()    false        empty, error() set     at once, inside whenDone()
class MediaHandle {
 public:
  // An empty handle: valid() is false and it never completes.
  MediaHandle() = default;

  // A handle whose data is complete: it names `file` from the start.
  static MediaHandle ready(std::filesystem::path file);
  // A complete handle of several files at once (a pick of many pictures); file() is the
  // first of them. An empty list makes an empty handle.
  static MediaHandle readyAll(std::vector<std::filesystem::path> files);
  // A handle whose data is still coming; the back end that made it ends it with finish() or
  // fail().
  static MediaHandle pending();

  bool valid() const { return _state != nullptr; }
  // Whether the data was complete when the handle was made.
  bool isSynchronous() const;
  // Whether the data is complete: the handle names its file.
  bool complete() const;
  // Whether the data will never come; error() says why.
  bool failed() const;
  // The picture's file; empty until complete().
  const std::filesystem::path& file() const;
  // Every file the handle names, in the order picked: file() alone for a handle of one, none
  // until complete().
  std::vector<std::filesystem::path> files() const;
  const std::string& error() const;

  // The back end's side of an asynchronous handle. The first of finish() and fail() counts;
  // later calls, and calls on a synchronous handle, do nothing.
  void finish(std::filesystem::path file);
  void fail(std::string error);

  // Runs `fn` once the data is complete or has failed: at once when that is already so,
  // otherwise inside the finish() or fail() call. Nothing runs for an empty handle.
  void whenDone(std::function<void()> fn) const;

  // Whether both name the same handle (copies of one another).
  bool operator==(const MediaHandle& other) const { return _state == other._state; }

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace platform
