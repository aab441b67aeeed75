#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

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

// The colour of one pixel of a PNG, as 0xRRGGBB.
uint32_t pixelAt(const std::filesystem::path& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << png;
  uint32_t rgb = 0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    rgb = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return rgb;
}

}  // namespace

// The program as a user starts it on a 720x1280 phone profile: the splash comes first, the
// start screen slides in over it and every other screen waits hidden below the view.
TEST(StartupScript, SplashFirstThenTheStartScreenInView) {
  TempDir dir;
  writeFile(dir / "steps.txt",
            "shot splash.png\n"
            "wait 4000\n"
            "shot start.png\n"
            "dump start.txt\n");
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && '" KELMORA_PROGRAM
                          "' --headless --size 720x1280 --documents docs --script steps.txt"
                          " >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << readFile(dir / "err.txt");

  // The splash is centred: above its middle lies the app's mark in the accent blue, where
  // the stage alone would be white.
  const uint32_t mark = pixelAt(dir / "splash.png", 290, 500);
  EXPECT_GT(mark & 0xFF, 0xA0u) << std::hex << mark;
  EXPECT_LT(mark >> 16, 0x40u) << std::hex << mark;
  const std::vector<std::string> tree = lines(readFile(dir / "start.txt"));
  ASSERT_GE(tree.size(), 3u);
  EXPECT_EQ(tree[0], "Stage \"\" 0,0 720x1280 alpha=1 touch=yes");
  EXPECT_TRUE(tree[2].starts_with("    Picture \"splash\"")) << tree[2];
  int startScreens = 0;
  for (const std::string& l : tree) {
    // Only the start screen is visible: the others are parked, hidden, below the view.
    for (const char* parked :
         {"\"MainMenu\"", "\"Tryon\"", "\"NewItem\"", "\"FavoriteDisplay\"", "\"Profile\"",
          "\"SettingsScreen\"", "\"AboutScreen\"", "\"HelpScreen\""})
      EXPECT_EQ(l.find(parked), std::string::npos) << l;
    if (l.starts_with("    Container \"StartScreen\" 0,")) ++startScreens;
  }
  EXPECT_EQ(startScreens, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "docs" / ".kelmora" / "kelmora.db"));
}

#endif
