/*
 * Composes mails by starting an external program, with an optional picture as an attached file.
 * compose() checks the recipient, has the picture encoded, writes it in the background, and then
 * calls launch(); without a picture it launches directly. Every outcome goes through answer(). The
 * steps finish in later callbacks, which hold a weak pointer to _alive and give up once the object
 * is gone. _attachments counts the running composers for each file, which decides what the
 * destructor may delete.
 */
#include "platform/social/DesktopMail.h"

#include <glib.h>

#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "platform/social/BackgroundWrite.h"
#include "platform/social/BrowserOpener.h"

namespace platform {

namespace {

// isAttachmentName() builds on these two names, so after a change sweep() would no longer
// recognise files left under the old ones.
constexpr const char* kStem = "outfit";
constexpr const char* kExtension = ".jpg";
constexpr double kDaySeconds = 24 * 60 * 60;

}  // namespace

DesktopMail::DesktopMail(FrameClock& clock, std::filesystem::path attachmentDir,
                         std::string program)
    : _clock(clock),
      _attachmentDir(std::move(attachmentDir)),
      _program(std::move(program)),
      _jpegs(clock) {
  sweep(kDaySeconds);
}

DesktopMail::~DesktopMail() {
  *_alive = false;
  // What no composer still reads goes; an attachment whose composer still runs stays for
  // the mail program, until a later start finds it a day old.
  for (const auto& [file, composers] : _attachments) {
    if (composers > 0) continue;
    std::error_code ec;
    // The error-code form does not throw for a file system error, which matters in a destructor; a
    // file already gone is no error.
    std::filesystem::remove(file, ec);
  }
}

bool DesktopMail::isAttachmentName(const std::string& name) {
  const std::string prefix = std::string(kStem) + "-";
  if (name == std::string(kStem) + kExtension) return true;
  // "outfit-" + six characters + ".jpg" makes 7 + 6 + 4 = 17. The six characters themselves are
  // not checked.
  return name.size() == prefix.size() + 6 + std::string_view(kExtension).size() &&
         name.starts_with(prefix) && name.ends_with(kExtension);
}

std::vector<std::filesystem::path> DesktopMail::attachments() const {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& entry : _attachments)
    if (std::filesystem::exists(entry.first, ec)) out.push_back(entry.first);
  return out;
}

void DesktopMail::sweep(double maxAgeSeconds) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  // A folder that is missing or cannot be read sets `ec` and ends the loop; trouble with a single
  // file only skips that file.
  for (std::filesystem::directory_iterator it(_attachmentDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path file = it->path();
    if (!isAttachmentName(file.filename().string())) continue;
    std::error_code statError;
    if (!it->is_regular_file(statError)) continue;
    const auto written = std::filesystem::last_write_time(file, statError);
    if (statError) continue;
    // With a limit of 86400 seconds, a file 23 hours old (82800) stays. One dated in the future
    // has a negative age and stays too.
    if (std::chrono::duration<double>(now - written).count() < maxAgeSeconds) continue;
    std::filesystem::remove(file, statError);
  }
}

void DesktopMail::answer(SocialService::ShareDone done, ShareOutcome outcome) {
  if (!done) return;
  std::weak_ptr<bool> alive = _alive;
  // The delay keeps `done` from running inside compose(), even for a recipient refused at once. An
  // answer still waiting when the object goes is dropped.
  _clock.delayedCall(0, [alive, done = std::move(done), outcome = std::move(outcome)] {
    if (!alive.expired()) done(outcome);
  });
}

bool DesktopMail::available() const {
  return BrowserOpener::programAvailable(_program)();
}

bool DesktopMail::acceptableRecipient(const std::string& recipient) {
  if (recipient.empty() || recipient.front() == '-') return false;
  for (const char c : recipient) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character; unsigned, it is accepted.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '?' || c == '&') return false;
  }
  return true;
}

// The recipient goes last and is not checked here, so it must have passed acceptableRecipient().
// An empty subject or body is left out together with its option.
std::vector<std::string> DesktopMail::arguments(
    const std::string& program, const EmailMessage& message,
    const std::optional<std::filesystem::path>& attachment) {
  std::vector<std::string> argv{program, "--utf8"};
  if (!message.subject.empty()) argv.insert(argv.end(), {"--subject", message.subject});
  if (!message.body.empty()) argv.insert(argv.end(), {"--body", message.body});
  if (attachment) argv.insert(argv.end(), {"--attach", attachment->string()});
  argv.push_back(message.recipient);
  return argv;
}

void DesktopMail::compose(const EmailMessage& message, SocialService::ShareDone done) {
  if (!acceptableRecipient(message.recipient)) {
    // Empty, read as an option, or holding a character that an address cannot have.
    log::line("Wrong email format!");
    answer(std::move(done), {false, "Wrong email format!"});
    return;
  }
  if (!message.picture) {
    launch(message, std::nullopt, std::move(done));
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  EmailMessage m = message;
  // The copy travels through both callbacks for its text only; the picture itself is handed to the
  // encoder below.
  m.picture = nullptr;
  _jpegs.start(message.picture, [this, alive, m, done](std::vector<uint8_t> jpeg) mutable {
    if (alive.expired()) return;
    if (jpeg.empty()) {
      log::line("The picture for the e-mail could not be encoded.");
      answer(std::move(done), {false, "the picture for the e-mail could not be encoded"});
      return;
    }
    ++_writes;
    writeNewFileInBackground(
        _attachmentDir, kStem, kExtension, std::move(jpeg),
        [this, alive, m, done](std::filesystem::path file, std::string error) mutable {
          if (alive.expired()) {
            // Nobody will attach it any more.
            std::error_code ec;
            // The destructor could not remove this file, as it was not yet in _attachments.
            if (!file.empty()) std::filesystem::remove(file, ec);
            return;
          }
          --_writes;
          if (file.empty()) {
            log::line("The picture for the e-mail could not be written.");
            answer(std::move(done),
                   {false, "the picture for the e-mail could not be written: " + error});
            return;
          }
          // Entered with no composers before launch(), which raises the count to 1, or erases the
          // entry if the start fails.
          _attachments.emplace(file, 0);
          launch(m, file, std::move(done));
        });
  });
}

void DesktopMail::launch(const EmailMessage& message,
                         const std::optional<std::filesystem::path>& attachment,
                         SocialService::ShareDone done) {
  std::weak_ptr<bool> alive = _alive;
  // Both counts go up before the start and come down either in the exit callback or in the failure
  // branch below.
  ++_children;
  if (attachment) ++_attachments[*attachment];
  const bool started = spawnProgram(
      arguments(_program, message, attachment), "The mail composer",
      [this, alive, attachment](int status) {
        if (alive.expired()) return;
        --_children;
        // The file is kept even at zero, since the mail program may read it after the composer has
        // ended; the destructor removes it.
        if (attachment) --_attachments[*attachment];
        GError* error = nullptr;
        // Fails for a non-zero exit code or a signal. `done` has been given the start's success by
        // then, so this is only logged.
        if (!g_spawn_check_wait_status(status, &error)) {
          log::line(std::string("The mail composer ended with an error: ") + error->message);
          g_clear_error(&error);
        }
      });
  if (!started) {
    --_children;
    if (attachment) {
      // Nothing will read it.
      _attachments.erase(*attachment);
      std::error_code ec;
      std::filesystem::remove(*attachment, ec);
    }
    answer(std::move(done), {false, "the mail composer could not be started"});
    return;
  }
  // Success means that the composer was started, not that a mail was sent.
  answer(std::move(done), {true, ""});
}

}  // namespace platform
