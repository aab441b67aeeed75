#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;

#ifdef KELMORA_PROGRAM

namespace {

int run(const TempDir& dir, const std::string& args) {
  const std::string cmd =
      "cd '" + dir.path().string() + "' && '" KELMORA_PROGRAM "' " + args + " >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(RemoveBackgroundCommand, WritesTheProcessedPictureWithATransparentBackground) {
  TempDir dir;
  const std::string in = std::string(KELMORA_FIXTURES_DIR) + "/photos/clothes-dress.jpg";
  ASSERT_EQ(run(dir, "--remove-background '" + in + "' out.png --threshold 30 --view-width 320"), 0)
      << readFile(dir / "err.txt");
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "out.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 320);  // scaled to the view width
  EXPECT_EQ(cairo_image_surface_get_height(png), 320);
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
  const int stride = cairo_image_surface_get_stride(png) / 4;
  EXPECT_EQ(data[0] >> 24, 0u);                      // the white corner is gone
  EXPECT_EQ(data[160 * stride + 160] >> 24, 0xFFu);  // the dress in the middle stays
  cairo_surface_destroy(png);
}

TEST(RemoveBackgroundCommand, UnreadableInputGivesOneLineAndStatus1) {
  TempDir dir;
  EXPECT_EQ(run(dir, "--remove-background missing.jpg out.png"), 1);
  const std::string err = readFile(dir / "err.txt");
  EXPECT_NE(err.find("missing.jpg"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  EXPECT_EQ(run(dir, "--remove-background in.jpg out.png --threshold 300"), 2);
}

#endif
