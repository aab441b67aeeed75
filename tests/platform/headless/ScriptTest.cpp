/*
 * Checks a small line-based script language that drives a headless host: each command line is
 * parsed into a step, and the steps then run in order against a stage with simulated time. The
 * parse tests look only at the resulting steps or the stored error. The run tests build a
 * HeadlessHost, run a script on it and judge the outcome by the returned error, the host's clock,
 * the stage objects and the files left in a temporary folder. A script that failed to parse can
 * still be run, and hands back its parse error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Picture.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::TempDir;
using Kind = ScriptStep::Kind;

TEST(ScriptParse, EveryCommand) {
  const Script s = Script::parse(
      "# a comment\n"
      "\n"
      "tap 10 20.5\n"
      "  tap   @Save  as new \t\r\n"
      "drag 1 2 -3 4 250\n"
      "type  two spaces, ünïcödé 👕 \n"
      "KEY backspace\n"
      "key Enter\n"
      "wait 0.5\n"
      "shot out/first shot.PNG\n"
      "dump tree.txt\r\n"
      "   # an indented comment\n");
  ASSERT_TRUE(s.ok()) << s.error()->message();
  const std::vector<ScriptStep>& st = s.steps();
  // Fatal on purpose, since the checks below index up to st[8].
  ASSERT_EQ(st.size(), 9u);

  EXPECT_EQ(st[0].kind, Kind::TapAt);
  EXPECT_EQ(st[0].line, 3);
  EXPECT_EQ(st[0].args[0], 10);
  EXPECT_EQ(st[0].args[1], 20.5);
  EXPECT_EQ(st[1].kind, Kind::TapNamed);
  // Blanks before the name and the trailing tab and carriage return are dropped, but the two
  // spaces inside the name stay.
  EXPECT_EQ(st[1].text, "Save  as new");
  EXPECT_EQ(st[2].kind, Kind::Drag);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((std::vector<double>(st[2].args, st[2].args + 5)),
            (std::vector<double>{1, 2, -3, 4, 250}));
  EXPECT_EQ(st[3].kind, Kind::Type);
  // Text to type is taken literally after the one space that ends the command word: of the two
  // spaces written, the second survives, and so does the trailing one.
  EXPECT_EQ(st[3].text, " two spaces, ünïcödé 👕 ");
  EXPECT_EQ(st[4].kind, Kind::Key);
  EXPECT_EQ(st[4].key, Key::Backspace);
  EXPECT_EQ(st[5].key, Key::Enter);
  EXPECT_EQ(st[6].kind, Kind::Wait);
  EXPECT_EQ(st[6].args[0], 0.5);
  EXPECT_EQ(st[7].kind, Kind::Shot);
  EXPECT_EQ(st[7].text, "out/first shot.PNG");
  EXPECT_EQ(st[8].kind, Kind::Dump);
  EXPECT_EQ(st[8].text, "tree.txt");
  EXPECT_EQ(st[8].line, 11);
}

// Mixed spellings such as "menu" and "SEARCH" show that case is ignored; a name outside the set
// gives nullopt rather than a fallback key.
TEST(ScriptParse, EveryKeyName) {
  const std::pair<const char*, Key> names[] = {
      {"Back", Key::Back},           {"menu", Key::Menu},     {"SEARCH", Key::Search},
      {"Escape", Key::Escape},       {"Enter", Key::Enter},   {"Tab", Key::Tab},
      {"Backspace", Key::Backspace}, {"Delete", Key::Delete}, {"Left", Key::Left},
      {"Right", Key::Right},         {"Up", Key::Up},         {"Down", Key::Down},
      {"Home", Key::Home},           {"End", Key::End}};
  for (const auto& [name, key] : names) EXPECT_EQ(keyFromName(name), key) << name;
  EXPECT_EQ(keyFromName("A"), std::nullopt);
  EXPECT_EQ(keyFromName("Unknown"), std::nullopt);
}

TEST(ScriptParse, BadLinesStopWithTheirLineAndReason) {
  // Numbers must be plain finite decimals: nan, 0x10 and 10px are refused as numbers, while 1e9 is
  // read as one and fails only on the duration limit. In the UTF-8 case, 0xC3 opens a two-byte
  // sequence that "(" cannot continue.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"jump 1 2", "line 2: unknown command \"jump\""},
      {"tap 10", "line 2: tap takes X Y or @NAME (1 argument given)"},
      {"tap 1 2 3", "line 2: tap takes X Y or @NAME (3 arguments given)"},
      {"tap", "line 2: tap takes X Y or @NAME (0 arguments given)"},
      {"tap @", "line 2: tap @ needs an object name"},
      {"tap 10 ten", "line 2: \"ten\" is not a number"},
      {"tap 10px 5", "line 2: \"10px\" is not a number"},
      {"tap nan 5", "line 2: \"nan\" is not a number"},
      {"tap 0x10 5", "line 2: \"0x10\" is not a number"},
      {"drag 1 2 3 4", "line 2: drag takes X1 Y1 X2 Y2 MS (4 arguments given)"},
      {"drag 1 2 3 4 -1", "line 2: a duration cannot be negative"},
      {"wait", "line 2: wait takes MS (0 arguments given)"},
      {"wait 5 5", "line 2: wait takes MS (2 arguments given)"},
      {"wait 1e9", "line 2: a duration cannot exceed 600000 ms"},
      {"wait soon", "line 2: \"soon\" is not a number"},
      {"type", "line 2: type takes TEXT"},
      {"type \xC3(", "line 2: TEXT is not valid UTF-8"},
      {"key", "line 2: key takes one key name (0 given)"},
      {"key Page Up", "line 2: key takes one key name (2 given)"},
      {"key F1", "line 2: unknown key \"F1\""},
      {"shot", "line 2: shot takes a file name"},
      {"shot picture.jpg", "line 2: shot takes a file name ending in .png"},
      {"dump   ", "line 2: dump takes a file name"},
  };
  for (const Case& c : cases) {
    const Script s = Script::parse(std::string("wait 10\n") + c.line + "\ntap 1 1\n");
    ASSERT_FALSE(s.ok()) << c.line;
    EXPECT_EQ(s.error()->message(), c.message);
    // Even the valid wait before the bad line is discarded, so a failed parse never leaves a
    // partial script.
    EXPECT_TRUE(s.steps().empty()) << c.line;
  }
}

TEST(ScriptRun, ASyntaxErrorStopsBeforeAnyStepRuns) {
  TempDir dir;
  HeadlessHost host(20, 20);
  const Script s = Script::parse("wait 100\nshot " + (dir / "a.png").string() + "\nbogus\n");
  const std::optional<ScriptError> err = s.run(host);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "line 3: unknown command \"bogus\"");
  EXPECT_EQ(host.now(), 0);
  EXPECT_TRUE(dir.files().empty());
}

TEST(ScriptRun, StepsDriveTheHostAndARunTimeFailureStopsAtItsStep) {
  TempDir dir;
  HeadlessHost host(200, 100);
  Stage& stage = host.stage();
  auto button = Picture::create(PixelBuffer::create(40, 20, true, 0xFF008ED4));
  button->setName("Save as");
  button->setPosition(100, 50);
  stage.addChild(button);
  auto field = std::make_shared<TextField>();
  field->setName("name");
  field->setType(TextFieldType::Input);
  field->setSize(80, 20);
  // Left at the default position 0,0 with a size of 80x20, the field lies under the script's tap
  // at 10,10, clear of the button at 100,50.
  stage.addChild(field);

  std::vector<std::string> log;
  button->addEventListener(TouchEvent::kEnd, [&](Event&) {
    log.push_back("save at " + std::to_string(std::lround(host.now())));
    // What a tap sets off for the next frame has happened before the next step.
    stage.clock().delayedCall(0, [&] { log.push_back("next frame"); });
  });
  // Listening on the stage and filtering for Back keeps the script's Backspace out of the log.
  stage.addEventListener(KeyboardEvent::kKeyDown, [&](Event& e) {
    if (static_cast<KeyboardEvent&>(e).key == Key::Back) log.push_back("back");
  });

  const std::string shot = (dir / "s.png").string(), tree = (dir / "tree.txt").string();
  const Script s = Script::parse(
      "tap 10 10\n"  // focus the field
      "type Shirt 1\n"
      "key Backspace\n"
      "tap @Save as\n"
      "key back\n"
      "wait 100\n"
      "shot " +
      shot +
      "\n"
      "dump " +
      tree +
      "\n"
      "tap @Missing\n"
      "dump " +
      (dir / "never.txt").string() + "\n");
  ASSERT_TRUE(s.ok()) << s.error()->message();
  const std::optional<ScriptError> err = s.run(host);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "line 9: no touchable object named \"Missing\"");

  // Backspace removed only the "1" of "Shirt 1"; the trailing space remains.
  EXPECT_EQ(field->text(), "Shirt ");
  // Three steps of one frame each came before the tap; the call it scheduled ran in the
  // frame after it.
  EXPECT_EQ(log, (std::vector<std::string>{"save at 50", "next frame", "back"}));
  // Five input steps of one frame each, and the wait.
  EXPECT_NEAR(host.now(), 5 * FrameClock::kFrameMs + 100, 1e-9);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"s.png", "tree.txt"}));
  EXPECT_EQ(testing_support::readFile(tree), host.dump());
  EXPECT_NE(host.dump().find("TextField \"name\" 0,0 80x20 alpha=1 touch=yes text=\"Shirt \""),
            std::string::npos);
}

TEST(ScriptRun, FailingShotOrDumpStopsTheRun) {
  TempDir dir;
  for (const char* cmd : {"shot", "dump"}) {
    // A fresh host for each command, so the clock starts at 0 both times.
    HeadlessHost host(20, 20);
    // The parent folder does not exist, so writing fails; the name ends in .png because shot would
    // otherwise be refused while parsing.
    const std::string file = (dir / "no-such-folder" / "x.png").string();
    const Script s = Script::parse(std::string("wait 1\n") + cmd + " " + file + "\nwait 50\n");
    ASSERT_TRUE(s.ok());
    const std::optional<ScriptError> err = s.run(host);
    ASSERT_TRUE(err) << cmd;
    EXPECT_EQ(err->message(), std::string("line 2: cannot write ") +
                                  (cmd == std::string("shot") ? "screenshot" : "dump") + " \"" +
                                  file + "\"");
    // Only the first wait counted: the failing step added no time and the wait of 50 never ran.
    EXPECT_EQ(host.now(), 1);
  }
}

TEST(ScriptRun, ACleanRunReportsNothing) {
  HeadlessHost host(20, 20);
  EXPECT_EQ(Script::parse("").run(host), std::nullopt);
  EXPECT_EQ(Script::parse("wait 20\ndrag 0 0 10 10 50\n").run(host), std::nullopt);
  // The wait gives 20 ms and the drag its own 50 ms plus one more frame.
  EXPECT_NEAR(host.now(), 70 + FrameClock::kFrameMs, 1e-9);
}

TEST(ScriptLoad, ReadsAFileAndReportsAMissingOne) {
  TempDir dir;
  // Windows line endings: a carriage return left on "Tab" would make the key name unknown.
  testing_support::writeFile(dir / "ok.txt", "wait 5\r\nkey Tab\r\n");
  const Script ok = Script::load(dir / "ok.txt");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.steps().size(), 2u);
  const Script missing = Script::load(dir / "none.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()->line, 0);
  EXPECT_NE(missing.error()->reason.find("none.txt"), std::string::npos);
}
