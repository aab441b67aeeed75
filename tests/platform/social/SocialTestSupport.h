#pragma once

#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/time/FrameClock.h"

namespace testing_support {

// Serves the thread's default GLib context and runs `frame` once a turn until `done` answers
// true; false when that has not happened within a generous bound of real time (a broken
// service fails the test instead of hanging it). Waits on the context, never sleeps.
inline bool pumpFramesUntil(const std::function<void()>& frame, const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  // Wakes the blocking iteration now and then, so that the frames keep coming.
  const guint beat = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = false;
  while (g_get_monotonic_time() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    frame();
    if (done()) {
      reached = true;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(beat);
  return reached;
}

// The same, ticking `clock` one frame a turn.
inline bool pumpUntil(platform::FrameClock& clock, const std::function<bool()>& done) {
  return pumpFramesUntil([&clock] { clock.tick(clock.now() + platform::FrameClock::kFrameMs); },
                         done);
}

// A program on PATH that records the arguments it is started with, NUL-separated and led by
// its own name: the last start in the file "argv.NAME" beside itself, every start in the
// folder "argv.NAME.all". It exits with status 0.
class FakeProgram {
 public:
  FakeProgram(const std::filesystem::path& folder, const std::string& name)
      : _record(folder / ("argv." + name)), _all(folder / ("argv." + name + ".all")) {
    const std::filesystem::path script = folder / name;
    std::ofstream(script)
        << "#!/bin/sh\n"
           "out=\"$(dirname \"$0\")/argv.$(basename \"$0\")\"\n"
           "{ printf '%s\\0' \"$(basename \"$0\")\"; "
           "for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.tmp.$$\"\n"
           "mkdir -p \"$out.all\"\n"
           "cp \"$out.tmp.$$\" \"$out.all/.$$\" && mv \"$out.all/.$$\" \"$out.all/$$\"\n"
           "mv \"$out.tmp.$$\" \"$out\"\n";
    chmod(script.c_str(), 0755);
  }

  // The arguments of the last start; nullopt when it was never started.
  std::optional<std::vector<std::string>> lastArguments() const { return read(_record); }

  // The arguments of every start that has been recorded, in no particular order.
  std::vector<std::vector<std::string>> allArguments() const {
    std::vector<std::vector<std::string>> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(_all, ec)) {
      if (e.path().filename().string().starts_with(".")) continue;
      if (auto a = read(e.path())) out.push_back(*a);
    }
    return out;
  }

 private:
  static std::optional<std::vector<std::string>> read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> out;
    std::string item;
    for (const char c : s.str()) {
      if (c == '\0') {
        out.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    return out;
  }

  std::filesystem::path _record;
  std::filesystem::path _all;
};

// Sets PATH for the life of the object, then puts the old one back.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    if (const char* old = getenv("PATH")) _old = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (_old)
      setenv("PATH", _old->c_str(), 1);
    else
      unsetenv("PATH");
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
  // The folder first, then the PATH that was.
  static std::string withFirst(const std::filesystem::path& folder) {
    const char* old = getenv("PATH");
    return folder.string() + ":" + (old ? old : "/usr/bin:/bin");
  }

 private:
  std::optional<std::string> _old;
};

}  // namespace testing_support
