#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/IntentJournal.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

class SaveOutcome;

// One save of a piece, an outfit or a profile photo, whole or not at all: the files first,
// then the row that names them.
//
//   start       the outcome hears 0 %, the picture write span begins, the job's journal
//               record is written (a failure to write it fails the save before any file),
//               the first picture's encoding starts
//   each file   encoded in frame slices by the encoder (PNG in 50 ms slices, JPEG in 4 ms),
//               then written whole by PictureStore::write; the first file's encoding is the
//               progress the outcome hears, in whole percentages rounded down, and the files
//               after it (a piece's thumbnail) are encoded with the progress as it stands
//   the row     killPoint("before-commit"), the commit, killPoint("after-commit")
//   the end     the journal record is removed (unless keepRecord()), Model's own part of the
//               ending, the outcome's saveDone() or saveFailed(text), then the span ends (a
//               desktop quit asked for meanwhile happens then)
//
// On a failure (an encoding, a write, the commit) the files written so far are removed, then
// the record, the job's failing() runs with the line to tell, the outcome hears it and the
// span ends. A process killed in between leaves the record: the next start undoes the save
// when no row names its files, and keeps them when one does (StartupRecovery). A job
// without a commit (a Facebook user's photo, which has no row) ends once its files are whole.
// One save at a time.
class PictureSave {
 public:
  // The lines of a file that could not be written.
  static constexpr const char* kDiskFull = "Not saved: the disk is full.";
  static constexpr const char* kFolderReadOnly = "Not saved: the folder cannot be written.";
  static constexpr const char* kNotWritten = "Not saved: the picture could not be written.";
  // The line for a file write that failed with `error` (an errno; 0 for an encoding that
  // failed).
  static const char* writeFailureText(int error);

  struct File {
    platform::PixelBufferPtr pixels;
    std::filesystem::path path;
    // The file's format when it is not the save's own (an outfit's edited layers are PNG);
    // such files are encoded in the slices of the save's own format.
    std::optional<platform::ImageFormat> format = {};
  };

  struct Job {
    // Written in this order.
    std::vector<File> files;
    // Commits the row once every file is whole: "" when it did, else the line to tell.
    // None: there is no row.
    std::function<std::string()> commit;
    // Runs after a failure's files are removed, before the outcome hears of it.
    std::function<void(const std::string& text)> failing;
    // Runs after the outcome heard the end (true: saved), before the span ends.
    std::function<void(bool saved)> ended;
    // The journal the save's record goes to, and the record; no journal: none is written.
    const IntentJournal* journal = nullptr;
    IntentJournal::Entry intent;
  };

  // `beginWrite` and `endWrite` open and close the picture write span around each save.
  PictureSave(platform::FrameClock& clock, platform::ImageFormat format,
              std::function<void()> beginWrite, std::function<void()> endWrite);
  ~PictureSave();
  PictureSave(const PictureSave&) = delete;
  PictureSave& operator=(const PictureSave&) = delete;

  // Starts the job, its outcome to be told. Returns whether the save is under way: false when
  // one is running (nothing happens) or when the first encoding could not start (the save
  // has failed already). Every file's pixels must be there.
  bool start(Job job, SaveOutcome& outcome);
  // From start() until the outcome has heard the end.
  bool running() const { return _outcome != nullptr; }
  // The pictures held for encodings not yet started (a piece's thumbnail while its picture
  // is encoded); the encoder keeps its own copy of the one it encodes.
  std::size_t picturesHeld() const;
  // Called from a job's commit that could not write its row yet keeps the files: the record
  // stays for the next start, which keeps the files when a row names them by then and
  // removes them otherwise.
  void keepRecord() { _keepRecord = true; }

 private:
  bool encodeNext();
  void listen(platform::AsyncImageEncoder& encoder);
  platform::AsyncImageEncoder& encoderFor(const File& file);
  void onEncoded();
  void fail(const std::string& text);
  void end(bool saved, const std::string& text);

  platform::FrameClock& _clock;
  platform::ImageFormat _format;
  std::unique_ptr<platform::AsyncImageEncoder> _encoder;
  // The encoder of the files of the other format, made when the first one comes.
  std::unique_ptr<platform::AsyncImageEncoder> _otherEncoder;
  // The encoder of the file being encoded.
  platform::AsyncImageEncoder* _active = nullptr;
  std::function<void()> _beginWrite;
  std::function<void()> _endWrite;
  Job _job;
  SaveOutcome* _outcome = nullptr;
  // The file being encoded.
  std::size_t _next = 0;
  bool _keepRecord = false;
};

}  // namespace kelmora
