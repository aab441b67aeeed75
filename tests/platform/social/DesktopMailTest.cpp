/*
 * Checks how DesktopMail turns a message into an xdg-email command, which recipients it accepts,
 * and that a picture is on disk before the composer is started. The two table tests call static
 * functions and start no program. The fixture tests put a recording or failing script on PATH,
 * call compose() and pump the clock until the mail is no longer busy.
 */
#include "platform/social/DesktopMail.h"

#include <gtest/gtest.h>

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

TEST(DesktopMailArguments, EachFieldIsOneArgumentAndTheRecipientComesLast) {
  struct Case {
    const char* what;
    EmailMessage message;
    std::optional<std::filesystem::path> attachment;
    Args expected;
  };
  // A message is written as subject, recipient, body, a flag and a picture, while the command has
  // the recipient at the end. With an empty body the --body option is left out together with its
  // value.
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
    // Whole lists are compared, so an extra, missing or split argument fails just like a wrong
    // one.
    EXPECT_EQ(DesktopMail::arguments("xdg-email", c.message, c.attachment), c.expected) << c.what;
  }
}

TEST(DesktopMailArguments, RecipientsThatWouldReadAsSomethingElseAreRefused) {
  struct Case {
    const char* recipient;
    bool accepted;
  };
  // The recipient is the one argument without an option before it, so a leading dash would turn it
  // into an option. Control characters are refused, and so are '?' and '&', which begin further
  // fields in a mail address link.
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
  void SetUp() override {
    log::setEcho(false);
    log::clear();
  }
  void TearDown() override { log::setEcho(true); }

  // Programs and attachments get separate folders, so a test can look at one without finding files
  // of the other.
  TempDir bin;
  TempDir cache;
  FrameClock clock;
};

TEST_F(DesktopMailTest, ComposerGetsTheMessageWithThePictureWrittenAsJpegFirst) {
  FakeProgram composer(bin, "xdg-email");
  ScopedPath path(ScopedPath::withFirst(bin));
  DesktopMail mail(clock, cache / "share");
  ASSERT_TRUE(mail.available());

  auto picture = PixelBuffer::create(64, 48, false, 0xFF3366CC);
  // compose() only begins the work. The composer can start once the JPEG is complete, because its
  // path is among the arguments.
  mail.compose({"My outfit", "ann@example.org", "Look at this", false, picture});
  // Nothing is started inside the call: the picture is encoded in the frames first.
  EXPECT_TRUE(mail.busy());
  EXPECT_FALSE(composer.lastArguments());
  ASSERT_TRUE(pumpUntil(clock, [&] { return !mail.busy(); }));

  // The test expects this fixed name in the folder given to the constructor, and the folder is not
  // created by the test itself.
  const std::filesystem::path attachment = cache / "share" / "outfit.jpg";
  EXPECT_EQ(composer.lastArguments(),
            (Args{"xdg-email", "--utf8", "--subject", "My outfit", "--body", "Look at this",
                  "--attach", attachment.string(), "ann@example.org"}));
  const DecodedImage decoded = decodeImageFile(attachment);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  // Decoding the file after the composer ran shows that it was written in full, not merely
  // created.
  EXPECT_EQ(decoded.pixels->width(), 64);
  EXPECT_EQ(decoded.pixels->height(), 48);
  EXPECT_EQ(testing_support::readFile(attachment).substr(0, 2), "\xFF\xD8");
}

TEST_F(DesktopMailTest, RefusedRecipientStartsNothingAndLogsOneLine) {
  FakeProgram composer(bin, "xdg-email");
  ScopedPath path(ScopedPath::withFirst(bin));
  DesktopMail mail(clock, cache / "share");
  // The picture is there to show that a refused recipient also stops the encoding, not just the
  // start of the program.
  mail.compose({"Hi", "--attach=/etc/shadow", "", false, PixelBuffer::create(8, 8)});
  EXPECT_FALSE(mail.busy());
  ASSERT_TRUE(pumpUntil(clock, [] { return true; }));
  EXPECT_FALSE(composer.lastArguments());
  // The folder is missing, so the recipient was checked before anything was written.
  EXPECT_FALSE(std::filesystem::exists(cache / "share"));
  // Exactly one line can be expected because SetUp emptied the log.
  ASSERT_EQ(log::lines().size(), 1u);
  EXPECT_EQ(log::lines()[0], "Wrong email format!");
}

TEST_F(DesktopMailTest, WithoutTheComposerOnPathMailIsNotAvailable) {
  // Only an empty folder on PATH: no xdg-email anywhere.
  ScopedPath path(bin.path().string());
  DesktopMail mail(clock, cache / "share");
  EXPECT_FALSE(mail.available());
  // The same mail object is asked again after the program appears, so available() has to look at
  // PATH anew and must not keep its first answer.
  FakeProgram composer(bin, "xdg-email");
  EXPECT_TRUE(mail.available());
}

TEST_F(DesktopMailTest, ComposerThatFailsIsLogged) {
  // The temporary stream closes at the end of the statement. The script must be complete and
  // closed before it runs, since Linux refuses to execute a file that is open for writing.
  std::ofstream(bin / "xdg-email") << "#!/bin/sh\nexit 3\n";
  // A newly written file has no execute permission, and without it the script could not be started
  // at all.
  std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
  ScopedPath path(ScopedPath::withFirst(bin));
  DesktopMail mail(clock, cache / "share");
  mail.compose({"Hi", "ann@example.org", "", false, nullptr});
  // There is no picture to encode here, so the wait covers just the script's run and its exit
  // status of 3.
  ASSERT_TRUE(pumpUntil(clock, [&] { return !mail.busy(); }));
  EXPECT_TRUE(log::contains("The mail composer ended with an error"));
}

}  // namespace
