/*
 * Checks how DesktopMail turns a message into an xdg-email command line, writes the picture to a
 * JPEG file, runs the composer and cleans up afterwards. The argument and recipient rules are
 * tested as plain static calls; the other tests put a script named xdg-email in a temporary
 * folder, set PATH to find it, and tick a shared FrameClock through pumpUntil until the work is
 * done. Several tests keep the service in an inner block, because its destructor decides which
 * attachments stay on disk.
 */
#include "platform/social/DesktopMail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "tests/platform/social/SocialTestSupport.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::FakeProgram;
using testing_support::pumpUntil;
using testing_support::ScopedPath;
using testing_support::TempDir;

namespace {

using Args = std::vector<std::string>;

// A folder that is missing or cannot be read gives an empty set, not a failure, so an empty result
// does not prove that the folder exists.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

// Gives the permission bits without the file type, and does not follow a symbolic link. A failed
// lstat gives 0, which matches neither 0600 nor 0700, so a missing file fails the checks that use
// this.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Compares whole argument vectors, so order counts as much as content. An empty body drops both
// --body and its value. The attachment path is passed separately from the message, whose own
// picture is null in these cases.
TEST(DesktopMailArguments, EachFieldIsOneArgumentAndTheRecipientComesLast) {
  struct Case {
    const char* what;
    EmailMessage message;
    std::optional<std::filesystem::path> attachment;
    Args expected;
  };
  const std::vector<Case> cases = {
      {"a share",
       {"My outfit", "ann@example.org", "Look at this", false, nullptr},
       std::filesystem::path("/cache/outfit.jpg"),
       {"xdg-email", "--utf8", "--subject", "My outfit", "--body", "Look at this", "--attach",
        "/cache/outfit.jpg", "ann@example.org"}},
      {"the contact mail, body empty",
       {"Kelmora Contact", "hello@kelmora.app", "", false, nullptr},
       std::nullopt,
       {"xdg-email", "--utf8", "--subject", "Kelmora Contact", "hello@kelmora.app"}},
      // What a shell would read otherwise stays one argument each, and a value that looks
      // like an option is still the value of the option before it.
      {"shell characters and option-like values",
       {"--cc evil@x; rm -rf ~", "ann@example.org", "a b\n$(reboot) `id` \"q\" 'q'", false,
        nullptr},
       std::nullopt,
       {"xdg-email", "--utf8", "--subject", "--cc evil@x; rm -rf ~", "--body",
        "a b\n$(reboot) `id` \"q\" 'q'", "ann@example.org"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopMail::arguments("xdg-email", c.message, c.attachment), c.expected) << c.what;
  }
}

// The recipient is the last, bare argument, with no option in front of it, so a leading dash would
// make it an option itself. A ? or & would add fields to a mailto address. A dash or plus further
// inside an address is fine.
TEST(DesktopMailArguments, RecipientsThatWouldReadAsSomethingElseAreRefused) {
  struct Case {
    const char* recipient;
    bool accepted;
  };
  const Case cases[] = {
      {"ann@example.org", true},
      {"ann.o-b+tag@mail.example.org", true},
      {"", false},
      {"-ann@example.org", false},
      {"--attach=/home/ann/.ssh/id_rsa", false},
      {"ann@example.org\n", false},
      {"ann@exa\tmple.org", false},
      {"ann@example.org\x7f", false},
      {"ann@example.org?attach=/etc/passwd", false},
      {"ann@example.org&cc=eve@example.org", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopMail::acceptableRecipient(c.recipient), c.accepted)
        << "'" << c.recipient << "'";
  }
}

class DesktopMailTest : public ::testing::Test {
 protected:
  // Clearing the log lets a test search it, or count its lines, without finding those of the test
  // before.
  void SetUp() override {
    log::setEcho(false);
    log::clear();
  }
  void TearDown() override { log::setEcho(true); }

  TempDir bin;
  TempDir cache;
  FrameClock clock;
};

TEST_F(DesktopMailTest, ComposerGetsTheMessageWithThePictureWrittenAsJpegFirst) {
  FakeProgram composer(bin, "xdg-email");
  ScopedPath path(ScopedPath::withFirst(bin));
  std::optional<ShareOutcome> outcome;
  std::filesystem::path attachment;
  {
    // This block ends the service before the last check, which looks at what its destructor did
    // with the file.
    DesktopMail mail(clock, cache / "share");
    ASSERT_TRUE(mail.available());

    auto picture = PixelBuffer::create(64, 48, false, 0xFF3366CC);
    mail.compose({"My outfit", "ann@example.org", "Look at this", false, picture},
                 [&](const ShareOutcome& o) { outcome = o; });
    // Nothing is started inside the call: the picture is encoded in the frames first.
    EXPECT_TRUE(mail.busy());
    EXPECT_FALSE(composer.lastArguments());
    // Waits for both the outcome and the end of the composer, so the arguments are recorded by
    // then and no running program holds the attachment.
    ASSERT_TRUE(pumpUntil(clock, [&] { return !mail.busy() && outcome; }));
    ASSERT_TRUE(outcome->started) << outcome->error;

    const auto args = composer.lastArguments();
    ASSERT_TRUE(args);
    // Nine arguments: the program, --utf8, two for the subject, two for the body, --attach, the
    // path at index 7, and the recipient. The count must be asserted before that index is read.
    ASSERT_EQ(args->size(), 9u);
    attachment = (*args)[7];
    EXPECT_EQ(*args, (Args{"xdg-email", "--utf8", "--subject", "My outfit", "--body",
                           "Look at this", "--attach", attachment.string(), "ann@example.org"}));
    // A file of its own in the attachment folder, private.
    EXPECT_EQ(attachment.parent_path(), cache / "share");
    EXPECT_TRUE(DesktopMail::isAttachmentName(attachment.filename().string())) << attachment;
    EXPECT_EQ(modeOf(attachment), 0600u);
    EXPECT_EQ(modeOf(cache / "share"), 0700u);
    const DecodedImage decoded = decodeImageFile(attachment);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.pixels->width(), 64);
    EXPECT_EQ(decoded.pixels->height(), 48);
    EXPECT_EQ(testing_support::readFile(attachment).substr(0, 2), "\xFF\xD8");
  }
  // Its composer has ended: the attachment goes with the service.
  EXPECT_FALSE(std::filesystem::exists(attachment));
}

TEST_F(DesktopMailTest, EachShareWritesANewAttachment) {
  FakeProgram composer(bin, "xdg-email");
  ScopedPath path(ScopedPath::withFirst(bin));
  std::vector<std::filesystem::path> written;
  {
    DesktopMail mail(clock, cache / "share");
    for (int i = 0; i < 3; ++i) {
      int answers = 0;
      // Adds 1 for a start and 100 for a failure, so a total of exactly 1 means one answer, and a
      // good one. Two starts would give 2.
      mail.compose({"My outfit", "ann@example.org", "", false, PixelBuffer::create(8, 8)},
                   [&](const ShareOutcome& o) { answers += o.started ? 1 : 100; });
      ASSERT_TRUE(pumpUntil(clock, [&] { return !mail.busy() && answers > 0; }));
      EXPECT_EQ(answers, 1);
      // The empty body leaves out two arguments, so the path is at index 5 here, not at 7.
      written.push_back(composer.lastArguments()->at(5));
    }
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);
    EXPECT_NE(written[0], written[2]);
    EXPECT_EQ(mail.attachments().size(), 3u);
    for (const auto& f : written) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  }
  for (const auto& f : written) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

// A picture that cannot be written starts no composer and says so to the caller: a folder
// in the way (a file where the folder should be) and a full disk.
TEST_F(DesktopMailTest, AnAttachmentThatCannotBeWrittenStartsNothingAndSaysWhy) {
  FakeProgram composer(bin, "xdg-email");
  ScopedPath path(ScopedPath::withFirst(bin));
  for (const bool fullDisk : {false, true}) {
    SCOPED_TRACE(fullDisk ? "full disk" : "a file in the way");
    log::clear();
    TempDir here;
    if (!fullDisk) testing_support::writeFile(here / "share", "in the way");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error, as a full disk would.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    std::optional<ShareOutcome> outcome;
    {
      DesktopMail mail(clock, here / "share");
      // A picture of noise, so that its JPEG is far larger than the disk's last bytes.
      auto picture = PixelBuffer::create(256, 256, false, 0);
      // The product wraps at 32 bits and the shift leaves 24, so the alpha stays 0xFF. Pixel (1,
      // 0), for example, becomes 0xFF360D5A.
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
          picture->setPixel(x, y, 0xFF000000u | ((x * 7919u + y * 104729u) * 2654435761u >> 8));
      if (fullDisk) {
        // Only the soft limit drops to 100 bytes. The hard limit stays, so the process may raise
        // the soft one again.
        struct rlimit small = saved;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      }
      mail.compose({"My outfit", "ann@example.org", "", false, picture},
                   [&](const ShareOutcome& o) { outcome = o; });
      // The result is kept rather than asserted at once: the limit holds for the whole process,
      // and a failing ASSERT would return before it is restored.
      const bool answered = pumpUntil(clock, [&] { return !mail.busy() && outcome; });
      setrlimit(RLIMIT_FSIZE, &saved);
      ASSERT_TRUE(answered);
      EXPECT_TRUE(mail.attachments().empty());
    }
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(outcome->started);
    EXPECT_NE(outcome->error.find("could not be written"), std::string::npos) << outcome->error;
    EXPECT_FALSE(composer.lastArguments());
    EXPECT_TRUE(log::contains("The picture for the e-mail could not be written."));
    // Nothing half-written is left.
    if (fullDisk) {
      // Passes whether the folder is empty or was never made. In the other case share is a plain
      // file, so there is nothing to list.
      EXPECT_TRUE(namesIn(here / "share").empty());
    }
  }
}

TEST_F(DesktopMailTest, AttachmentsADayOldGoWhenTheServiceStarts) {
  const auto share = cache / "share";
  std::filesystem::create_directories(share);
  // The times are set after the write, since writing would make the file new again. Both access
  // and modification time go back 172800 seconds, twice the age at which attachments go.
  const auto old = [&](const std::string& name) {
    testing_support::writeFile(share / name, "jpeg");
    const struct timespec twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0},
                                           {::time(nullptr) - 2 * 86400, 0}};
    ::utimensat(AT_FDCWD, (share / name).c_str(), twoDaysAgo, 0);
  };
  old("outfit-a1B2c3.jpg");
  old("outfit.jpg");  // the one name every share once wrote
  old("notes.txt");   // not an attachment: left alone
  old("outfit-too-long-a-name.jpg");
  testing_support::writeFile(share / "outfit-Zz9Yy8.jpg", "fresh");
  // The sweep is done by the constructor: the folder is checked right after it, without a tick of
  // the clock. A file must be old and also have an attachment's name to go.
  DesktopMail mail(clock, share);
  EXPECT_EQ(namesIn(share), (std::set<std::string>{"notes.txt", "outfit-too-long-a-name.jpg",
                                                   "outfit-Zz9Yy8.jpg"}));
}

// An attachment whose composer still runs when the service goes stays for the mail program.
TEST_F(DesktopMailTest, AnAttachmentStillInUseOutlivesTheService) {
  const auto pidFile = bin / "composer.pid";
  // The script writes its process id under a temporary name and then renames it, so the test never
  // reads a half-written file. exec keeps that id for sleep, so the kill below reaches the right
  // process.
  std::ofstream(bin / "xdg-email")
      << "#!/bin/sh\necho $$ > '" << pidFile.string() << ".tmp' && mv '" << pidFile.string()
      << ".tmp' '" << pidFile.string() << "'\nexec sleep 60\n";
  std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
  ScopedPath path(ScopedPath::withFirst(bin));
  std::vector<std::filesystem::path> kept;
  {
    DesktopMail mail(clock, cache / "share");
    bool answered = false;
    mail.compose({"My outfit", "ann@example.org", "", false, PixelBuffer::create(8, 8)},
                 [&](const ShareOutcome&) { answered = true; });
    // Does not wait for busy() to end, as the composer sleeps for a minute. The pid file shows
    // that the script is really running.
    ASSERT_TRUE(pumpUntil(clock, [&] { return answered && std::filesystem::exists(pidFile); }));
    kept = mail.attachments();
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(kept[0]));
  // Ends the sleeping composer, which would otherwise outlive the test.
  const pid_t composerPid = std::stoi(testing_support::readFile(pidFile));
  ::kill(composerPid, SIGKILL);
}

TEST_F(DesktopMailTest, RefusedRecipientStartsNothingAndLogsOneLine) {
  FakeProgram composer(bin, "xdg-email");
  ScopedPath path(ScopedPath::withFirst(bin));
  DesktopMail mail(clock, cache / "share");
  std::optional<ShareOutcome> outcome;
  mail.compose({"Hi", "--attach=/etc/shadow", "", false, PixelBuffer::create(8, 8)},
               [&](const ShareOutcome& o) { outcome = o; });
  // The refusal comes before any encoding: the service is idle at once, though the answer is still
  // awaited through the clock, and the attachment folder is never created.
  EXPECT_FALSE(mail.busy());
  ASSERT_TRUE(pumpUntil(clock, [&] { return outcome.has_value(); }));
  EXPECT_FALSE(outcome->started);
  EXPECT_EQ(outcome->error, "Wrong email format!");
  EXPECT_FALSE(composer.lastArguments());
  EXPECT_FALSE(std::filesystem::exists(cache / "share"));
  ASSERT_EQ(log::lines().size(), 1u);
  EXPECT_EQ(log::lines()[0], "Wrong email format!");
}

TEST_F(DesktopMailTest, WithoutTheComposerOnPathMailIsNotAvailable) {
  // Only an empty folder on PATH: no xdg-email anywhere.
  ScopedPath path(bin.path().string());
  DesktopMail mail(clock, cache / "share");
  EXPECT_FALSE(mail.available());
  // The same service object finds a composer added later, so availability is looked up anew rather
  // than remembered from construction.
  FakeProgram composer(bin, "xdg-email");
  EXPECT_TRUE(mail.available());
}

TEST_F(DesktopMailTest, ComposerThatFailsIsLogged) {
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before it is run.
  std::ofstream(bin / "xdg-email") << "#!/bin/sh\nexit 3\n";
  std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
  ScopedPath path(ScopedPath::withFirst(bin));
  DesktopMail mail(clock, cache / "share");
  // Without a callback, the log is the only place where this failure shows. The start itself
  // succeeds; the error is known only once the script has exited with 3, hence the wait for busy()
  // to end.
  mail.compose({"Hi", "ann@example.org", "", false, nullptr});
  ASSERT_TRUE(pumpUntil(clock, [&] { return !mail.busy(); }));
  EXPECT_TRUE(log::contains("The mail composer ended with an error"));
}

}  // namespace
