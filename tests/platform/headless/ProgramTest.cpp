/*
 * Starts the built program as a child process, once or more per test, and checks what a caller at
 * the shell can see: the exit status, both output streams and the files left behind. A test makes
 * its own folder, writes scripts into it and passes an argument string to one helper, which
 * returns the captured result. Exact comparisons of folders and streams are used where extra
 * output would be a failure too. The tests are built only where KELMORA_PROGRAM is defined, and it
 * has to be a string literal because it is pasted between other literals.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

#ifdef KELMORA_PROGRAM

namespace {

// A status of -1 means that there is no exit code, which no exiting program can report, as codes
// run from 0 to 255.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with `args` in `dir` (the current folder of the run), without a display.
Outcome runProgram(const TempDir& dir, const std::string& args) {
  // A run without --documents uses the documents folder of a home of its own beside the
  // test's folder, never the user's (nor one that another run holds locked).
  const std::string home = dir.path().string() + "-home";
  // The folders are quoted for the shell but args is not, so the shell splits it into separate
  // options. The output names are relative and land in dir because of the cd before them.
  const std::string cmd = "cd '" + dir.path().string() + "' && mkdir -p '" + home +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DOCUMENTS_DIR HOME='" +
                          home + "' XDG_CONFIG_HOME='" + home + "/.config' '" KELMORA_PROGRAM "' " +
                          args + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(cmd.c_str());
  Outcome o;
  // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = readFile(dir / "stdout.txt");
  o.err = readFile(dir / "stderr.txt");
  // The captures have to go before a test lists the folder, or they would count as files of the
  // program.
  std::filesystem::remove(dir / "stdout.txt");
  std::filesystem::remove(dir / "stderr.txt");
  std::filesystem::remove_all(home);
  return o;
}

}  // namespace

TEST(Program, PlaysAScriptHeadlessWithFilesRelativeToTheCurrentFolder) {
  TempDir dir;
  writeFile(dir / "steps.txt",
            "# the app's first moment: the splash on an otherwise empty stage\n"
            "tap 10 10\n"
            "wait 100\n"
            "shot first.png\n"
            "dump tree.txt\n");
  const Outcome o = runProgram(dir, "--headless --size 120x80 --documents docs --script steps.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  // The splash is centred: (120 - 48) / 2 = 36 across and (80 - 48) / 2 = 16 down.
  EXPECT_EQ(readFile(dir / "tree.txt"),
            "Stage \"\" 0,0 120x80 alpha=1 touch=yes\n"
            "  Container \"Main\" 36,16 48x48 alpha=1 touch=yes\n"
            "    Picture \"splash\" 36,16 48x48 alpha=1 touch=yes\n");
  // cairo returns a surface even when it fails, so the status is checked before the size is read.
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "first.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 120);
  EXPECT_EQ(cairo_image_surface_get_height(png), 80);
  cairo_surface_destroy(png);
  // The documents folder holds the instance's lock and nothing else yet: the splash
  // alone touches no data.
  EXPECT_EQ(dir.files(), (std::set<std::string>{"steps.txt", "first.png", "tree.txt", "docs"}));
  std::set<std::string> docs;
  // The iterator reports folders as well as files, hence .kelmora is expected beside the lock
  // inside it.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "docs"))
    docs.insert(std::filesystem::relative(e.path(), dir / "docs").string());
  EXPECT_EQ(docs, (std::set<std::string>{".kelmora", ".kelmora/kelmora.lock"}));
}

TEST(Program, BadScriptsExitWithStatus2AndTheLine) {
  TempDir dir;
  writeFile(dir / "syntax.txt", "wait 10\nshot early.png\njump 3\n");
  Outcome o = runProgram(dir, "--headless --script syntax.txt");
  EXPECT_EQ(o.status, 2);
  // The match is exact, so nothing else may reach standard error when the script does not parse.
  EXPECT_EQ(o.err, "line 3: unknown command \"jump\"\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "early.png"));  // nothing ran

  writeFile(dir / "runtime.txt", "shot early.png\n\ntap @Nowhere\nshot late.png\n");
  o = runProgram(dir, "--headless --script runtime.txt");
  EXPECT_EQ(o.status, 2);
  // The app's debug log shares standard error; the script's failure is the last line.
  EXPECT_TRUE(o.err.ends_with("line 3: no touchable object named \"Nowhere\"\n")) << o.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "early.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "late.png"));

  o = runProgram(dir, "--headless --script missing.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("missing.txt"), std::string::npos) << o.err;

  // A folder named as the script: one line, and the app never starts.
  std::filesystem::create_directory(dir / "steps");
  // The documents folder is named only to give a sign of a start: it would exist had the app come
  // up.
  o = runProgram(dir, "--headless --documents docs --script steps");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "kelmora: cannot read script \"steps\": it is a folder\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "docs"));
}

TEST(Program, CommandLine) {
  TempDir dir;
  Outcome o = runProgram(dir, "--help");
  EXPECT_EQ(o.status, 0);
  for (const char* word : {"--size", "--documents", "--headless", "--script", "--help", "tap X Y",
                           "tap @NAME", "drag", "type", "key", "wait", "shot", "dump"}) {
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
  }

  // Without a script the run has to end by itself, or system() would never return.
  o = runProgram(dir, "--headless");
  EXPECT_EQ(o.status, 0) << o.err;

  struct Case {
    const char* args;
    const char* error;
  } bad[] = {
      {"--frobnicate", "kelmora: unknown option '--frobnicate'"},
      {"--size 640", "kelmora: bad size '640' (expected WxH, e.g. 640x960)"},
      {"--size 0x10", "kelmora: bad size '0x10' (expected WxH, e.g. 640x960)"},
      {"--size=64x48x2", "kelmora: bad size '64x48x2' (expected WxH, e.g. 640x960)"},
      {"--headless --size", "kelmora: option --size needs a value"},
      {"--headless=yes", "kelmora: option --headless takes no value"},
      {"stray", "kelmora: unknown option 'stray'"},
  };
  for (const Case& c : bad) {
    // A bad option gives status 2 and exactly two lines: the reason and the hint.
    o = runProgram(dir, c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.err, std::string(c.error) + "\nTry 'kelmora --help'.\n") << c.args;
  }
}

#endif  // KELMORA_PROGRAM
