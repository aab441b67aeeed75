/*
 * Checks where the platform layer finds its folders, and what the headless device reports. The
 * documents folder is tested first as a pure parse of user-dirs text, then end to end through
 * environment variables and files in a temporary home. Environment variables belong to the whole
 * process, so a small scope guard sets them and restores them in reverse order of construction.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/device/DeviceInfo.h"
#include "platform/device/Paths.h"
#include "platform/headless/HeadlessHost.h"
#include "tests/support/TempDir.h"

using namespace platform;

TEST(Paths, DocumentsFolderFromUserDirs) {
  const std::filesystem::path home = "/home/ana";
  struct Case {
    const char* text;
    std::optional<std::filesystem::path> dir;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/home/ana/Dokumente"},
      {"# comment\n  XDG_DOCUMENTS_DIR=\"/data/docs/\"  \n", "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/ana/b"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt},  // the home folder: none
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", std::nullopt},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"", std::nullopt},
  };
  // The last assignment wins, a trailing slash is dropped, and nullopt means the text names no
  // usable folder. $HOMEWORK must not be read as $HOME followed by "WORK", which would give
  // /home/anaWORK.
  for (const Case& c : cases) EXPECT_EQ(documentsDirFromUserDirs(c.text, home), c.dir) << c.text;
}

namespace {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  // A null value removes the variable. The name is kept as a bare pointer, so it must outlive the
  // object; the string literals used here do.
  ScopedEnv(const char* name, const char* value) : _name(name) {
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    if (const char* old = std::getenv(name)) _old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (_old) {
      setenv(_name, _old->c_str(), 1);
    } else {
      unsetenv(_name);
    }
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

}  // namespace

TEST(Paths, DocumentsFolderOfTheUser) {
  testing_support::TempDir home;
  // Declared after the temporary folder, so HOME is put back before that folder object is
  // destroyed.
  ScopedEnv h("HOME", home.path().c_str()), config("XDG_CONFIG_HOME", nullptr),
      docs("XDG_DOCUMENTS_DIR", nullptr);
  EXPECT_EQ(documentsDir(), home / "Documents");

  {
    // The inner scope unsets the variable again before the file-based cases run.
    ScopedEnv env("XDG_DOCUMENTS_DIR", "/srv/papers");
    EXPECT_EQ(documentsDir(), "/srv/papers");
  }

  std::filesystem::create_directories(home / ".config");
  testing_support::writeFile(home / ".config" / "user-dirs.dirs",
                             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(documentsDir(), home / "Dokumente");

  // XDG_CONFIG_HOME moves the file.
  std::filesystem::create_directories(home / "elsewhere");
  testing_support::writeFile(home / "elsewhere" / "user-dirs.dirs",
                             "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
  ScopedEnv moved("XDG_CONFIG_HOME", (home / "elsewhere").c_str());
  EXPECT_EQ(documentsDir(), home / "Papiers");
}

TEST(Paths, InstallFolderIsTheExecutablesAndHoldsTheAssets) {
  // The test binary lies in the build folder, beside the copied assets.
  EXPECT_TRUE(std::filesystem::is_directory(installDir() / "assets" / "fonts")) << installDir();
  // Both sides are canonicalised so that links or ".." in either path do not matter.
  EXPECT_EQ(std::filesystem::weakly_canonical(installDir() / "assets"),
            std::filesystem::weakly_canonical(KELMORA_ASSETS_DIR));
}

TEST(DeviceInfo, HeadlessReportsLinuxAndTheStageSize) {
  // The host must exist before the query, which takes no argument yet reports this host's size.
  HeadlessHost host(360, 640);
  const DeviceInfo info = currentDevice();
  EXPECT_EQ(info.platformId, "LNX");
  EXPECT_EQ(info.screenWidth, 360);
  EXPECT_EQ(info.screenHeight, 640);
}
