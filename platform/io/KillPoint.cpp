/*
 * Keeps one process-wide target, parsed from the environment on first use, against which killPoint
 * counts matching steps unless a pause object holds it.
 */
#include "platform/io/KillPoint.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

struct Target {
  bool armed = false;
  std::string step;
  long pass = 1;
  long seen = 0;
  // A depth rather than a flag, so that nested pauses end only with the last one.
  int paused = 0;
};

Target& target() {
  static Target t = [] {
    Target out;
    const char* value = std::getenv("KELMORA_KILL_AT");
    if (!value || !*value) return out;
    std::string text(value);
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
      // Zero, negative or non-numeric text gives pass 1: "after-fsync:x" acts as "after-fsync".
      out.pass = std::max(1L, std::strtol(text.c_str() + colon + 1, nullptr, 10));
      text.resize(colon);
    }
    out.step = text;
    out.armed = !out.step.empty();
    return out;
  }();
  return t;
}

}  // namespace

bool killPointsArmed() {
  return target().armed;
}

void killPoint(std::string_view step) {
  Target& t = target();
  if (!t.armed || t.paused > 0 || (t.step != "any" && t.step != step)) return;
  // With pass 2, the first match makes seen 1 and returns; the second goes on to the kill.
  if (++t.seen < t.pass) return;
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught; the process ends before the call returns.
  ::_exit(137);
}

KillPointsPaused::KillPointsPaused() {
  ++target().paused;
}

KillPointsPaused::~KillPointsPaused() {
  --target().paused;
}

}  // namespace platform
