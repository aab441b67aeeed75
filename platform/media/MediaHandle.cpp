/*
 * Keeps the result of a picture fetch in one heap state that copies of a handle share, so an
 * outcome set through one copy is seen by the others. A pending state changes once, to complete or
 * failed. finish() and fail() store the outcome before settle() runs the queued callbacks, which
 * can therefore read it.
 */
#include "platform/media/MediaHandle.h"

#include <utility>
#include <vector>

namespace platform {

struct MediaHandle::State {
  bool synchronous = false;
  bool complete = false;
  bool failed = false;
  std::filesystem::path file;
  // The files after the first, for a pick of several.
  std::vector<std::filesystem::path> more;
  std::string error;
  std::vector<std::function<void()>> waiting;

  void settle() {
    // Moved out first: a callback may wait on the handle again or drop the last copy.
    std::vector<std::function<void()>> run = std::move(waiting);
    waiting.clear();
    for (auto& fn : run) fn();
  }
};

namespace {
// file() and error() return references, so an empty handle needs objects that outlive the call.
const std::filesystem::path kNoFile;
const std::string kNoError;
}  // namespace

MediaHandle MediaHandle::ready(std::filesystem::path file) {
  MediaHandle h;
  h._state = std::make_shared<State>();
  h._state->synchronous = true;
  h._state->complete = true;
  h._state->file = std::move(file);
  return h;
}

MediaHandle MediaHandle::readyAll(std::vector<std::filesystem::path> files) {
  if (files.empty()) return {};
  MediaHandle h = ready(std::move(files.front()));
  // The moved-from first element still occupies index 0: for {a, b, c}, file is a and more becomes
  // {b, c}.
  h._state->more.assign(std::make_move_iterator(files.begin() + 1),
                        std::make_move_iterator(files.end()));
  return h;
}

MediaHandle MediaHandle::pending() {
  MediaHandle h;
  h._state = std::make_shared<State>();
  return h;
}

bool MediaHandle::isSynchronous() const {
  return _state && _state->synchronous;
}
bool MediaHandle::complete() const {
  return _state && _state->complete;
}
bool MediaHandle::failed() const {
  return _state && _state->failed;
}
const std::filesystem::path& MediaHandle::file() const {
  return _state ? _state->file : kNoFile;
}
std::vector<std::filesystem::path> MediaHandle::files() const {
  // Without this check a pending handle would yield a list holding one empty path.
  if (!complete()) return {};
  std::vector<std::filesystem::path> all{_state->file};
  all.insert(all.end(), _state->more.begin(), _state->more.end());
  return all;
}
const std::string& MediaHandle::error() const {
  return _state ? _state->error : kNoError;
}

void MediaHandle::finish(std::filesystem::path file) {
  if (!_state || _state->complete || _state->failed) return;
  _state->complete = true;
  _state->file = std::move(file);
  // A callback may destroy this very handle; the local copy keeps the state alive until settle()
  // returns.
  const std::shared_ptr<State> keep = _state;
  keep->settle();
}

void MediaHandle::fail(std::string error) {
  if (!_state || _state->complete || _state->failed) return;
  _state->failed = true;
  _state->error =
      error.empty() ? std::string("the picture's data could not be fetched") : std::move(error);
  const std::shared_ptr<State> keep = _state;
  keep->settle();
}

void MediaHandle::whenDone(std::function<void()> fn) const {
  if (!_state || !fn) return;
  // A callback added from inside settle() lands here too, so it runs before those still queued.
  if (_state->complete || _state->failed) {
    fn();
    return;
  }
  _state->waiting.push_back(std::move(fn));
}

}  // namespace platform
