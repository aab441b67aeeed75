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

// A script with a live test pipeline as the camera: a new piece is described, "Take a
// Photo" opens the preview over the whole view, the shutter's shot reaches the picture
// editor.
TEST(CameraScript, TheShutterOfATestPipelineGivesTheEditorItsPhoto) {
  TempDir dir;
  writeFile(dir / "steps.txt",
            "wait 2600\n"
            "tap @register_button\n"
            "tap @userReg_tf\ntype mia\n"
            "tap @passReg_tf\ntype pw\n"
            "tap @passRepeatReg_tf\ntype pw\n"
            "tap @registerDone\nwait 900\n"
            "tap @Tops\nwait 900\n"
            "tap @addButton\nwait 900\n"
            "tap @name_tf\ntype Striped top\nkey Enter\n"
            "tap @selectType\ntap @Blouse\ntap @filterAddDone\n"
            "tap @selectOccasion\ntap @Casual\ntap @filterAddDone\n"
            "tap @selectSeason\ntap @Summer\ntap @filterAddDone\n"
            "tap @photoButton\n"
            "tap @newItemTake\n"
            "wait 200\n"
            "shot preview.png\n"
            "dump preview.txt\n"
            "tap @cameraShutter\n"
            "wait 1000\n"
            "dump editor.txt\n");
  const std::string cmd =
      "cd '" + dir.path().string() +
      "' && '" KELMORA_PROGRAM
      "' --headless --documents docs --script steps.txt --camera-source "
      "'videotestsrc is-live=true pattern=solid-color foreground-color=0xFF10C040 ! "
      "capsfilter caps=video/x-raw,width=320,height=240' >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << readFile(dir / "err.txt");

  // The frames cover the view; the shutter sits in the bar at the bottom.
  const std::string preview = readFile(dir / "preview.txt");
  EXPECT_NE(preview.find("\"cameraPreview\""), std::string::npos);
  EXPECT_NE(preview.find("\"cameraShutter\""), std::string::npos);
  EXPECT_EQ(pixelAt(dir / "preview.png", 320, 300), 0x10C040u);
  EXPECT_EQ(pixelAt(dir / "preview.png", 320, 875), 0xFFFFFFu) << "the shutter's disc";

  const std::string editor = readFile(dir / "editor.txt");
  EXPECT_EQ(editor.find("\"cameraPreview\""), std::string::npos) << "the preview is gone";
  EXPECT_NE(editor.find("Container \"pictureEditor\""), std::string::npos);
}

#endif
