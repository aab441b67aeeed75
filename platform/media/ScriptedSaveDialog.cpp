/*
 * Scripted answers reach the base class's deliver() by two routes: straight from answer() while a
 * request is open, or through the queue when launch() runs.
 */
#include "platform/media/ScriptedSaveDialog.h"

#include <utility>

namespace platform {

ScriptedSaveDialog::ScriptedSaveDialog(FrameClock& clock) : SaveDialog(clock) {}

void ScriptedSaveDialog::launch(const SaveRequest&) {
  if (!_supported) {
    // Leaves the queue untouched, so waiting answers remain for a request opened while supported.
    deliver({Result::Kind::Failed, {}, "no save dialog is available"});
    return;
  }
  // With nothing queued the request stays open for a later answer().
  if (_queued.empty()) return;
  Result next = std::move(_queued.front());
  _queued.pop_front();
  deliver(std::move(next));
}

void ScriptedSaveDialog::answer(Result result) {
  if (requestOpen()) {
    deliver(std::move(result));
  } else {
    _queued.push_back(std::move(result));
  }
}

void ScriptedSaveDialog::choose(const std::filesystem::path& file) {
  answer({Result::Kind::Chosen, file, {}});
}

void ScriptedSaveDialog::cancelDialog() {
  answer({Result::Kind::Cancelled, {}, {}});
}

void ScriptedSaveDialog::fail(const std::string& text) {
  answer({Result::Kind::Failed, {}, text});
}

}  // namespace platform
