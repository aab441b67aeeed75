/*
 * Exercises writeFileAtomically against real temporary folders: contents and replacement, folder
 * creation, failures, planted links, permissions and the names of its temporaries. Each test
 * writes, then inspects the folder, the file modes or the log for what was left behind. Log echo,
 * file size limit, umask and write fault hook belong to the whole process, so a test that changes
 * one sets it back before it ends.
 */
#include "platform/io/FileWrite.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

// The debug log kept quiet and empty for one test.
class QuietLog {
 public:
  // Clearing matters because the tests count log lines from zero. The destructor turns echo on
  // without regard to how it was before.
  QuietLog() {
    log::setEcho(false);
    log::clear();
  }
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
  // The explicit length keeps all four bytes; built from the literal alone, the string would stop
  // at the leading zero byte and be empty.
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
  // Going past the size limit raises SIGXFSZ, which by default ends the process. Ignored, the
  // write reports an error instead, and the code under test can handle it.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Just the soft limit is lowered: an unprivileged process may raise that again up to the hard
  // limit, but could not restore a lowered hard one. Of the 4096 bytes, 64 fit.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = writeFileAtomically(dest, std::string_view(big));
  // Limit and handler go back before any expectation runs, since they would also affect whatever
  // else the process writes, such as a test report sent to a file.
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
  // One line for the write cut short, one for the folder as destination and one for the path
  // without a file name.
  EXPECT_EQ(log::lines().size(), 3u);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"favourite.jpg", "folder"}));
}

namespace {

// The process's umask set for one test and put back after it.
class Umask {
 public:
  // umask returns the mask it replaces, so one call both sets the new one and saves the old.
  explicit Umask(mode_t mask) : _saved(::umask(mask)) {}
  ~Umask() { ::umask(_saved); }

 private:
  mode_t _saved;
};

// Uses lstat, so a link reports its own mode and not its target's. The mask 07777 drops the file
// type bits and keeps the permissions; a failed lookup gives 0, which matches neither 0600 nor
// 0700.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(FileWrite, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
  TempDir dir;
  const auto dest = dir / "item.png";
  const auto victim = dir / "victim";
  testing_support::writeFile(victim, "not to be touched");
  // Every name a process id and a counter would give the next writes of this process.
  const std::string prefix = dest.string() + ".tmp-" + std::to_string(::getpid()) + "-";
  for (int n = 0; n < 200; ++n) std::filesystem::create_symlink(victim, prefix + std::to_string(n));
  for (int write = 0; write < 3; ++write)
    ASSERT_TRUE(writeFileAtomically(dest, std::string_view("pixels")));
  EXPECT_EQ(readFile(victim), "not to be touched");
  EXPECT_EQ(readFile(dest), "pixels");
  EXPECT_FALSE(std::filesystem::is_symlink(dest));
  // The planted links must also survive: a write may neither replace nor clean up a name it did
  // not make.
  for (int n = 0; n < 200; ++n)
    EXPECT_TRUE(std::filesystem::is_symlink(prefix + std::to_string(n))) << n;
}

TEST(FileWrite, FilesAndMadeFoldersArePrivateWhateverTheUmask) {
  // A mask of 0 removes nothing, while 0277 would turn a requested 0700 into 0500 and 0600 into
  // 0400. Exact modes under all three therefore show that the result does not depend on the mask.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    Umask umask(mask);
    TempDir dir;
    const mode_t before = modeOf(dir.path());
    const auto dest = dir.path() / ".kelmora" / "items" / "7" / "dress.png";
    ASSERT_TRUE(writeFileAtomically(dest, std::string_view("pixels"), MissingFolders::Create));
    EXPECT_EQ(modeOf(dest), 0600u);
    EXPECT_EQ(modeOf(dir.path() / ".kelmora"), 0700u);
    EXPECT_EQ(modeOf(dir.path() / ".kelmora" / "items"), 0700u);
    EXPECT_EQ(modeOf(dest.parent_path()), 0700u);
    // A folder that was there is left as it was; a replaced file becomes private too.
    EXPECT_EQ(modeOf(dir.path()), before);
    ::chmod(dest.c_str(), 0644);
    ASSERT_TRUE(writeFileAtomically(dest, std::string_view("again"), MissingFolders::Create));
    EXPECT_EQ(modeOf(dest), 0600u);
    EXPECT_EQ(readFile(dest), "again");
  }
}

TEST(FileWrite, TheTemporaryIsANewPrivateFileUnderAnUnguessableName) {
  TempDir dir;
  const auto dest = dir / "favourite.jpg";
  std::vector<std::string> seen;
  // Looks into the folder in the middle of a write, while the temporary still exists. Returning 0
  // lets the write go on, as both are expected to succeed.
  setWriteFault([&](WriteStep step, const std::filesystem::path&) {
    if (step != WriteStep::Write) return 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // The second write finds the first one's finished file here, which is not a temporary.
      if (name == "favourite.jpg") continue;
      std::string finalName;
      EXPECT_TRUE(isTemporaryWriteName(name, &finalName)) << name;
      EXPECT_EQ(finalName, "favourite.jpg");
      EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << name;
      EXPECT_EQ(modeOf(e.path()), 0600u) << name;
      seen.push_back(name);
    }
    return 0;
  });
  const bool first = writeFileAtomically(dest, std::string_view("one"));
  const bool second = writeFileAtomically(dest, std::string_view("two"));
  // The hook refers to locals of this test, so it is removed before the ASSERT lines, which can
  // return early.
  setWriteFault(nullptr);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
  const std::string prefix = "favourite.jpg.tmp-" + std::to_string(::getpid()) + "-";
  for (const std::string& name : seen) {
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    // After the process id come 16 characters that differ between the two writes.
    EXPECT_EQ(name.size() - prefix.size(), 16u) << name;
  }
  EXPECT_EQ(dir.files(), (std::set<std::string>{"favourite.jpg"}));
}

TEST(FileWrite, TemporaryNamesAreRecognisedOldAndNew) {
  struct Case {
    const char* name;
    bool temporary;
    const char* finalName;
  };
  // Accepted endings are a process id in digits, then a short counter or 16 hex digits in either
  // case. Refused are an empty or non-hex ending, a missing or non-numeric id, and a name with
  // nothing before the suffix.
  for (const Case& c : std::initializer_list<Case>{
           {"a.png.tmp-4242-0", true, "a.png"},
           {"a.png.tmp-4242-9f86d081884c7d65", true, "a.png"},
           {"Red dress_2.png.tmp-1-ABCDEF0123456789", true, "Red dress_2.png"},
           {"a.png.tmp-4242-", false, ""},
           {"a.png.tmp--0", false, ""},
           {"a.png.tmp-42x-0", false, ""},
           {"a.png.tmp-4242-zz", false, ""},
           {".tmp-4242-0", false, ""},
           {"a.png", false, ""},
       }) {
    std::string finalName;
    EXPECT_EQ(isTemporaryWriteName(c.name, &finalName), c.temporary) << c.name;
    // What finalName holds after a refusal is left unchecked, so the empty strings in the table
    // are mere fillers.
    if (c.temporary) {
      EXPECT_EQ(finalName, c.finalName) << c.name;
    }
  }
}
