#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/apputils/Liveness.h"
#include "app/model/BackupWriter.h"
#include "platform/io/BackgroundTask.h"
#include "platform/media/SaveDialog.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

class ProgressOverlay;

// What the settings screen's "Back up wardrobe" does: the device's save dialog asks where the
// archive goes, suggesting "kelmora-backup-YYYY-MM-DD.zip" (today's date), the opener's
// `prepare` reads the wardrobe on the UI thread and hands back the writing, which runs on a
// BackgroundTask while the overlay shows the percentage of the picture bytes written and
// its Cancel. The user hears the outcome in one notice, through `tell`:
//
//   the dialog answers   then
//   a file               the archive is written; "Wardrobe backed up to NAME." (NAME the
//                        file's name), the writer's own line of why not, or, after Cancel,
//                        "Backup cancelled." with no file left
//   cancelled            nothing is written, nothing said
//   failed               "Not backed up: " and the platform's text
//
// One backup at a time: a start while the dialog is up or an archive is being written does
// nothing. Going away cancels both; no answer of theirs arrives afterwards.
class WardrobeBackup {
 public:
  static constexpr const char* kDialogTitle = "Back Up Wardrobe";
  static constexpr const char* kCaption = "Backing up wardrobe";
  static constexpr const char* kBackedUp = "Wardrobe backed up to ";
  static constexpr const char* kCancelled = "Backup cancelled.";
  static constexpr const char* kNotBackedUp = "Not backed up: ";

  // The writing of the archive at the file, to run on any thread; empty when the wardrobe
  // could not be read (the user told why).
  using Job = std::function<backup::WriteOutcome(const backup::Progress&)>;
  using Prepare = std::function<Job(const std::filesystem::path&)>;
  using Tell = std::function<void(const std::string&)>;
  // Today's local date, "YYYY-MM-DD", for the suggested name.
  using Today = std::function<std::string()>;

  WardrobeBackup(std::shared_ptr<platform::SaveDialog> dialog, platform::FrameClock& clock,
                 std::shared_ptr<ProgressOverlay> overlay, Prepare prepare, Tell tell, Today today);
  ~WardrobeBackup();
  WardrobeBackup(const WardrobeBackup&) = delete;
  WardrobeBackup& operator=(const WardrobeBackup&) = delete;

  // Whether the device can show a save dialog.
  bool available() const { return _dialog && _dialog->isSupported(); }
  // What a tap on "Back up wardrobe" does.
  void start();
  // What a tap on the overlay's Cancel does: the archive stops and its file goes.
  void cancel();
  // Whether the save dialog is up for the backup.
  bool waiting() const { return _dialog && _dialog->isOpen(_request); }
  // Whether an archive is being written.
  bool writing() const { return _task && _task->running(); }
  // What the dialog is asked for: the suggested name of the date and the ZIP filter.
  static platform::SaveRequest request(const std::string& date);

 private:
  void chosen(const platform::SaveDialog::Result& result);
  void finished(const backup::WriteOutcome& outcome, const std::string& name);

  std::shared_ptr<platform::SaveDialog> _dialog;
  platform::FrameClock& _clock;
  std::shared_ptr<ProgressOverlay> _overlay;
  Prepare _prepare;
  Tell _tell;
  Today _today;
  platform::SaveDialog::RequestId _request = 0;
  std::unique_ptr<platform::BackgroundTask> _task;
  Liveness _alive;
};

}  // namespace kelmora
