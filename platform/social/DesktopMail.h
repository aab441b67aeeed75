#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/social/SlicedJpegJobs.h"
#include "platform/social/SocialService.h"
#include "platform/time/FrameClock.h"

namespace platform {

// The desktop's mail composer, reached through `xdg-email`: started with an argument list
// (never a shell), it opens the user's mail program with the message filled in. A picture is
// first encoded as a JPEG (in the clock's slices), written off the UI thread to a new file of
// its own in the attachment folder (0600, "outfit-" + six random characters + ".jpg"), and
// attached by its path; the composer starts only once that file is whole.
//
// Attachments are the mail program's to read after the composer has started, so they stay
// while the app runs: those older than a day are removed when a DesktopMail is made, and
// those whose composer has ended when it goes.
class DesktopMail {
 public:
  // `program` is looked up on PATH when a message is composed; the attachment folder is made
  // (0700) when first needed.
  DesktopMail(FrameClock& clock, std::filesystem::path attachmentDir,
              std::string program = "xdg-email");
  ~DesktopMail();
  DesktopMail(const DesktopMail&) = delete;
  DesktopMail& operator=(const DesktopMail&) = delete;

  // Whether the composer program is on PATH.
  bool available() const;
  // Opens the composer with `message`; a refused recipient logs "Wrong email format!", any
  // other failure one line of its own. `done` (may be empty) hears in a later tick whether
  // the composer was started, or why not (the picture could not be encoded or written, the
  // program could not be started).
  void compose(const EmailMessage& message, SocialService::ShareDone done = nullptr);
  // Whether a picture is being encoded or written (on a worker thread; the GLib loop hears
  // of its end), or a composer program has not ended yet.
  bool busy() const { return _jpegs.running() > 0 || _writes > 0 || _children > 0; }

  // Whether `recipient` can be handed to the composer: not empty, not read as an option
  // (a leading '-'), no control characters, and nothing that would add header fields of its
  // own to the mail address ('?', '&').
  static bool acceptableRecipient(const std::string& recipient);
  // The composer's argument list for `message`, the picture (if any) at `attachment`.
  static std::vector<std::string> arguments(const std::string& program, const EmailMessage& message,
                                            const std::optional<std::filesystem::path>& attachment);

  // Whether `name` is the name of an attachment this class writes (or wrote, "outfit.jpg").
  static bool isAttachmentName(const std::string& name);
  // The attachments written by this object that are still on the disk.
  std::vector<std::filesystem::path> attachments() const;

 private:
  void launch(const EmailMessage& message, const std::optional<std::filesystem::path>& attachment,
              SocialService::ShareDone done);
  // Answers `done` with `outcome` in a later tick.
  void answer(SocialService::ShareDone done, ShareOutcome outcome);
  // Removes the attachments older than `maxAgeSeconds` from the folder.
  void sweep(double maxAgeSeconds);

  FrameClock& _clock;
  std::filesystem::path _attachmentDir;
  // Each attachment written, with how many composers started for it still run.
  std::map<std::filesystem::path, int> _attachments;
  std::string _program;
  SlicedJpegJobs _jpegs;
  int _writes = 0;
  int _children = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
