#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/SaveDialog.h"

namespace platform {

// A native dialog that asks where one file is to be saved. Like the open choosers
// (DesktopFileChooser.h) it shows one dialog at a time, answers on the thread that serves
// the GLib default main context (see GlibLoopPump) and only ever hands out local files.
class NativeSaveChooser {
 public:
  using Result = SaveDialog::Result;
  using Done = std::function<void(Result)>;

  virtual ~NativeSaveChooser() = default;
  // Whether the dialog can be shown on this machine; may ask the desktop once, then cheap.
  virtual bool available() = 0;
  // Shows the dialog for `request`; `done` runs once, on the UI thread, when the user is
  // through with it (or it failed), unless close() comes first.
  virtual void show(const SaveRequest& request, Done done) = 0;
  // Closes a dialog that is showing; its `done` never runs.
  virtual void close() = 0;
  virtual bool showing() const = 0;
};

// The desktop portal's SaveFile (org.freedesktop.portal.FileChooser, over the session bus),
// with the suggested name, the starting folder and the filter. Available when the session
// bus is there and the portal answers for its file chooser; `parentWindow` names the app's
// window for the portal and may answer "". A failed call makes it unavailable from then on.
std::unique_ptr<NativeSaveChooser> makePortalSaveChooser(std::function<std::string()> parentWindow);

// GTK 3's native save chooser (GtkFileChooserNative in save mode), which asks before it
// lets the user choose a file that is there already. Available when GTK can open the display.
std::unique_ptr<NativeSaveChooser> makeGtkSaveChooser();

// The first chooser where it is available, else the second; a request the first fails at
// showing (and is no longer available after) is shown by the second instead.
std::unique_ptr<NativeSaveChooser> makeFallbackSaveChooser(
    std::unique_ptr<NativeSaveChooser> first, std::unique_ptr<NativeSaveChooser> second);

// The desktop's save chooser: the portal where it runs, else GTK's.
std::unique_ptr<NativeSaveChooser> makeDesktopSaveChooser(
    std::function<std::string()> parentWindow);

// The save dialog of the desktop, over a native chooser. Supported exactly when the chooser
// is available; a null chooser never is.
class DesktopSaveDialog : public SaveDialog {
 public:
  DesktopSaveDialog(FrameClock& clock, std::unique_ptr<NativeSaveChooser> chooser);
  ~DesktopSaveDialog() override;

  bool isSupported() const override;

 protected:
  void launch(const SaveRequest& request) override;
  void dismiss() override;

 private:
  std::unique_ptr<NativeSaveChooser> _chooser;
  // Expires with the dialog, so that a chooser that outlives it cannot call back into it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
