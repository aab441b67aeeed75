/*
 * Exercises writeFileAtomically on real temporary folders, reading the destination back after each
 * call to see what a success or a failure leaves there. Failures are provoked with a missing
 * parent folder, a file or folder in the way, and a process file-size limit. Tests that count log
 * lines first create a QuietLog, so the counts start from zero.
 */
#include "platform/io/FileWrite.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "platform/Log.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

// The debug log kept quiet and empty for one test.
class QuietLog {
 public:
  QuietLog() {
    log::setEcho(false);
    log::clear();
  }
  // Echo is switched on unconditionally, not put back to an earlier setting; the logged lines stay
  // until the next clear.
  ~QuietLog() { log::setEcho(true); }
};

}  // namespace

TEST(FileWrite, WritesAndReplacesLeavingNoTemporaryFile) {
  TempDir dir;
  const auto dest = dir / "item.png";
  ASSERT_TRUE(writeFileAtomically(dest, std::string_view("first version")));
  EXPECT_EQ(readFile(dest), "first version");
  const std::vector<uint8_t> bytes = {0, 1, 2, 255};
  ASSERT_TRUE(writeFileAtomically(dest, std::span<const uint8_t>(bytes)));
  // The explicit length 4 is needed because the leading zero byte would otherwise end the literal
  // and compare against an empty string.
  EXPECT_EQ(readFile(dest), std::string("\0\1\2\xFF", 4));
  ASSERT_TRUE(writeFileAtomically(dest, std::string_view()));
  EXPECT_EQ(readFile(dest), "");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"item.png"}));
}

TEST(FileWrite, MissingFoldersAreMadeOnlyWhenAsked) {
  QuietLog quiet;
  TempDir dir;
  const auto dest = dir.path() / ".kelmora" / "items" / "7" / "Red dress_2_5_1_3_4.png";
  EXPECT_FALSE(writeFileAtomically(dest, std::string_view("x")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".kelmora"));
  EXPECT_EQ(log::lines().size(), 1u);

  ASSERT_TRUE(writeFileAtomically(dest, std::string_view("pixels"), MissingFolders::Create));
  EXPECT_EQ(readFile(dest), "pixels");
  // A file in the way of a folder cannot be made into one.
  testing_support::writeFile(dir / "blocker", "in the way");
  EXPECT_FALSE(writeFileAtomically(dir.path() / "blocker" / "a.png", std::string_view("x"),
                                   MissingFolders::Create));
  EXPECT_EQ(readFile(dir / "blocker"), "in the way");
}

TEST(FileWrite, AFailedWriteLogsOneLineAndLeavesTheOlderFile) {
  QuietLog quiet;
  TempDir dir;
  const auto dest = dir / "favourite.jpg";
  testing_support::writeFile(dest, "older outfit");

  // The disk "fills up" after 64 bytes: the write fails half way.
  const std::string big(4096, 'n');
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process; ignored, the write
  // returns an error instead.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept rather than asserted here, so the limit and handler are restored before an
  // assertion can leave the test.
  const bool written = writeFileAtomically(dest, std::string_view(big));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(readFile(dest), "older outfit");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"favourite.jpg"}));
  const auto lines = log::lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("favourite.jpg"), std::string::npos) << lines[0];

  // A folder cannot be replaced by a file; it stays as it was.
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(writeFileAtomically(dir / "folder", std::string_view("x")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_FALSE(writeFileAtomically(dir.path() / "", std::string_view("x")));
  // One line from the size-limited write, plus one each for the folder destination and the path
  // without a file name.
  EXPECT_EQ(log::lines().size(), 3u);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"favourite.jpg", "folder"}));
}
