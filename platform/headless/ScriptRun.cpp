// Script::run, apart from the parser so that the parser builds without the headless host.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"
#include "platform/io/OutputFile.h"
#include "platform/time/FrameClock.h"

namespace platform {

namespace {

using Kind = ScriptStep::Kind;

std::string inQuotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace

// Plays the steps in order and stops at the first that fails, returning its line and a message;
// what earlier steps did to the host stays done. A stored _error is returned before any step runs,
// so the host is then left untouched.
std::optional<ScriptError> Script::run(HeadlessHost& host) const {
  if (_error) return _error;
  for (const ScriptStep& step : _steps) {
    const double* a = step.args;
    // Whether the step gets a frame of its own after the switch; Wait, Shot and Dump clear it.
    bool input = true;
    switch (step.kind) {
      case Kind::TapAt:
        host.tap(a[0], a[1]);
        break;
      case Kind::TapNamed:
        if (!host.tap(step.text)) {
          return ScriptError{step.line, "no touchable object named " + inQuotes(step.text)};
        }
        break;
      case Kind::Drag:
        host.drag(a[0], a[1], a[2], a[3], a[4]);
        break;
      case Kind::TouchDown:
        host.fingerDown(static_cast<FingerId>(a[0]), a[1], a[2]);
        break;
      case Kind::TouchMove:
        host.fingerMove(static_cast<FingerId>(a[0]), a[1], a[2]);
        break;
      case Kind::TouchUp:
        host.fingerUp(static_cast<FingerId>(a[0]));
        break;
      case Kind::Pinch:
        // A pinch varies the third and fourth arguments and passes zeros for the next two; a twist
        // repeats a[2] in the third and fourth and varies the next two instead.
        host.twoFingers(a[0], a[1], a[2], a[3], 0, 0, a[4]);
        break;
      case Kind::Twist:
        host.twoFingers(a[0], a[1], a[2], a[2], a[3], a[4], a[5]);
        break;
      case Kind::Wheel:
        host.wheel(a[0], a[1], a[2], step.mods);
        break;
      case Kind::Type:
        host.type(step.text);
        break;
      case Kind::Key:
        host.key(step.key, step.mods);
        break;
      case Kind::Wait:
        // The step moves the clock by its own amount, so no frame is added: a wait of 100 advances
        // by 100, not by 100 plus kFrameMs.
        host.advance(a[0]);
        input = false;
        break;
      case Kind::Shot:
        if (!host.screenshot(step.text)) {
          return ScriptError{step.line, "cannot write screenshot " + inQuotes(step.text)};
        }
        input = false;
        break;
      case Kind::Dump: {
        // Written as a screenshot is: a link followed, a FIFO or device written directly,
        // a regular file replaced atomically.
        const std::string tree = host.dump();
        // Unlike host.screenshot(), a true result here means failure. The span only views the
        // bytes of tree, which must live until the call returns.
        if (writeOutputFile(step.text,
                            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tree.data()),
                                                     tree.size()))) {
          return ScriptError{step.line, "cannot write dump " + inQuotes(step.text)};
        }
        input = false;
        break;
      }
      case Kind::Pick:
        // Without a list of files, step.text is the single path to pick.
        if (step.files.empty()) {
          host.media().pick(std::filesystem::path(step.text));
        } else {
          host.media().pick(platform::MediaHandle::readyAll(
              std::vector<std::filesystem::path>(step.files.begin(), step.files.end())));
        }
        break;
      case Kind::PickCancel:
        host.media().cancel();
        break;
      case Kind::Save:
        host.saves().choose(std::filesystem::path(step.text));
        break;
      case Kind::SaveCancel:
        host.saves().cancelDialog();
        break;
      case Kind::FacebookLogin: {
        SocialProfile profile;
        profile.id = step.text;
        profile.name = step.name;
        host.social().logIn(profile);
        break;
      }
      case Kind::FacebookCancel:
        host.social().cancelLogin();
        break;
      case Kind::FacebookFail:
        host.social().failLogin(step.text);
        break;
    }
    // One frame per input step, so that three taps in a row advance the clock by three frames and
    // each is followed by a frame before the next.
    if (input) host.advance(FrameClock::kFrameMs);
  }
  return std::nullopt;
}

}  // namespace platform
