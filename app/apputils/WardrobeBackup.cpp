/*
 * Runs one wardrobe backup from the tap to the closing notice. Control passes from start() to the
 * save dialog, then to chosen(), which asks for the writing job and puts it on a background task,
 * and lastly to finished(). The dialog's request number and the task are the shared state: start()
 * looks at both and turns away a second backup while either is busy. Progress and outcome come
 * back through callbacks that hold `this`, so the destructor ends the dialog's request and the
 * task first.
 */
#include "app/apputils/WardrobeBackup.h"

#include <algorithm>
#include <utility>

#include "app/objects/ProgressOverlay.h"

namespace kelmora {

WardrobeBackup::WardrobeBackup(std::shared_ptr<platform::SaveDialog> dialog,
                               platform::FrameClock& clock,
                               std::shared_ptr<ProgressOverlay> overlay, Prepare prepare, Tell tell,
                               Today today)
    : _dialog(std::move(dialog)),
      _clock(clock),
      _overlay(std::move(overlay)),
      _prepare(std::move(prepare)),
      _tell(std::move(tell)),
      _today(std::move(today)) {}

WardrobeBackup::~WardrobeBackup() {
  // The dialog is shared and may outlive this object, so its open request is withdrawn here.
  if (_dialog) _dialog->cancel(_request);
  // The task's destructor cancels the writing and waits for it; its answer is dropped.
  _task.reset();
}

platform::SaveRequest WardrobeBackup::request(const std::string& date) {
  platform::SaveRequest r;
  r.title = kDialogTitle;
  r.suggestedName = "kelmora-backup-" + date + ".zip";
  r.filter = {"ZIP archive", {"application/zip"}, {"*.zip", "*.ZIP"}};
  return r;
}

void WardrobeBackup::start() {
  if (!_dialog || waiting() || writing()) return;
  const Liveness::Token alive = _alive.token();
  // Without a `_today` function the date is empty and the suggested name becomes
  // "kelmora-backup-.zip".
  _request = _dialog->open(request(_today ? _today() : std::string()),
                           [this, alive](const platform::SaveDialog::Result& result) {
                             // The token is tested before `this` is touched, as the answer may
                             // come late.
                             if (alive) chosen(result);
                           });
}

void WardrobeBackup::cancel() {
  // This only asks the task to stop; the overlay stays up until finished() hides it.
  if (_task) _task->cancel();
}

void WardrobeBackup::chosen(const platform::SaveDialog::Result& result) {
  _request = 0;
  switch (result.kind) {
    case platform::SaveDialog::Result::Kind::Chosen:
      break;
    case platform::SaveDialog::Result::Kind::Cancelled:
      return;
    case platform::SaveDialog::Result::Kind::Failed:
      // The full stop is added here, so the platform's text is expected without one.
      if (_tell) _tell(kNotBackedUp + result.error + ".");
      return;
  }
  // The reader tells the user why when the wardrobe cannot be read.
  Job job = _prepare ? _prepare(result.file) : Job();
  if (!job) return;
  if (_overlay) {
    _overlay->captionField()->setText(kCaption);
    _overlay->showPercent(0);
  }
  // Copied out because the notice needs the name long after this callback's `result` has gone.
  const std::string name = result.file.filename().string();
  // The previous task has ended (writing() was false); it goes before the next one starts.
  _task.reset();
  _task = std::make_unique<platform::BackgroundTask>(
      _clock,
      [this, job = std::move(job), name](platform::BackgroundTask::Control& control) {
        const backup::WriteOutcome outcome =
            job([&control](std::uint64_t done, std::uint64_t total) {
              return control.report(done, total);
            });
        // Runs on the UI thread; the task (and so this) is still there when it does.
        return std::function<void()>([this, outcome, name] { finished(outcome, name); });
      },
      [this](std::uint64_t done, std::uint64_t total) {
        if (!_overlay || total == 0) return;
        // Multiplying before dividing keeps the fraction: 1 of 3 bytes gives 100 / 3 = 33, where 1
        // / 3 first would give 0. The cap holds the figure at 100.
        _overlay->showPercent(static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total));
      });
}

void WardrobeBackup::finished(const backup::WriteOutcome& outcome, const std::string& name) {
  if (_overlay) _overlay->hide();
  if (!_tell) return;
  switch (outcome.kind) {
    case backup::WriteOutcome::Kind::Written:
      _tell(kBackedUp + name + ".");
      break;
    case backup::WriteOutcome::Kind::Cancelled:
      _tell(kCancelled);
      break;
    case backup::WriteOutcome::Kind::Failed:
      _tell(outcome.message.empty() ? std::string(backup::kBackupNotWritten) : outcome.message);
      break;
  }
}

}  // namespace kelmora
