#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/social/SlicedJpegJobs.h"
#include "platform/social/SocialService.h"
#include "platform/time/FrameClock.h"

namespace platform {

// The desktop's mail composer, reached through `xdg-email`: started with an argument list
// (never a shell), it opens the user's mail program with the message filled in. A picture is
// first encoded as a JPEG (in the clock's slices), written to the attachment folder off the
// UI thread, and attached by
// its path.
class DesktopMail {
 public:
  // `program` is looked up on PATH when a message is composed; the attachment folder is made
  // when first needed.
  DesktopMail(FrameClock& clock, std::filesystem::path attachmentDir,
              std::string program = "xdg-email");

  // Whether the composer program is on PATH.
  bool available() const;
  // Opens the composer with `message`; a refused recipient logs "Wrong email format!", any
  // other failure one line of its own.
  void compose(const EmailMessage& message);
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

  // The file a message's picture is written to.
  std::filesystem::path attachmentPath() const { return _attachmentDir / "outfit.jpg"; }

 private:
  void launch(const EmailMessage& message, const std::optional<std::filesystem::path>& attachment);

  std::filesystem::path _attachmentDir;
  std::string _program;
  SlicedJpegJobs _jpegs;
  int _writes = 0;
  int _children = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
