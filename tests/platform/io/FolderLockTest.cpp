/*
 * Checks that a folder's lock has one holder at a time, within a process and between two, and that
 * it goes when its holder does. The tests try to take locks in a temporary folder and read the
 * state and error that come back. One follows a lock through moving and release, one kills a child
 * process that holds it, and one puts a file where the folder should be.
 */
#include "platform/io/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/TempDir.h"

using platform::FolderLock;
using testing_support::TempDir;

namespace {

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  // A failed lstat gives 0, which matches neither of the modes expected below.
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(FolderLock, OneHolderPerFolderUntilItLetsGo) {
  // With no umask bits, the modes checked below are exactly those asked for. The old mask is put
  // back before the first assertion, which could leave the test early.
  const mode_t saved = ::umask(0);
  TempDir dir;
  const auto docs = dir.path() / "Documents";
  FolderLock first = FolderLock::take(docs);
  ::umask(saved);
  ASSERT_TRUE(first.held()) << first.error();
  EXPECT_EQ(modeOf(docs / ".kelmora"), 0700u);
  EXPECT_EQ(modeOf(FolderLock::lockFile(docs)), 0600u);
  EXPECT_EQ(FolderLock::lockFile(docs), docs / ".kelmora" / "kelmora.lock");

  // A second lock in this process is a second open description: it conflicts.
  FolderLock second = FolderLock::take(docs);
  EXPECT_EQ(second.state(), FolderLock::State::HeldElsewhere);
  EXPECT_FALSE(second.held());
  // Another folder is another lock.
  FolderLock other = FolderLock::take(dir.path() / "Other");
  EXPECT_TRUE(other.held()) << other.error();

  // Moved, the lock stays held by its new owner only.
  FolderLock moved = std::move(first);
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(first.held());
  EXPECT_EQ(FolderLock::take(docs).state(), FolderLock::State::HeldElsewhere);

  // Its holder gone, the next take has it; the lock file is reused, not replaced.
  moved.release();
  FolderLock third = FolderLock::take(docs);
  EXPECT_TRUE(third.held()) << third.error();
}

TEST(FolderLock, AKilledHolderLeavesNoLockBehind) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child never returns to the test runner. It waits for SIGKILL, so no destructor gets to
  // release its lock.
  if (child == 0) {
    ::close(ready[0]);
    FolderLock lock = FolderLock::take(dir.path());
    const char held = lock.held() ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(FolderLock::take(dir.path()).state(), FolderLock::State::HeldElsewhere);
  ::kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal; the wait makes sure the child and its descriptors are gone before
  // the lock is taken again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  FolderLock after = FolderLock::take(dir.path());
  EXPECT_TRUE(after.held()) << after.error();
}

TEST(FolderLock, AFolderThatCannotBeMadeFails) {
  TempDir dir;
  testing_support::writeFile(dir / "file", "in the way");
  const FolderLock lock = FolderLock::take(dir.path() / "file");
  EXPECT_EQ(lock.state(), FolderLock::State::Failed);
  EXPECT_NE(lock.error().find("kelmora.lock"), std::string::npos) << lock.error();
}
