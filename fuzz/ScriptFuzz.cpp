// The script parser: any text is a list of checked steps or an error on one of its lines.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/headless/Script.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::Script script = platform::Script::parse(text);
  // Counts the text after the last break too: "a\nb\n" gives 3 and empty text gives 1, so an error
  // on the final, empty line still falls within range.
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (!script.ok()) {
    // A failed parse must hand over no steps at all, not even those read before the bad line.
    check(script.steps().empty());
    check(script.error()->line >= 1 && script.error()->line <= lines);
    check(!script.error()->reason.empty());
    return 0;
  }
  int lastLine = 0;
  for (const platform::ScriptStep& step : script.steps()) {
    using Kind = platform::ScriptStep::Kind;
    check(step.line > lastLine && step.line <= lines);
    lastLine = step.line;
    for (double a : step.args) check(std::isfinite(a));
    if (step.kind == Kind::Wait)
      check(step.args[0] >= 0 && step.args[0] <= platform::Script::kMaxWaitMs);
    // The fifth argument of a drag is held to the same limit as a wait.
    if (step.kind == Kind::Drag)
      check(step.args[4] >= 0 && step.args[4] <= platform::Script::kMaxWaitMs);
    if (step.kind == Kind::Key) check(step.key != platform::Key::Unknown);
    if (step.kind == Kind::TapNamed || step.kind == Kind::Type || step.kind == Kind::Shot ||
        step.kind == Kind::Dump || step.kind == Kind::Pick)
      check(!step.text.empty());
  }
  return 0;
}
