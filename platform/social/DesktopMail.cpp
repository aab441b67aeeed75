/*
 * Turns an e-mail message into one run of an external composer program. compose() refuses bad
 * recipients, launches at once when there is no picture, and otherwise chains three asynchronous
 * steps: encoding, a background file write, then launch(). The callbacks it hands out hold a weak
 * copy of _alive and return before touching the object once that has expired. The write and child
 * counters go up before a step starts and down when it ends, which is what busy() reads.
 */
#include "platform/social/DesktopMail.h"

#include <glib.h>

#include <utility>

#include "platform/Log.h"
#include "platform/social/BackgroundWrite.h"
#include "platform/social/BrowserOpener.h"

namespace platform {

DesktopMail::DesktopMail(FrameClock& clock, std::filesystem::path attachmentDir,
                         std::string program)
    : _attachmentDir(std::move(attachmentDir)), _program(std::move(program)), _jpegs(clock) {}

bool DesktopMail::available() const {
  return BrowserOpener::programAvailable(_program)();
}

bool DesktopMail::acceptableRecipient(const std::string& recipient) {
  if (recipient.empty() || recipient.front() == '-') return false;
  for (const char c : recipient) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test; the
    // cast lets UTF-8 text pass.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '?' || c == '&') return false;
  }
  return true;
}

std::vector<std::string> DesktopMail::arguments(
    const std::string& program, const EmailMessage& message,
    const std::optional<std::filesystem::path>& attachment) {
  std::vector<std::string> argv{program, "--utf8"};
  if (!message.subject.empty()) argv.insert(argv.end(), {"--subject", message.subject});
  if (!message.body.empty()) argv.insert(argv.end(), {"--body", message.body});
  if (attachment) argv.insert(argv.end(), {"--attach", attachment->string()});
  // The recipient goes last, after the options. A message with only the subject "Hi" gives:
  // program, --utf8, --subject, Hi, recipient.
  argv.push_back(message.recipient);
  return argv;
}

void DesktopMail::compose(const EmailMessage& message) {
  if (!acceptableRecipient(message.recipient)) {
    // Empty, read as an option, or holding a character that an address cannot have.
    log::line("Wrong email format!");
    return;
  }
  if (!message.picture) {
    launch(message, std::nullopt);
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  EmailMessage m = message;
  // The callbacks need only the text, so their copy lets go of the picture; the encoder gets it
  // from the original message.
  m.picture = nullptr;
  _jpegs.start(message.picture, [this, alive, m](std::vector<uint8_t> jpeg) {
    if (alive.expired()) return;
    if (jpeg.empty()) {
      log::line("The picture for the e-mail could not be encoded.");
      return;
    }
    const std::filesystem::path file = attachmentPath();
    ++_writes;
    writeFileInBackground(file, std::move(jpeg), [this, alive, m, file](bool written) {
      if (alive.expired()) return;
      --_writes;
      if (!written) {
        log::line("The picture for the e-mail could not be written.");
        return;
      }
      launch(m, file);
    });
  });
}

void DesktopMail::launch(const EmailMessage& message,
                         const std::optional<std::filesystem::path>& attachment) {
  std::weak_ptr<bool> alive = _alive;
  ++_children;
  const bool started = spawnProgram(
      arguments(_program, message, attachment), "The mail composer", [this, alive](int status) {
        if (alive.expired()) return;
        --_children;
        GError* error = nullptr;
        // A non-zero exit status and death by a signal both count as errors here, and `error` is
        // then set.
        if (!g_spawn_check_wait_status(status, &error)) {
          log::line(std::string("The mail composer ended with an error: ") + error->message);
          g_clear_error(&error);
        }
      });
  if (!started) --_children;
}

}  // namespace platform
