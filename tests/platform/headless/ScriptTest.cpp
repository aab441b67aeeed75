/*
 * Tests the script language from text to effect: parsing lines into steps, running the steps on a
 * headless host with virtual time, and loading a script from disk. Parsing takes the whole text
 * before anything runs, and one bad line leaves no steps at all. A run goes step by step and
 * returns the first failure, or an empty optional. The tests therefore look at three things
 * together: the error, the host's clock, which tells how far a run came, and the files written.
 * Helpers near the end read a FIFO on a second thread and inspect file types and modes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <thread>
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

// Modifier names are read in either case and in any order, and they belong to their own line only:
// the last key has none.
TEST(ScriptParse, AKeyTakesTheModifiersNamedAfterIt) {
  const Script s = Script::parse("key Tab shift\nkey left SHIFT ctrl\nkey Enter\n");
  ASSERT_TRUE(s.ok()) << s.error()->message();
  const std::vector<ScriptStep>& st = s.steps();
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].key, Key::Tab);
  EXPECT_TRUE(st[0].mods.shift);
  EXPECT_FALSE(st[0].mods.ctrl);
  EXPECT_EQ(st[1].key, Key::Left);
  EXPECT_TRUE(st[1].mods.shift && st[1].mods.ctrl);
  EXPECT_FALSE(st[2].mods.shift || st[2].mods.ctrl);
}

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
  // Twelve lines give nine steps, since the two comments and the empty line make none.
  ASSERT_EQ(st.size(), 9u);

  EXPECT_EQ(st[0].kind, Kind::TapAt);
  EXPECT_EQ(st[0].line, 3);
  EXPECT_EQ(st[0].args[0], 10);
  EXPECT_EQ(st[0].args[1], 20.5);
  EXPECT_EQ(st[1].kind, Kind::TapNamed);
  // Blanks and the carriage return around a name are dropped, while the two spaces inside it stay.
  EXPECT_EQ(st[1].text, "Save  as new");
  EXPECT_EQ(st[2].kind, Kind::Drag);
  EXPECT_EQ((std::vector<double>(st[2].args, st[2].args + 5)),
            (std::vector<double>{1, 2, -3, 4, 250}));
  EXPECT_EQ(st[3].kind, Kind::Type);
  // Typed text is kept more strictly than a name: one space after the command is the separator,
  // the second belongs to the text, and so does the one at the end.
  EXPECT_EQ(st[3].text, " two spaces, ünïcödé 👕 ");
  EXPECT_EQ(st[4].kind, Kind::Key);
  EXPECT_EQ(st[4].key, Key::Backspace);
  EXPECT_EQ(st[5].key, Key::Enter);
  EXPECT_EQ(st[6].kind, Kind::Wait);
  EXPECT_EQ(st[6].args[0], 0.5);
  EXPECT_EQ(st[7].kind, Kind::Shot);
  // The ending is compared without regard to case, but the file name stays as written.
  EXPECT_EQ(st[7].text, "out/first shot.PNG");
  EXPECT_EQ(st[8].kind, Kind::Dump);
  EXPECT_EQ(st[8].text, "tree.txt");
  EXPECT_EQ(st[8].line, 11);
}

TEST(ScriptParse, EveryKeyName) {
  const std::pair<const char*, Key> names[] = {{"Back", Key::Back},
                                               {"menu", Key::Menu},
                                               {"SEARCH", Key::Search},
                                               {"Escape", Key::Escape},
                                               {"Enter", Key::Enter},
                                               {"Tab", Key::Tab},
                                               {"Backspace", Key::Backspace},
                                               {"Delete", Key::Delete},
                                               {"Left", Key::Left},
                                               {"Right", Key::Right},
                                               {"Up", Key::Up},
                                               {"Down", Key::Down},
                                               {"Home", Key::Home},
                                               {"End", Key::End},
                                               {"space", Key::Space},
                                               {"Plus", Key::Plus},
                                               {"minus", Key::Minus},
                                               {"BracketLeft", Key::BracketLeft},
                                               {"bracketright", Key::BracketRight}};
  for (const auto& [name, key] : names) EXPECT_EQ(keyFromName(name), key) << name;
  // A name that is not in the table gives an empty optional, even for a single letter.
  EXPECT_EQ(keyFromName("A"), std::nullopt);
  EXPECT_EQ(keyFromName("Unknown"), std::nullopt);
}

TEST(ScriptParse, BadLinesStopWithTheirLineAndReason) {
  // A number has to fill its whole word and be plain decimal, so "10px", "nan" and "0x10" are
  // refused. "1e9" is a number and fails only at the limit for durations. A word that is no
  // modifier counts as a second key name, as in "key Tab alt". The byte C3 opens a two-byte UTF-8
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
      {"key Tab alt", "line 2: key takes one key name (2 given)"},
      {"shot", "line 2: shot takes a file name"},
      {"shot picture.jpg", "line 2: shot takes a file name ending in .png"},
      {"dump   ", "line 2: dump takes a file name"},
  };
  for (const Case& c : cases) {
    // The bad line stands between two good ones, so the number has to be 2, and the good first
    // line must not survive as a step.
    const Script s = Script::parse(std::string("wait 10\n") + c.line + "\ntap 1 1\n");
    ASSERT_FALSE(s.ok()) << c.line;
    EXPECT_EQ(s.error()->message(), c.message);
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
  // The field gets no position and stays at 0,0 with 80 by 20 pixels, so the tap at 10,10 hits it
  // and the button at 100,50 is out of the way.
  auto field = std::make_shared<TextField>();
  field->setName("name");
  field->setType(TextFieldType::Input);
  field->setSize(80, 20);
  stage.addChild(field);

  std::vector<std::string> log;
  button->addEventListener(TouchEvent::kEnd, [&](Event&) {
    // Time is rounded to whole milliseconds: the tap comes after three frames of 1000 / 60 ms,
    // which makes 50.
    log.push_back("save at " + std::to_string(std::lround(host.now())));
    // What a tap sets off for the next frame has happened before the next step.
    stage.clock().delayedCall(0, [&] { log.push_back("next frame"); });
  });
  stage.addEventListener(KeyboardEvent::kKeyDown, [&](Event& e) {
    // The listener hears other keys too, such as the script's Backspace, so it logs just the one.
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

  // "Shirt 1" loses its last character to the Backspace step and keeps the space.
  EXPECT_EQ(field->text(), "Shirt ");
  // Three steps of one frame each came before the tap; the call it scheduled ran in the
  // frame after it.
  EXPECT_EQ(log, (std::vector<std::string>{"save at 50", "next frame", "back"}));
  // Five input steps of one frame each, and the wait.
  EXPECT_NEAR(host.now(), 5 * FrameClock::kFrameMs + 100, 1e-9);
  // The exact set shows that never.txt was not written.
  EXPECT_EQ(dir.files(), (std::set<std::string>{"s.png", "tree.txt"}));
  // The file can be compared with a dump taken now because nothing changes the stage between the
  // dump step and the end of the run.
  EXPECT_EQ(testing_support::readFile(tree), host.dump());
  EXPECT_NE(host.dump().find("TextField \"name\" 0,0 80x20 alpha=1 touch=yes text=\"Shirt \""),
            std::string::npos);
}

TEST(ScriptRun, FailingShotOrDumpStopsTheRun) {
  TempDir dir;
  for (const char* cmd : {"shot", "dump"}) {
    // A new host for each command starts the clock at 0, so a time of 1 means that the first wait
    // ran and the one after the failure did not.
    HeadlessHost host(20, 20);
    const std::string file = (dir / "no-such-folder" / "x.png").string();
    const Script s = Script::parse(std::string("wait 1\n") + cmd + " " + file + "\nwait 50\n");
    ASSERT_TRUE(s.ok());
    const std::optional<ScriptError> err = s.run(host);
    ASSERT_TRUE(err) << cmd;
    // cmd is a plain pointer, so one side is made a std::string to compare the characters and not
    // the addresses.
    EXPECT_EQ(err->message(), std::string("line 2: cannot write ") +
                                  (cmd == std::string("shot") ? "screenshot" : "dump") + " \"" +
                                  file + "\"");
    EXPECT_EQ(host.now(), 1);
  }
}

namespace {

// Everything a reader of `fifo` gets, read on a thread of its own while the script writes.
// Both ends are opened here before the script runs, so that neither open waits: the write
// end held here keeps the reader from seeing the end of the data before the script has
// written, and is given up once it has run (a FIFO renamed over gets nothing, and the
// reader then sees an empty stream instead of waiting for good).
class FifoReader {
 public:
  // The read end has to be opened first: a non-blocking open for writing fails on a FIFO that has
  // no reader. Members are initialised in the order of their declaration, so _reader must stay
  // declared before _keeper.
  explicit FifoReader(const std::filesystem::path& fifo)
      : _reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
        _keeper(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (_reader < 0) return;
    ::fcntl(_reader, F_SETFL, ::fcntl(_reader, F_GETFL) & ~O_NONBLOCK);
    // The read end is back in blocking mode by now; otherwise the first read of an empty FIFO
    // would fail at once and end the loop. The thread starts in the body, when the string it fills
    // has been built.
    _thread = std::thread([this] {
      char buf[4096];
      // read() returns 0 once no write end is open, and that ends the loop; an error ends it as
      // well.
      for (ssize_t n; (n = ::read(_reader, buf, sizeof buf)) > 0;) _bytes.append(buf, n);
    });
  }
  // The bytes, once the script has run.
  const std::string& bytes() {
    // Joining first means that the thread no longer appends while the caller reads the string.
    finish();
    return _bytes;
  }
  ~FifoReader() {
    // Needed when a test leaves before bytes(): destroying a std::thread that is still joinable
    // ends the process. The read end is closed after the join, as the thread reads from it until
    // then.
    finish();
    if (_reader >= 0) ::close(_reader);
  }

 private:
  // The write end is closed before the join, or the thread would wait for more data and the join
  // would never return. A second call does nothing, since the descriptor is then -1 and the thread
  // no longer joinable.
  void finish() {
    if (_keeper >= 0) ::close(_keeper);
    _keeper = -1;
    if (_thread.joinable()) _thread.join();
  }

  int _reader;
  int _keeper;
  std::string _bytes;
  std::thread _thread;
};

// lstat looks at a link itself and not at its target, which is how the tests see that a link is
// still one. A missing path gives 0, which matches no file type.
mode_t typeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out.insert(e.path().filename().string());
  return out;
}

// stat follows links, unlike typeOf, and the mask removes the type bits, leaving the permissions
// with the set-ID and sticky bits.
mode_t permissionsOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// shot and dump write as the command line writes its output: a link's target, a FIFO or a
// device directly, a regular file replaced atomically with its mode kept.
TEST(ScriptRun, ShotAndDumpWriteThroughLinksIntoFifosAndDevicesAndKeepModes) {
  TempDir dir;
  HeadlessHost host(20, 20);
  // Taken once for all the comparisons below: the scripts here only write files and leave the
  // stage as it is.
  const std::string tree = host.dump();
  std::filesystem::create_directory(dir / "real");

  // A symbolic link: its target is written, the link stays.
  std::filesystem::create_symlink("real/tree.txt", dir / "tree-link.txt");
  std::filesystem::create_symlink("real/shot.png", dir / "shot-link.png");
  // The link targets are relative and resolve from the folder of the link, so both files appear
  // under real.
  ASSERT_EQ(Script::parse("dump " + (dir / "tree-link.txt").string() + "\nshot " +
                          (dir / "shot-link.png").string() + "\n")
                .run(host),
            std::nullopt);
  EXPECT_EQ(typeOf(dir / "tree-link.txt"), S_IFLNK);
  EXPECT_EQ(typeOf(dir / "shot-link.png"), S_IFLNK);
  EXPECT_EQ(testing_support::readFile(dir / "real" / "tree.txt"), tree);
  // A PNG file starts with the byte 89 (hex) followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(testing_support::readFile(dir / "real" / "shot.png").substr(1, 3), "PNG");

  // A FIFO is written into, never replaced.
  for (const char* cmd : {"dump", "shot"}) {
    // Both names end in .png because shot accepts nothing else, while dump takes any name.
    const auto fifo = dir / (std::string(cmd) + "-fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be in place before the script runs: opening a FIFO for writing waits for a
    // reader, and so does a write once the pipe is full.
    FifoReader reader(fifo);
    ASSERT_EQ(Script::parse(std::string(cmd) + " " + fifo.string() + "\n").run(host), std::nullopt)
        << cmd;
    const std::string got = reader.bytes();
    EXPECT_EQ(typeOf(fifo), S_IFIFO) << cmd;
    if (cmd == std::string("dump")) {
      EXPECT_EQ(got, tree);
    } else {
      EXPECT_EQ(got.substr(1, 3), "PNG");
    }
  }

  // A regular file is replaced and keeps its mode.
  testing_support::writeFile(dir / "old.png", "old");
  // 0640 is chosen apart from the default: under the common umask 022 a newly made file would have
  // 0644.
  ASSERT_EQ(::chmod((dir / "old.png").c_str(), 0640), 0);
  ASSERT_EQ(Script::parse("shot " + (dir / "old.png").string() + "\n").run(host), std::nullopt);
  EXPECT_EQ(permissionsOf(dir / "old.png"), 0640u);
  EXPECT_EQ(testing_support::readFile(dir / "old.png").substr(1, 3), "PNG");
  // Listing the folder exactly also shows that replacing a file leaves no temporary file behind.
  EXPECT_EQ(dir.files(), (std::set<std::string>{"real", "tree-link.txt", "shot-link.png",
                                                "dump-fifo.png", "shot-fifo.png", "old.png"}));
  EXPECT_EQ(namesIn(dir / "real"), (std::set<std::string>{"tree.txt", "shot.png"}));

  // A character device (the null device, made here where the process may make one) is
  // written into, never replaced.
  const auto device = dir / "null.png";
  // Making a device usually needs privileges; where mknod fails, this part is skipped and the test
  // still passes.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    ASSERT_EQ(
        Script::parse("dump " + device.string() + "\nshot " + device.string() + "\n").run(host),
        std::nullopt);
    EXPECT_EQ(typeOf(device), S_IFCHR);
  }
}

TEST(ScriptRun, ACleanRunReportsNothing) {
  HeadlessHost host(20, 20);
  EXPECT_EQ(Script::parse("").run(host), std::nullopt);
  EXPECT_EQ(Script::parse("wait 20\ndrag 0 0 10 10 50\n").run(host), std::nullopt);
  // The empty script takes no time. The second takes 20 ms of waiting, 50 ms of dragging and one
  // frame more, about 86.67 ms in all.
  EXPECT_NEAR(host.now(), 70 + FrameClock::kFrameMs, 1e-9);
}

TEST(ScriptLoad, ReadsAFileAndReportsAMissingOne) {
  TempDir dir;
  // Line ends of the CR LF kind have to work from a file as well, for a number and for a key name.
  testing_support::writeFile(dir / "ok.txt", "wait 5\r\nkey Tab\r\n");
  const Script ok = Script::load(dir / "ok.txt");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.steps().size(), 2u);
  const Script missing = Script::load(dir / "none.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()->line, 0);
  EXPECT_NE(missing.error()->reason.find("none.txt"), std::string::npos);
  // A folder is no script, not an empty one.
  const Script folder = Script::load(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error()->line, 0);
  EXPECT_EQ(folder.error()->reason,
            "cannot read script \"" + dir.path().string() + "\": it is a folder");
}
