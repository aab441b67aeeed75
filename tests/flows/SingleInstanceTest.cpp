// One instance per documents folder: the whole program, run twice over one folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

#ifdef KELMORA_PROGRAM

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string shellCommand(const TempDir& dir, const std::string& args) {
  return "cd '" + dir.path().string() +
         "' && exec env -u DISPLAY -u WAYLAND_DISPLAY '" KELMORA_PROGRAM "' " + args;
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome runProgram(const TempDir& dir, const std::string& args) {
  const std::string cmd = shellCommand(dir, args) + " >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.err = readFile(dir / "err.txt");
  fs::remove(dir / "out.txt");
  fs::remove(dir / "err.txt");
  return o;
}

// The program started without waiting for it.
class Started {
 public:
  Started(const TempDir& dir, const std::string& args) {
    const std::string cmd = shellCommand(dir, args) + " >first-out.txt 2>first-err.txt";
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    if (::posix_spawn(&_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      _pid = -1;
  }
  ~Started() {
    if (running()) {
      ::kill(_pid, SIGKILL);
      wait();
    }
  }
  bool started() const { return _pid > 0; }
  bool running() const { return _pid > 0 && _status == kRunning; }

  // Reads a FIFO the program writes to its end; empty when the program ends before it
  // opens it (the wait never outlasts the program).
  std::string drain(const fs::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::string out;
    bool writerSeen = false;
    for (;;) {
      struct pollfd p {
        fd, POLLIN, 0
      };
      ::poll(&p, 1, 50);
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, n);
        writerSeen = true;
        continue;
      }
      // The end of the data once a writer has come and gone.
      if (n == 0 && writerSeen) break;
      if ((p.revents & POLLHUP) != 0 && writerSeen) break;
      if (!poll()) break;
    }
    ::close(fd);
    return out;
  }

  // Kills the program as a crash would end it.
  void kill() {
    if (running()) ::kill(_pid, SIGKILL);
    wait();
  }
  // The exit status, once it has ended.
  int wait() {
    if (running()) {
      int raw = 0;
      if (::waitpid(_pid, &raw, 0) == _pid) _status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return _status;
  }

 private:
  static constexpr int kRunning = -1000;
  // Whether it still runs.
  bool poll() {
    if (!running()) return false;
    int raw = 0;
    if (::waitpid(_pid, &raw, WNOHANG) != _pid) return true;
    _status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return false;
  }

  pid_t _pid = -1;
  int _status = kRunning;
};

// Every path under `folder` with its size and modification time, to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[fs::relative(e.path(), folder).string()] =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
  }
  return out;
}

}  // namespace

TEST(SingleInstance, ASecondInstanceOnTheSameDocumentsExitsWithStatus3TouchingNothing) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "first.fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "second.fifo").c_str(), 0600), 0);
  // The first instance starts the app, then stops at its second dump until it is read.
  writeFile(dir / "hold.txt", "wait 1500\ndump first.fifo\ndump second.fifo\n");
  Started first(dir, "--headless --documents docs --script hold.txt");
  ASSERT_TRUE(first.started());
  // Once its first dump is read it has the lock, and waits at the second.
  ASSERT_NE(first.drain(dir / "first.fifo").find("Stage"), std::string::npos)
      << readFile(dir / "first-err.txt");
  const auto before = snapshot(dir / "docs");
  ASSERT_TRUE(before.count(".kelmora/kelmora.lock"));

  for (const char* args : {"--headless --documents docs", "--documents docs",
                           "--headless --documents docs --script hold.txt"}) {
    const Outcome second = runProgram(dir, args);
    EXPECT_EQ(second.status, 3) << args << ": " << second.err;
    EXPECT_EQ(second.err, "Kelmora is already open with these documents.\n") << args;
    EXPECT_EQ(snapshot(dir / "docs"), before) << args;
  }

  // The first goes on and ends; then the folder is free again.
  EXPECT_NE(first.drain(dir / "second.fifo").find("Stage"), std::string::npos);
  EXPECT_EQ(first.wait(), 0) << readFile(dir / "first-err.txt");
  const Outcome again = runProgram(dir, "--headless --documents docs");
  EXPECT_EQ(again.status, 0) << again.err;

  // Other documents are another instance's business.
  const Outcome elsewhere = runProgram(dir, "--headless --documents other");
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
}

TEST(SingleInstance, AKilledInstanceLeavesTheFolderFree) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "first.fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "never.fifo").c_str(), 0600), 0);
  writeFile(dir / "hold.txt", "dump first.fifo\ndump never.fifo\n");
  Started first(dir, "--headless --documents docs --script hold.txt");
  ASSERT_TRUE(first.started());
  ASSERT_FALSE(first.drain(dir / "first.fifo").empty()) << readFile(dir / "first-err.txt");
  EXPECT_EQ(runProgram(dir, "--headless --documents docs").status, 3);
  // Killed as a crash would end it, waiting at its second dump.
  first.kill();
  const Outcome next = runProgram(dir, "--headless --documents docs");
  EXPECT_EQ(next.status, 0) << next.err;
}

#endif  // KELMORA_PROGRAM
