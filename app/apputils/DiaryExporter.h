#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/apputils/Liveness.h"
#include "platform/media/SaveDialog.h"

namespace kelmora {

class UIButton;

// The calendar's "Export calendar" button (`exportCalendar`) and what it does: the device's
// save dialog asks where the diary goes, suggesting kSuggestedName, and the opener's `write`
// (Model::exportDiary) writes it there. The user hears the outcome in one notice, through
// the opener's `tell`:
//
//   the dialog answers        then
//   a file                    the diary is written; "Calendar exported to NAME." (NAME the
//                             file's name), or `write`'s own notice of why not
//   cancelled                 nothing is written, nothing said
//   failed                    "Not exported: " and the platform's text
//
// Without a save dialog on the device the button shows as unavailable (30 %, no touches).
// One request at a time: a tap while the dialog is up does nothing. A request still open
// when the exporter goes is cancelled, and its answer never arrives.
class DiaryExporter {
 public:
  static constexpr const char* kCaption = "Export calendar";
  static constexpr const char* kDialogTitle = "Export Calendar";
  static constexpr const char* kSuggestedName = "kelmora-diary.ics";
  static constexpr const char* kExported = "Calendar exported to ";
  static constexpr const char* kNotExported = "Not exported: ";

  // Writes the diary at the file; false when it could not, the user told why.
  using Write = std::function<bool(const std::filesystem::path&)>;
  using Tell = std::function<void(const std::string&)>;

  DiaryExporter(std::shared_ptr<platform::SaveDialog> dialog, Write write, Tell tell);
  ~DiaryExporter();
  DiaryExporter(const DiaryExporter&) = delete;
  DiaryExporter& operator=(const DiaryExporter&) = delete;

  const std::shared_ptr<UIButton>& button() const { return _button; }
  // What a tap on the button does.
  void start();
  // Whether the save dialog is up for the diary.
  bool waiting() const;
  // What the dialog is asked for: the suggested name and the iCalendar filter.
  static platform::SaveRequest request();

 private:
  void chosen(const platform::SaveDialog::Result& result);

  std::shared_ptr<platform::SaveDialog> _dialog;
  Write _write;
  Tell _tell;
  std::shared_ptr<UIButton> _button;
  platform::SaveDialog::RequestId _request = 0;
  Liveness _alive;
};

}  // namespace kelmora
