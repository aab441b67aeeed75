/*
 * Runs photo imports over small PNGs drawn into a temporary folder and checks what comes back. The
 * fixture supplies the folder, the settings and a clock that moves on when a test calls tick(),
 * and the import hands its results over during those ticks. PhotoImport::process does the work for
 * one file directly, which gives the tests an original to save as already owned, or a full result
 * to compare a preview with. Duplicates rest on the content hash, so the hash is also tested alone
 * on hand-made buffers.
 */
#include "app/apputils/PhotoImport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"
#include "tests/support/TempDir.h"

using kelmora::PhotoImport;
using testing_support::TempDir;

namespace {

// Small photos in a folder: a dark square on a light background, a plain PNG each; a clock
// that waits for the workers at each tick, as headless runs do.
struct ImportTest : ::testing::Test {
  TempDir dir;
  platform::FrameClock clock;
  double now = 0;
  // The 40 comes back as the width of the cut, the 3 as the number of workers started when there
  // are files enough.
  PhotoImport::Settings settings{40, 0, 30, 3};

  ImportTest() { clock.setWaitsForBackgroundWork(true); }

  std::filesystem::path photo(const std::string& name, uint32_t square) {
    auto b = platform::PixelBuffer::create(60, 80);
    b->fillRect({0, 0, 60, 80}, 0xFFF0F0F0);
    // The square sits in the middle with 15 pixels of background left and right and 20 above and
    // below, so corners are background and the centre is subject.
    b->fillRect({15, 20, 30, 40}, square);
    return write(name, *b);
  }
  std::filesystem::path write(const std::string& name, const platform::PixelBuffer& b) {
    const std::filesystem::path file = dir / name;
    cairo_surface_flush(b.surface());
    EXPECT_EQ(cairo_surface_write_to_png(b.surface(), file.c_str()), CAIRO_STATUS_SUCCESS);
    return file;
  }
  void tick() {
    // Time has to grow from tick to tick, so the fixture carries it on by one frame.
    now += platform::FrameClock::kFrameMs;
    clock.tick(now);
  }
};

}  // namespace

TEST_F(ImportTest, EveryFileComesBackInOrderWithItsCutItsReasonOrAsADuplicate) {
  const auto shirt = photo("shirt.png", 0xFF203080);
  const auto scarf = photo("scarf.png", 0xFF802030);
  const auto hat = photo("hat.png", 0xFF208030);
  const std::filesystem::path broken = dir / "broken.jpg";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // import reads it.
  std::ofstream(broken) << "not a picture";
  // The scarf is in the wardrobe already: its original is the one an import makes of it.
  const PhotoImport::Result scarfAlone = PhotoImport::process(scarf, settings);
  ASSERT_TRUE(scarfAlone.original);
  // Saved under a name of its own, so the match with scarf.png has to come from the picture and
  // not from the file name.
  const auto saved = write("saved-original.png", *scarfAlone.original);

  PhotoImport import(clock, settings);
  std::vector<PhotoImport::Result> got;
  bool done = false;
  import.start({shirt, broken, scarf, dir / "missing.jpg", hat}, {saved, dir / "gone.png"},
               {[&](PhotoImport::Result r) { got.push_back(std::move(r));
}
, [&] { done = true; }
});
EXPECT_EQ(import.total(), 5u);
// Ten ticks are twice what five results need; the bound makes an import that never finishes fail
// below instead of hanging.
for (int i = 0; i < 10 && !done; ++i) {
  const size_t before = got.size();
  tick();
  EXPECT_LE(got.size(), before + 1) << "one result a tick on a waiting clock";
}
ASSERT_TRUE(done);
// The loop below indexes expect by result, so a different count must stop the test here.
ASSERT_EQ(got.size(), 5u);
struct Expect {
  const char* name;
  bool readable;
  bool duplicate;
};
const Expect expect[] = {{"shirt.png", true, false},
                         {"broken.jpg", false, false},
                         {"scarf.png", true, true},
                         {"missing.jpg", false, false},
                         {"hat.png", true, false}};
for (size_t i = 0; i < got.size(); ++i) {
  SCOPED_TRACE(expect[i].name);
  // Several workers may finish in any order, yet results arrive in the order the files were given.
  EXPECT_EQ(got[i].index, i);
  EXPECT_EQ(got[i].file.filename(), expect[i].name);
  EXPECT_EQ(got[i].error.empty(), expect[i].readable) << got[i].error;
  EXPECT_EQ(got[i].duplicate, expect[i].duplicate);
  if (!expect[i].readable) {
    EXPECT_FALSE(got[i].cut);
    continue;
  }
  ASSERT_TRUE(got[i].cut);
  // Cut at the view's width: the corner's background gone, the square's middle kept.
  EXPECT_EQ(got[i].cut->width(), 40);
  EXPECT_EQ(got[i].original->height(), got[i].cut->height());
  EXPECT_EQ(got[i].cut->getPixel32(1, 1) >> 24, 0u);
  // Scaling 60 to 40 is two thirds, so (20, 26) comes from about (30, 39) in the photo, inside the
  // square.
  EXPECT_EQ(got[i].cut->getPixel32(20, 26) >> 24, 0xFFu);
  EXPECT_EQ(got[i].original->getPixel32(1, 1) >> 24, 0xFFu) << "the original keeps its ground";
}
EXPECT_NE(got[0].hash, got[4].hash) << "different pictures, different hashes";
EXPECT_EQ(import.workers(), 0u);
EXPECT_FALSE(import.running());
}

TEST_F(ImportTest, CancelStopsTheWorkersAndNothingMoreArrives) {
  std::vector<std::filesystem::path> files;
  // Blue rises by 0x10 a file, from 0x00 to 0xB0, so no two pictures are alike. Twelve files
  // outlast the two ticks before the cancel.
  for (int i = 0; i < 12; ++i)
    files.push_back(photo("p" + std::to_string(i) + ".png", 0xFF000000u + 0x10u * i));
  PhotoImport import(clock, settings);
  size_t heard = 0;
  bool done = false;
  import.start(files, {}, {[&](PhotoImport::Result) { ++heard;
}
, [&] { done = true; }
});
EXPECT_EQ(import.workers(), 3u);
tick();
tick();
EXPECT_EQ(heard, 2u);
import.cancel();
// The workers are gone as soon as cancel() returns, without another tick.
EXPECT_EQ(import.workers(), 0u);
EXPECT_FALSE(import.running());
for (int i = 0; i < 5; ++i) tick();
EXPECT_EQ(heard, 2u);
EXPECT_FALSE(done) << "a cancelled import is not done";

// The same import object starts again afresh.
  import.start({files[0]}, {}, {[&](PhotoImport::Result) { ++heard;
  }
  , [&] { done = true; }
  });
  // With one file, a single tick brings both its result and the done call.
  tick();
  EXPECT_EQ(heard, 3u);
  EXPECT_TRUE(done);
  }

  TEST(PhotoImportHash, TellsSizeAndEveryPixelApart) {
    auto a = platform::PixelBuffer::create(4, 3);
    a->fillRect({0, 0, 4, 3}, 0xFF102030);
    // Both shapes hold twelve pixels of one colour, so nothing but the dimensions can tell their
    // hashes apart.
    auto b = platform::PixelBuffer::create(3, 4);
    b->fillRect({0, 0, 3, 4}, 0xFF102030);
    auto c = platform::PixelBuffer::create(4, 3);
    c->fillRect({0, 0, 4, 3}, 0xFF102030);
    EXPECT_EQ(PhotoImport::contentHash(*a), PhotoImport::contentHash(*c));
    EXPECT_NE(PhotoImport::contentHash(*a), PhotoImport::contentHash(*b));
    // The last pixel changes by one step of blue, the smallest difference at the far end of the
    // buffer.
    c->setPixel32(3, 2, 0xFF102031);
    EXPECT_NE(PhotoImport::contentHash(*a), PhotoImport::contentHash(*c));
  }

  TEST_F(ImportTest, APreviewImportKeepsOnlyASmallCutAndTheSameHash) {
    const auto shirt = photo("shirt.png", 0xFF203080);
    const PhotoImport::Result whole = PhotoImport::process(shirt, settings);
    PhotoImport::Settings small = settings;
    small.previewSide = 10;
    const PhotoImport::Result preview = PhotoImport::process(shirt, small);
    ASSERT_TRUE(whole.cut);
    EXPECT_FALSE(preview.cut);
    EXPECT_FALSE(preview.original);
    ASSERT_TRUE(preview.preview);
    // The photo is upright, so its height is the long side; the range of 9 to 10 leaves room for
    // rounding.
    const int longSide = std::max(preview.preview->width(), preview.preview->height());
    EXPECT_LE(longSide, 10);
    EXPECT_GE(longSide, 9) << "shrunk to about the side asked for";
    EXPECT_EQ(preview.preview->getPixel32(0, 0) >> 24, 0u) << "a shrunk cut-out, background gone";
    EXPECT_EQ(preview.hash, whole.hash) << "duplicates are told by the view-sized original";
    EXPECT_FALSE(whole.preview);
  }
