#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events/InputEvents.h"

namespace platform {

class HeadlessHost;

// A failure of a script: the line it happened on (from 1) and why.
struct ScriptError {
  int line = 0;
  std::string reason;
  // "line N: reason", as the program prints it.
  std::string message() const { return "line " + std::to_string(line) + ": " + reason; }
};

// One step of a script, parsed and checked.
struct ScriptStep {
  enum class Kind {
    TapAt,
    TapNamed,
    Drag,
    TouchDown,
    TouchMove,
    TouchUp,
    Pinch,
    Twist,
    Wheel,
    Type,
    Key,
    Wait,
    Shot,
    Dump,
    Pick,
    PickCancel,
    Save,
    SaveCancel,
    FacebookLogin,
    FacebookCancel,
    FacebookFail
  };
  Kind kind = Kind::Wait;
  int line = 0;
  // TapAt: x, y. Drag: x1, y1, x2, y2, ms. TouchDown, TouchMove: id, x, y. TouchUp: id.
  // Pinch: x, y, r1, r2, ms. Twist: x, y, r, a1, a2, ms. Wheel: x, y, dy. Wait: ms.
  double args[6] = {0, 0, 0, 0, 0, 0};
  // TapNamed: the object's name. Type: the text. Shot, Dump, Pick, Save: the file.
  // FacebookLogin: the user's id. FacebookFail: the error message.
  std::string text;
  // FacebookLogin: the user's name.
  std::string name;
  // Pick: every file of a pick of several ("pick" followed by names in double quotes); empty
  // for a pick of one, whose file is `text`.
  std::vector<std::string> files;
  Key key = Key::Unknown;
  // Wheel: the modifier keys held.
  KeyModifiers mods;
};

// A list of input steps played on a headless host, one step a line:
//
//   tap X Y              press and release at (X, Y), in stage pixels
//   tap @NAME            the same at the centre of the topmost visible object called NAME
//                        that takes a touch there (HeadlessHost::findTouchable; a row of a
//                        long list out of view is scrolled into view first); NAME is the
//                        rest of the line and may contain spaces
//   drag X1 Y1 X2 Y2 MS  press at (X1, Y1), move once per frame along the line for MS
//                        milliseconds, release at (X2, Y2)
//   touch down ID X Y    a finger of a touch screen goes down at (X, Y); ID (a whole number,
//                        0 or more) names it while it is down. The first finger down while
//                        no press is in progress is the primary pointer (as tap's and
//                        drag's); the others are told as fingers only
//   touch move ID X Y    finger ID moves to (X, Y)
//   touch up ID          finger ID lifts where it is
//   pinch X Y R1 R2 MS   two fingers of their own, either side of (X, Y) on a level line at
//                        R1 pixels from it, go down, move apart (or together) once per frame
//                        to R2 pixels for MS milliseconds, and lift
//   twist X Y R A1 A2 MS the same at R pixels, the line between them turning from A1 to A2
//                        degrees (clockwise on the screen, 0 level)
//   wheel X Y DY [ctrl] [shift]
//                        DY wheel steps over (X, Y) (positive: the wheel turned away from
//                        the user), the modifier keys named held
//   type TEXT            commit TEXT (the rest of the line after the one space that follows
//                        the command, spaces kept; any UTF-8) to the focused field
//   key NAME             press and release a key: Back, Menu, Search, Escape, Enter, Tab,
//                        Backspace, Delete, Left, Right, Up, Down, Home or End
//   wait MS              let MS milliseconds of virtual time pass
//   shot FILE.png        save a screenshot of the current frame
//   dump FILE            save the visible display tree (HeadlessHost::dump)
//   pick FILE            answer the camera's or the photo library's request with FILE, as
//                        the user's shot or pick (a synchronous media handle); given while
//                        no request is open, it answers the next one (picks given ahead
//                        are used first given, first used). The file is not checked: a
//                        missing or broken one reaches the app as it would from a device
//   pick "F1" "F2" ...   the same with several files at once, in the order given, as a pick
//                        of several in the photo library (one handle naming them all);
//                        each name in double quotes (it may hold blanks, no quote), the
//                        names apart by blanks. A pick whose first letter is not a double
//                        quote is one file, blanks and all
//   pick cancel          the same, but the user closes the camera or library (a file
//                        called "cancel" is given as ./cancel)
//   save FILE            answer the save dialog's request with FILE, as the place the user
//                        chose for the file the app writes; given while no request is open,
//                        it answers the next one (first given, first used). FILE is not
//                        checked: the app writes it, or tells why it cannot
//   save cancel          the same, but the user closes the save dialog (a file called
//                        "cancel" is given as ./cancel)
//   facebook login ID NAME
//                        answer the Facebook login as the user NAME (the rest of the line,
//                        spaces kept inside) with the id ID (one word, not checked: the app
//                        checks it); like pick, given while no login is open it answers the
//                        next one
//   facebook cancel      the same, but the user closes the login
//   facebook fail [MESSAGE]
//                        the same, but the login fails with MESSAGE ("login failed" when
//                        none is given)
//
// Commands and key names are case-insensitive; numbers are decimal (12, -3, 0.5), and a
// duration (MS) lies between 0 and kMaxWaitMs. Blank lines and lines whose first non-blank
// character is # are skipped, and a trailing carriage return is dropped. FILE is the rest of
// the line, relative to the current directory.
//
// Time: after each input step (tap, drag, touch, pinch, twist, wheel, type, key, pick, save,
// facebook) the host runs one more frame
// period (FrameClock::kFrameMs), so that what the input set off in the next frame (a listener's
// delayed call, a redraw, the answer of a pick) has happened before the next step. wait
// advances exactly its time; shot and dump take none. A picked picture is decoded in the
// background and reaches the app on a later frame: a `wait` after the pick lets it arrive.
class Script {
 public:
  // No step runs longer than this much virtual time (ten minutes), so that a typo cannot
  // make a run spin for hours.
  static constexpr double kMaxWaitMs = 600000;

  // Parses and checks the whole text; the first bad line (unknown command, wrong number of
  // arguments, a value that is not a number, an unknown key, a file name missing) makes
  // the script invalid, so that nothing runs.
  static Script parse(std::string_view text);
  // parse() on a file's contents; an unreadable file is an error on line 0.
  static Script load(const std::filesystem::path& file);

  bool ok() const { return !_error; }
  const std::optional<ScriptError>& error() const { return _error; }
  const std::vector<ScriptStep>& steps() const { return _steps; }

  // Plays the steps in order and stops at the first that fails (no touchable object of
  // that name, a file that cannot be written). Returns that failure, or nullopt when every
  // step ran; a script that did not parse returns its parse error without running.
  std::optional<ScriptError> run(HeadlessHost& host) const;

 private:
  std::vector<ScriptStep> _steps;
  std::optional<ScriptError> _error;
};

// Key names as the script spells them (case-insensitive); nullopt for an unknown name.
std::optional<Key> keyFromName(std::string_view name);

}  // namespace platform
