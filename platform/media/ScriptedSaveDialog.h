#pragma once

#include <deque>
#include <filesystem>
#include <string>

#include "platform/media/SaveDialog.h"

namespace platform {

// A save dialog that answers what it is told, for headless runs: tests and the script steps
// `save FILE` and `save cancel`. Nothing is shown; an answer given while a request is open
// ends it (delivered on the next tick, as every answer is), and an answer given while none
// is open waits for the next request, first given first used.
//
// Supported unless a test says otherwise.
class ScriptedSaveDialog : public SaveDialog {
 public:
  explicit ScriptedSaveDialog(FrameClock& clock);

  bool isSupported() const override { return _supported; }
  void setSupported(bool supported) { _supported = supported; }

  // The user chooses `file`.
  void choose(const std::filesystem::path& file);
  // The user closes the dialog.
  void cancelDialog();
  // The platform fails with `text`.
  void fail(const std::string& text);

  size_t queuedAnswers() const { return _queued.size(); }

 protected:
  void launch(const SaveRequest& request) override;
  void dismiss() override {}

 private:
  void answer(Result result);

  std::deque<Result> _queued;
  bool _supported = true;
};

}  // namespace platform
