#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MediaSource.h"

namespace platform {

// A native dialog that lets the user pick one picture file (PNG or JPEG).
class NativeFileChooser {
 public:
  struct Result {
    enum class Kind { Picked, Cancelled, Failed };
    Kind kind = Kind::Cancelled;
    std::filesystem::path file;  // Picked: a local file (the first, when several were)
    std::string error;           // Failed: the platform's text
    std::vector<std::filesystem::path> more = {};  // Picked: the files after the first
  };
  using Done = std::function<void(Result)>;

  virtual ~NativeFileChooser() = default;
  // Whether the dialog can be shown on this machine; may ask the desktop once, then cheap.
  virtual bool available() = 0;
  // Shows the dialog; `done` runs once, on the UI thread, when the user is through with it
  // (or it failed), unless close() comes first.
  virtual void show(Done done) = 0;
  // Whether the next show() lets the user pick several files at once (false until told).
  virtual void setSeveral(bool several) { _several = several; }
  bool several() const { return _several; }
  // Closes a dialog that is showing; its `done` never runs.
  virtual void close() = 0;
  virtual bool showing() const = 0;

 private:
  bool _several = false;
};

// The photo library of the desktop: a native file chooser for pictures, and the files the
// user drops onto the window while a request waits for a picture.
//
//   event                                         result
//   request opens                                 the chooser shows
//   the user picks a file in the chooser          select, a synchronous handle of the file
//   the user picks several (a request for         select, one synchronous handle of them all
//     several, Listener::several)
//   the user closes the chooser                   cancel
//   the chooser fails                             error with its text
//   a PNG or JPEG file is dropped on the window   the chooser closes; select, as a pick
//     while a request is open
//   anything else is dropped while a request is   ignored (the chooser stays), one log
//     open                                          line "Dropped file not used: ..."
//   anything is dropped while no request is open  ignored
//   the app cancels the request                   the chooser closes
//
// Supported exactly when the chooser is available. A null chooser is never available.
class DesktopPhotoLibrary : public MediaSource {
 public:
  DesktopPhotoLibrary(FrameClock& clock, std::unique_ptr<NativeFileChooser> chooser);
  ~DesktopPhotoLibrary() override;

  bool isSupported() const override;

  // A file dropped on the window (the desktop back end's onFileDropped). Answers whether it
  // was taken as the open request's pick.
  bool takeDroppedFile(const std::filesystem::path& file);

 protected:
  void launch() override;
  void dismiss() override;

 private:
  void chosen(NativeFileChooser::Result result);

  std::unique_ptr<NativeFileChooser> _chooser;
  // Expires with the library, so that a chooser that outlives it cannot call back into it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Whether the file's first bytes are those of a PNG or a JPEG (the two formats the app
// decodes). False for a file that cannot be read, and for a folder.
bool looksLikePicture(const std::filesystem::path& file);

}  // namespace platform
