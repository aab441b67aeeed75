/*
 * Carries the diary export from tap to notice. The constructor wires the button to start(), which
 * opens the save dialog and keeps its request id. The answer reaches chosen(), which runs the
 * writer and reports through `_tell`. waiting() and the destructor use the kept id to name the
 * request.
 */
#include "app/apputils/DiaryExporter.h"

#include <utility>

#include "app/apputils/WornButton.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"

namespace kelmora {

namespace {
// A tray with an arrow out of it.
constexpr char32_t kExportGlyph = 0xE2C4;
constexpr double kUnavailableAlpha = 0.3;
// The caption is longer than the other footer buttons' words.
constexpr int kButtonWidth = 190;
}  // namespace

DiaryExporter::DiaryExporter(std::shared_ptr<platform::SaveDialog> dialog, Write write, Tell tell)
    : _dialog(std::move(dialog)), _write(std::move(write)), _tell(std::move(tell)) {
  _button = makeFooterButton("exportCalendar", kExportGlyph, kCaption, kButtonWidth);
  const bool supported = _dialog && _dialog->isSupported();
  _button->setAlpha(supported ? 1 : kUnavailableAlpha);
  _button->setTakesTouches(supported);
  _button->addEventListener(TapEvent::TAP, [this](platform::Event&) { start(); });
}

DiaryExporter::~DiaryExporter() {
  if (_dialog) _dialog->cancel(_request);
}

platform::SaveRequest DiaryExporter::request() {
  platform::SaveRequest r;
  r.title = kDialogTitle;
  r.suggestedName = kSuggestedName;
  // Both spellings of the extension are listed for pickers that match patterns case-sensitively.
  r.filter = {"iCalendar", {"text/calendar"}, {"*.ics", "*.ICS"}};
  return r;
}

bool DiaryExporter::waiting() const {
  return _dialog && _dialog->isOpen(_request);
}

void DiaryExporter::start() {
  if (!_dialog || waiting()) return;
  // The dialog is shared and can outlive the exporter, so the callback tests this token before it
  // touches `this`.
  const Liveness::Token alive = _alive.token();
  _request = _dialog->open(request(), [this, alive](const platform::SaveDialog::Result& result) {
    if (alive) chosen(result);
  });
}

void DiaryExporter::chosen(const platform::SaveDialog::Result& result) {
  // The answered request is forgotten first, so waiting() no longer asks about its id while the
  // writer or the notice runs.
  _request = 0;
  switch (result.kind) {
    case platform::SaveDialog::Result::Kind::Chosen:
      // The writer tells the user why when it cannot.
      if (_write && _write(result.file) && _tell)
        _tell(kExported + result.file.filename().string() + ".");
      break;
    case platform::SaveDialog::Result::Kind::Cancelled:
      break;
    case platform::SaveDialog::Result::Kind::Failed:
      if (_tell) _tell(kNotExported + result.error + ".");
      break;
  }
}

}  // namespace kelmora
