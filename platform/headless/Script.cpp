/*
 * Turns script text into a list of checked steps, or into the first error with its line number.
 * Script::load reads a file and hands its text to Script::parse, which cuts it into lines, skips
 * blanks and comments, and gives each remaining line to a LineParser with a fresh ScriptStep. The
 * parser picks a method by the command word; that method fills the step and answers nullopt, or
 * answers the reason the line is bad. Text is passed along as views into the caller's buffer, and
 * what a step keeps is copied into it, so a parsed Script does not depend on the buffer.
 */
#include "platform/headless/Script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/text/Utf8.h"

namespace platform {

namespace {

using Kind = ScriptStep::Kind;

// A carriage return is not a blank: one left inside a line counts as part of a word.
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The parameter is an unsigned char because std::tolower is undefined for negative values, which
// the bytes of non-ASCII text can be where char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Runs of blanks separate once and the ends yield no empty words: " 10  20 " gives "10" and "20".
// The results point into `s` itself, which wheel() relies on to compute an offset.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::string inQuotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// Names are stored in lower case because keyFromName() lowers what it looks up; an entry with a
// capital could not match. The size must equal the number of entries: a larger one would add
// entries with an empty name.
constexpr std::array<std::pair<std::string_view, Key>, 19> kKeyNames = {{
    {"back", Key::Back},
    {"menu", Key::Menu},
    {"search", Key::Search},
    {"escape", Key::Escape},
    {"enter", Key::Enter},
    {"tab", Key::Tab},
    {"backspace", Key::Backspace},
    {"delete", Key::Delete},
    {"left", Key::Left},
    {"right", Key::Right},
    {"up", Key::Up},
    {"down", Key::Down},
    {"home", Key::Home},
    {"end", Key::End},
    {"space", Key::Space},
    {"plus", Key::Plus},
    {"minus", Key::Minus},
    {"bracketleft", Key::BracketLeft},
    {"bracketright", Key::BracketRight},
}};

// Parses one non-blank, non-comment line into `step`; answers the reason it is bad.
class LineParser {
 public:
  // Both the line's characters and the step must outlive the parser, which keeps a view and a
  // reference.
  LineParser(std::string_view line, ScriptStep& step) : _line(line), _step(step) {}

  // Expects a line without leading blanks, as Script::parse() delivers it; otherwise the command
  // would come out empty. For "type  hi" the command is "type" and the rest is " hi", the second
  // space being text.
  std::optional<std::string> parse() {
    const size_t end = std::find_if(_line.begin(), _line.end(), isBlank) - _line.begin();
    _command = _line.substr(0, end);
    // What follows the command: the blank right after it is the separator.
    _rest = end < _line.size() ? _line.substr(end + 1) : std::string_view{};
    const std::string cmd = lower(_command);
    if (cmd == "tap") return tap();
    if (cmd == "drag") return numbers(Kind::Drag, 5, "X1 Y1 X2 Y2 MS");
    if (cmd == "wait") return numbers(Kind::Wait, 1, "MS");
    if (cmd == "touch") return touch();
    if (cmd == "pinch") return numbers(Kind::Pinch, 5, "X Y R1 R2 MS");
    if (cmd == "twist") return numbers(Kind::Twist, 6, "X Y R A1 A2 MS");
    if (cmd == "wheel") return wheel();
    if (cmd == "type") return type();
    if (cmd == "key") return key();
    if (cmd == "shot") return file(Kind::Shot);
    if (cmd == "dump") return file(Kind::Dump);
    if (cmd == "pick") return pick();
    if (cmd == "save") return save();
    if (cmd == "facebook") return facebook();
    return "unknown command " + inQuotes(_command);
  }

 private:
  // The name is trimmed at both ends but keeps its inner blanks, so "tap @ Big Button " looks for
  // "Big Button".
  std::optional<std::string> tap() {
    const std::string_view args = trimBlanks(_rest);
    if (args.starts_with('@')) {
      _step.kind = Kind::TapNamed;
      _step.text = std::string(trimBlanks(args.substr(1)));
      if (_step.text.empty()) return std::string("tap @ needs an object name");
      return std::nullopt;
    }
    return numbers(Kind::TapAt, 2, "X Y or @NAME");
  }

  std::optional<std::string> touch() {
    const std::vector<std::string_view> args = words(_rest);
    const std::string what = args.empty() ? std::string() : lower(args[0]);
    // Drops the subcommand so that numbers() sees just the numeric part: "down 0 10 20" leaves " 0
    // 10 20".
    _rest = args.empty() ? std::string_view{} : trimBlanks(_rest).substr(args[0].size());
    std::optional<std::string> bad;
    if (what == "down") {
      bad = numbers(Kind::TouchDown, 3, "down ID X Y", "touch");
    } else if (what == "move") {
      bad = numbers(Kind::TouchMove, 3, "move ID X Y", "touch");
    } else if (what == "up") {
      bad = numbers(Kind::TouchUp, 1, "up ID", "touch");
    } else {
      return std::string("touch takes down ID X Y, move ID X Y or up ID");
    }
    if (bad) return bad;
    // numbers() has accepted any finite value, so the ID's own rules are checked here. Refusing
    // negatives also keeps script fingers apart from HeadlessHost::kGestureFingers, which are -1
    // and -2.
    const double id = _step.args[0];
    if (id < 0 || id != std::floor(id) || id > 1e9)
      return "a finger's ID is a whole number from 0 (" + inQuotes(words(_rest)[0]) + " given)";
    return std::nullopt;
  }

  std::optional<std::string> wheel() {
    std::vector<std::string_view> args = words(_rest);
    _step.mods = {};
    // Modifiers are taken from the end, in either order, while more than three words remain. With
    // "10 20 ctrl" nothing is taken, and numbers() then reports "ctrl" as not a number.
    while (args.size() > 3) {
      const std::string mod = lower(args.back());
      if (mod == "ctrl") {
        _step.mods.ctrl = true;
      } else if (mod == "shift") {
        _step.mods.shift = true;
      } else {
        // An unknown word stays in place, so numbers() rejects the line for its argument count.
        break;
      }
      args.pop_back();
    }
    const std::string_view last = args.empty() ? std::string_view{} : args.back();
    // `last` points into _rest, so the pointer difference is the offset just past the last number.
    // For "10 20 -1 ctrl" that is 6 + 2 = 8, which leaves "10 20 -1".
    _rest = args.empty() ? std::string_view{}
                         : _rest.substr(0, last.data() + last.size() - _rest.data());
    return numbers(Kind::Wheel, 3, "X Y DY [ctrl] [shift]");
  }

  // Reads exactly `count` numbers from _rest into the step's args; `count` must not exceed the six
  // that args holds. A failure may leave the step partly filled, which is harmless because
  // Script::parse() drops it.
  std::optional<std::string> numbers(Kind kind, size_t count, std::string_view usage,
                                     std::string_view command = {}) {
    _step.kind = kind;
    const std::string cmd = command.empty() ? lower(_command) : std::string(command);
    const std::vector<std::string_view> args = words(_rest);
    if (args.size() != count) {
      return cmd + " takes " + std::string(usage) + " (" + std::to_string(args.size()) +
             (args.size() == 1 ? " argument" : " arguments") + " given)";
    }
    for (size_t i = 0; i < count; ++i) {
      double v = 0;
      const auto [ptr, ec] = std::from_chars(args[i].data(), args[i].data() + args[i].size(), v);
      // The end pointer must reach the end of the word, or "12px" would pass as 12. from_chars
      // also accepts "inf" and "nan", hence the test for a finite value.
      if (ec != std::errc() || ptr != args[i].data() + args[i].size() || !std::isfinite(v)) {
        return inQuotes(args[i]) + " is not a number";
      }
      _step.args[i] = v;
    }
    // The last number of drag, pinch, twist and wait is a duration.
    if (kind == Kind::Drag || kind == Kind::Pinch || kind == Kind::Twist || kind == Kind::Wait) {
      const double ms = _step.args[count - 1];
      if (ms < 0) return std::string("a duration cannot be negative");
      if (ms > Script::kMaxWaitMs) {
        // The cast to long makes the message read 600000 rather than 600000.000000.
        return "a duration cannot exceed " + std::to_string(static_cast<long>(Script::kMaxWaitMs)) +
               " ms";
      }
    }
    return std::nullopt;
  }

  // Uses _rest untrimmed, since blanks are part of the text: "type" followed by two spaces commits
  // one space, while a single trailing space is just the separator and gives an error.
  std::optional<std::string> type() {
    _step.kind = Kind::Type;
    _step.text = std::string(_rest);
    if (_step.text.empty()) return std::string("type takes TEXT");
    // Text that sanitizing would change is refused, so a step holds precisely what the script
    // says.
    if (utf8::sanitize(_step.text) != _step.text) return std::string("TEXT is not valid UTF-8");
    return std::nullopt;
  }

  // The key comes first and its modifiers follow in any order, as in "key tab shift ctrl". "key
  // shift tab" fails because "tab" is no modifier.
  std::optional<std::string> key() {
    _step.kind = Kind::Key;
    const std::vector<std::string_view> args = words(_rest);
    if (args.empty()) return std::string("key takes one key name (0 given)");
    _step.mods = {};
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string mod = lower(args[i]);
      if (mod == "shift") {
        _step.mods.shift = true;
      } else if (mod == "ctrl") {
        _step.mods.ctrl = true;
      } else {
        return "key takes one key name (" + std::to_string(args.size()) + " given)";
      }
    }
    const std::optional<Key> k = keyFromName(args[0]);
    if (!k) return "unknown key " + inQuotes(args[0]);
    _step.key = *k;
    return std::nullopt;
  }

  std::optional<std::string> file(Kind kind) {
    _step.kind = kind;
    _step.text = std::string(trimBlanks(_rest));
    const std::string cmd = lower(_command);
    if (_step.text.empty()) return cmd + " takes a file name";
    // The ending is compared in lower case, but the name keeps its spelling, so "A.PNG" is
    // accepted and written as such.
    if (kind == Kind::Shot && !lower(_step.text).ends_with(".png")) {
      return "shot takes a file name ending in .png";
    }
    return std::nullopt;
  }

  // Produces one of three shapes: a cancel with empty text, a single unquoted file in `text` with
  // `files` empty, or quoted names in `files` with the first repeated in `text`.
  std::optional<std::string> pick() {
    _step.kind = Kind::Pick;
    _step.text = std::string(trimBlanks(_rest));
    if (_step.text.empty()) return std::string("pick takes a file name or cancel");
    if (lower(_step.text) == "cancel") {
      _step.kind = Kind::PickCancel;
      _step.text.clear();
      return std::nullopt;
    }
    if (_step.text.front() != '"') return std::nullopt;
    // Several names, each in double quotes.
    std::string_view rest = _step.text;
    while (!rest.empty()) {
      if (rest.front() != '"') return std::string("pick: each of several files in double quotes");
      const size_t close = rest.find('"', 1);
      if (close == std::string_view::npos)
        return std::string("pick: a file name's quote not closed");
      const std::string_view name = rest.substr(1, close - 1);
      if (name.empty()) return std::string("pick: an empty file name");
      _step.files.emplace_back(name);
      // Trimming here puts the next opening quote at the front for the check above: `"a b" "c"`
      // yields "a b", then "c", and then nothing is left.
      rest = trimBlanks(rest.substr(close + 1));
    }
    // Must wait until the loop is over, because `rest` is a view into _step.text.
    _step.text = _step.files.front();
    return std::nullopt;
  }

  // Quotes have no special meaning here, unlike in pick(): they stay part of the file name.
  std::optional<std::string> save() {
    _step.kind = Kind::Save;
    _step.text = std::string(trimBlanks(_rest));
    if (_step.text.empty()) return std::string("save takes a file name or cancel");
    if (lower(_step.text) == "cancel") {
      _step.kind = Kind::SaveCancel;
      _step.text.clear();
    }
    return std::nullopt;
  }

  std::optional<std::string> facebook() {
    const std::string_view args = trimBlanks(_rest);
    const size_t end = std::find_if(args.begin(), args.end(), isBlank) - args.begin();
    const std::string what = lower(args.substr(0, end));
    std::string_view more = trimBlanks(args.substr(end));
    // Checked before the subcommand is looked at, so it covers the id, the name and the failure
    // message alike.
    if (utf8::sanitize(more) != more) return std::string("facebook: not valid UTF-8");
    if (what == "login") {
      _step.kind = Kind::FacebookLogin;
      // The first word is the id and the remainder is the name: "42 Ann Lee" gives "42" and "Ann
      // Lee".
      const size_t idEnd = std::find_if(more.begin(), more.end(), isBlank) - more.begin();
      _step.text = std::string(more.substr(0, idEnd));
      _step.name = std::string(trimBlanks(more.substr(idEnd)));
      if (_step.text.empty() || _step.name.empty())
        return std::string("facebook login takes ID NAME");
      return std::nullopt;
    }
    if (what == "cancel") {
      _step.kind = Kind::FacebookCancel;
      if (!more.empty()) return std::string("facebook cancel takes nothing more");
      return std::nullopt;
    }
    if (what == "fail") {
      _step.kind = Kind::FacebookFail;
      _step.text = more.empty() ? "login failed" : std::string(more);
      return std::nullopt;
    }
    return std::string("facebook takes login ID NAME, cancel or fail [MESSAGE]");
  }

  std::string_view _line;
  ScriptStep& _step;
  std::string_view _command;
  // The arguments still to be read. touch() and wheel() narrow it before calling numbers(), which
  // counts every word in it.
  std::string_view _rest;
};

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  const std::string n = lower(name);
  for (const auto& [keyName, key] : kKeyNames) {
    if (keyName == n) return key;
  }
  return std::nullopt;
}

Script Script::parse(std::string_view text) {
  Script script;
  // Counted before any line is skipped, so reported numbers match the file with its blank and
  // comment lines.
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A final newline leaves the text empty and ends the loop, so it does not add another line.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Leading blanks go; trailing ones stay until a command decides (type keeps them).
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (trimBlanks(line).empty() || line.front() == '#') continue;

    ScriptStep step;
    step.line = lineNumber;
    if (std::optional<std::string> reason = LineParser(line, step).parse()) {
      // Steps parsed before the bad line are dropped, so a script with an error holds none.
      script._steps.clear();
      script._error = ScriptError{lineNumber, std::move(*reason)};
      return script;
    }
    script._steps.push_back(std::move(step));
  }
  return script;
}

Script Script::load(const std::filesystem::path& file) {
  // A folder opens as a stream that reads nothing, which would pass for an empty script.
  std::error_code ec;
  // The error_code overload does not throw. If the path cannot be examined it answers false, and
  // opening the stream below decides.
  if (std::filesystem::is_directory(file, ec)) {
    Script script;
    script._error =
        ScriptError{0, "cannot read script " + inQuotes(file.string()) + ": it is a folder"};
    return script;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Script script;
    script._error = ScriptError{0, "cannot read script " + inQuotes(file.string())};
    return script;
  }
  std::stringstream text;
  // An empty file inserts nothing and leaves the text empty, which parses as a valid script
  // without steps.
  text << in.rdbuf();
  return parse(text.str());
}

}  // namespace platform
