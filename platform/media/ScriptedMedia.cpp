/*
 * Matches scripted answers with camera and library requests, whichever comes first. An answer goes
 * straight to an open request through give(); with none open it joins a queue, from which launch()
 * takes one entry per request. Both sources use the same queue and opening counter, so a queued
 * answer is not tied to either of them.
 */
#include "platform/media/ScriptedMedia.h"

#include <utility>

namespace platform {

// What the two sources and their owner share: the answers waiting for a request, and which
// source opened a request last. The sources reach it weakly, so that either may outlive it.
struct ScriptedMedia::Shared {
  std::deque<Answer> queued;
  uint64_t openings = 0;
};

class ScriptedMedia::Source : public MediaSource {
 public:
  Source(FrameClock& clock, std::weak_ptr<Shared> shared)
      : MediaSource(clock), _shared(std::move(shared)) {}

  bool isSupported() const override { return _supported; }
  void setSupported(bool supported) { _supported = supported; }
  // When this source last opened a request, in the order of openings of both.
  uint64_t openedAt() const { return _openedAt; }

  void give(const Answer& answer) {
    switch (answer.kind) {
      case Answer::Kind::Select:
        deliverSelect(answer.handle);
        break;
      case Answer::Kind::Cancel:
        deliverCancel();
        break;
      case Answer::Kind::Error:
        deliverError(answer.text);
        break;
    }
  }

 protected:
  void launch() override {
    const std::shared_ptr<Shared> shared = _shared.lock();
    // Counted even when the source is unsupported; a source that has outlived its owner keeps its
    // old number.
    if (shared) _openedAt = ++shared->openings;
    // Checked before the queue, so a refused request uses up no answer: it stays for the next
    // supported one.
    if (!_supported) {
      deliverError("this service is not available");
      return;
    }
    // The request stays open here, for a later answer() to find.
    if (!shared || shared->queued.empty()) return;
    const Answer next = std::move(shared->queued.front());
    shared->queued.pop_front();
    give(next);
  }
  void dismiss() override {}

 private:
  std::weak_ptr<Shared> _shared;
  bool _supported = true;
  uint64_t _openedAt = 0;
};

ScriptedMedia::ScriptedMedia(FrameClock& clock) : _shared(std::make_shared<Shared>()) {
  _camera = std::make_shared<Source>(clock, _shared);
  _library = std::make_shared<Source>(clock, _shared);
}

ScriptedMedia::~ScriptedMedia() = default;

void ScriptedMedia::setCameraSupported(bool supported) {
  static_cast<Source&>(*_camera).setSupported(supported);
}

void ScriptedMedia::setLibrarySupported(bool supported) {
  static_cast<Source&>(*_library).setSupported(supported);
}

void ScriptedMedia::answer(Answer answer) {
  // The casts hold because the constructor makes both members as Source.
  auto& camera = static_cast<Source&>(*_camera);
  auto& library = static_cast<Source&>(*_library);
  Source* target = nullptr;
  if (camera.requestOpen()) target = &camera;
  // With both open, the higher opening number wins: camera opened as 1 and library as 2 gives
  // library, while camera reopened as 3 keeps camera.
  if (library.requestOpen() && (!target || library.openedAt() > target->openedAt()))
    target = &library;
  if (target) {
    target->give(answer);
  } else {
    _shared->queued.push_back(std::move(answer));
  }
}

void ScriptedMedia::pick(const std::filesystem::path& file) {
  answer({Answer::Kind::Select, MediaHandle::ready(file), {}});
}

void ScriptedMedia::pick(const MediaHandle& handle) {
  answer({Answer::Kind::Select, handle, {}});
}

void ScriptedMedia::cancel() {
  answer({Answer::Kind::Cancel, {}, {}});
}

void ScriptedMedia::fail(const std::string& text) {
  answer({Answer::Kind::Error, {}, text});
}

size_t ScriptedMedia::queuedAnswers() const {
  return _shared->queued.size();
}

}  // namespace platform
