/*
 * Runs the built program as a separate process on a script in a temporary folder, then judges it
 * by its exit code, its output and the display tree it dumped. The test exists only where the
 * build defines `KELMORA_PROGRAM`.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

#ifdef KELMORA_PROGRAM

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Matches a whole line, so a message with anything before or after it does not count.
bool holds(const std::vector<std::string>& all, const std::string& line) {
  return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace

// The headless program plays a Facebook login from a script: the user closes the browser
// once, then logs in; each request is in the log and the app ends on the main menu.
TEST(FacebookScript, ACancelledLoginThenALoginThatStartsTheApp) {
  TempDir dir;
  // The cancel follows the first tap, while the successful answer is given before the second tap.
  writeFile(dir / "steps.txt",
            "wait 3000\n"
            "tap @facebook_button\n"
            "facebook cancel\n"
            "wait 100\n"
            "facebook login 1029384756 Ada Lovelace\n"
            "tap @facebook_button\n"
            "wait 1500\n"
            "dump menu.txt\n");
  // The `cd` makes the relative paths, `docs` and `menu.txt` included, land in the temporary
  // folder.
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && '" KELMORA_PROGRAM
                          "' --headless --size 640x960 --documents docs --script steps.txt"
                          " >out.txt 2>err.txt";
  // `std::system` returns a wait status, so a normal exit must be established before the exit code
  // is read.
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << readFile(dir / "err.txt");

  const std::vector<std::string> log = lines(readFile(dir / "out.txt") + readFile(dir / "err.txt"));
  const std::string login = "social: facebook login permissions=\"user_likes,user_photos,email\"";
  // One request for each tap, the cancelled login included.
  EXPECT_EQ(std::count(log.begin(), log.end(), login), 2) << readFile(dir / "out.txt");
  EXPECT_TRUE(holds(log, "Canceled facebook login."));
  EXPECT_TRUE(holds(log, "Logged in to facebook!"));
  EXPECT_TRUE(
      holds(log, "social: facebook request \"me\" fields=\"id,name,gender,location,email\""));
  const std::string tree = readFile(dir / "menu.txt");
  EXPECT_NE(tree.find("Container \"MainMenu\" 0,0"), std::string::npos) << tree;
}

#endif
