/*
 * Runs the built program as a separate process with --remove-background and judges it by what a
 * caller can observe: exit status, error text and the file written. Each test makes its own
 * temporary directory, starts the command there through a shell, then reads the output picture
 * with cairo or checks the file system. Status 0 stands for success, 1 for a picture that could
 * not be read, processed or written, and 2 for an option value that is refused. The tests exist
 * only in builds where KELMORA_PROGRAM is defined.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;

#ifdef KELMORA_PROGRAM

namespace {

// The shell changes into dir first, so relative names in args and both capture files land there.
// args reaches the shell as it is, so callers quote paths themselves. Each call overwrites
// err.txt, which therefore holds the messages of the latest run only. The result is the exit
// status, or -1 if the shell did not exit normally.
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
  // Cairo gives the stride in bytes; divided by 4 it counts 32-bit pixels, so y * stride + x
  // indexes a pixel whose top byte is its alpha.
  const int stride = cairo_image_surface_get_stride(png) / 4;
  EXPECT_EQ(data[0] >> 24, 0u);                      // the white corner is gone
  EXPECT_EQ(data[160 * stride + 160] >> 24, 0xFFu);  // the dress in the middle stays
  cairo_surface_destroy(png);
}

// --cut-out smart: the automatic smart cut seeded from the same flood fill, with a soft
// edge: on a plain background it keeps what the flood fill keeps and softens its edge.
TEST(RemoveBackgroundCommand, SmartCutOutWritesTheSoftEdgedCut) {
  TempDir dir;
  const std::string in = std::string(KELMORA_FIXTURES_DIR) + "/photos/clothes-dress.jpg";
  ASSERT_EQ(run(dir, "--remove-background '" + in + "' flood.png --view-width 320"), 0);
  ASSERT_EQ(run(dir, "--remove-background '" + in + "' smart.png --view-width 320 --cut-out smart"),
            0)
      << readFile(dir / "err.txt");
  cairo_surface_t* flood = cairo_image_surface_create_from_png((dir / "flood.png").c_str());
  cairo_surface_t* smart = cairo_image_surface_create_from_png((dir / "smart.png").c_str());
  ASSERT_EQ(cairo_surface_status(smart), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(smart), 320);
  ASSERT_EQ(cairo_image_surface_get_height(smart), 320);
  const auto* f = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(flood));
  const auto* s = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(smart));
  // One stride serves both pictures, which holds because both runs use the same view width and so
  // give rows of equal length.
  const int stride = cairo_image_surface_get_stride(smart) / 4;
  int soft = 0, differ = 0, kept = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t a = s[y * stride + x] >> 24, b = f[y * stride + x] >> 24;
      soft += a > 0 && a < 255;
      // Counts pixels that changed sides of half opacity: alpha 200 against 255 is no difference,
      // 100 against 255 is one.
      differ += (a > 127) != (b > 127);
      kept += b > 127;
    }
  EXPECT_GT(soft, 100) << "the edge is soft";
  // At most a twentieth may differ: with 40000 pixels kept, differ must stay below 2000. A flood
  // fill that kept nothing fails too, since no count is below 0.
  EXPECT_LT(differ, kept / 20) << "the cut is the flood fill's, but for its soft edge";
  EXPECT_EQ(s[160 * stride + 160] >> 24, 0xFFu);
  EXPECT_EQ(s[0] >> 24, 0u);
  cairo_surface_destroy(flood);
  cairo_surface_destroy(smart);
  EXPECT_EQ(run(dir, "--remove-background '" + in + "' x.png --cut-out magic"), 2);
  EXPECT_NE(readFile(dir / "err.txt").find("bad cut-out 'magic'"), std::string::npos);
}

TEST(RemoveBackgroundCommand, UnreadableInputGivesOneLineAndStatus1) {
  TempDir dir;
  EXPECT_EQ(run(dir, "--remove-background missing.jpg out.png"), 1);
  const std::string err = readFile(dir / "err.txt");
  EXPECT_NE(err.find("missing.jpg"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  // No in.jpg exists here, yet the status is 2 and not 1: the threshold is refused before the
  // missing input matters.
  EXPECT_EQ(run(dir, "--remove-background in.jpg out.png --threshold 300"), 2);
}

// The output is written where the name leads: through a symbolic link into its target (the
// link stays), straight into a FIFO, and over a regular file whose mode it keeps.
TEST(RemoveBackgroundCommand, WritesThroughALinkIntoAFifoAndKeepsAFilesMode) {
  TempDir dir;
  const std::string in = std::string(KELMORA_FIXTURES_DIR) + "/photos/clothes-dress.jpg";
  const std::string args = " --view-width 64";
  // Searching backwards from position 0 can match only at the start, so this tests for the
  // eight-byte PNG signature as a prefix.
  auto isPng = [](const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; };

  std::filesystem::create_directory(dir / "real");
  // The link's target is relative to the link's own directory and does not exist yet, so the
  // command has to create it through the link.
  std::filesystem::create_symlink("real/target.png", dir / "link.png");
  ASSERT_EQ(run(dir, "--remove-background '" + in + "' link.png" + args), 0)
      << readFile(dir / "err.txt");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
  EXPECT_TRUE(isPng(readFile(dir / "real" / "target.png")));
  // Nothing is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // A reader at the other end, as a shell pipeline would have (one that gives up, should the
  // command never open the FIFO).
  const std::string piped = "cd '" + dir.path().string() +
                            "' && { timeout 60 cat pipe >from-pipe.png & '" +
                            KELMORA_PROGRAM "' --remove-background '" + in + "' pipe" + args +
                            " 2>err.txt; status=$?; wait; exit $status; }";
  // Opening a FIFO for writing blocks until a reader opens it, so cat starts first, in the
  // background. The command's status is saved before wait replaces $?, and wait lets cat finish
  // from-pipe.png before it is read below.
  const int raw = std::system(piped.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << readFile(dir / "err.txt");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(isPng(readFile(dir / "from-pipe.png")));

  {
    // The inner scope closes the stream, so the old content is on disk before the command runs.
    std::ofstream old(dir / "private.png");
    old << "old";
  }
  std::filesystem::permissions(dir / "private.png", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  ASSERT_EQ(run(dir, "--remove-background '" + in + "' private.png" + args), 0)
      << readFile(dir / "err.txt");
  ASSERT_EQ(::stat((dir / "private.png").c_str(), &st), 0);
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(isPng(readFile(dir / "private.png")));
}

// A device is written as it is, never replaced: a full one fails with its reason.
TEST(RemoveBackgroundCommand, AFullDeviceIsReportedAndStaysADevice) {
  TempDir dir;
  const std::string in = std::string(KELMORA_FIXTURES_DIR) + "/photos/clothes-dress.jpg";
  // /dev/full opens normally but fails every write with ENOSPC, so the error arises while writing,
  // not while opening.
  std::filesystem::create_symlink("/dev/full", dir / "full.png");
  EXPECT_EQ(run(dir, "--remove-background '" + in + "' full.png --view-width 64"), 1);
  const std::string err = readFile(dir / "err.txt");
  EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  struct stat st;
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "full.png"));
}

// Each refusal is one line with its own reason, and nothing is written.
TEST(RemoveBackgroundCommand, EachRefusalIsOneLineWithItsReason) {
  TempDir dir;
  const std::string photo13 = std::string(KELMORA_FIXTURES_DIR) + "/photos/person-13mp.jpg";
  // A picture thinner than a row at the view width, and one too long a side for any picture.
  const std::vector<uint8_t> thin = codec_test::writePngWithLibpng(
      1000, 1, PNG_COLOR_TYPE_GRAY, 8, false, {std::vector<uint8_t>(1000, 9)});
  // 60000 pixels in all is far below the megapixel limit, so only the side limit can refuse this
  // one.
  const std::vector<uint8_t> longSide = codec_test::writePngWithLibpng(
      60000, 1, PNG_COLOR_TYPE_GRAY, 8, false, {std::vector<uint8_t>(60000, 9)});
  // At a view width of 16384 the height becomes 30 * 16384 / 10 = 49152. That breaks both limits,
  // and the side limit has to be the one reported.
  const std::vector<uint8_t> tall = codec_test::writePngWithLibpng(
      10, 30, PNG_COLOR_TYPE_GRAY, 8, false,
      std::vector<std::vector<uint8_t>>(30, std::vector<uint8_t>(10, 9)));
  for (auto [name, bytes] : {std::pair{"thin.png", &thin}, std::pair{"long.png", &longSide},
                             std::pair{"tall.png", &tall}}) {
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes->data()),
            static_cast<std::streamsize>(bytes->size()));
  }
  struct Case {
    std::string args, reason, notSaid;
  };
  // The photo, 3120x4208 upright, would become about 16384x22097: each side fits, but some 362
  // megapixels do not.
  const Case cases[] = {
      {"'" + photo13 + "' out.png --view-width 16384",
       "more than the 24 megapixels a picture may have", ""},
      {"tall.png out.png --view-width 16384", "16384x49152, more than the 32767 pixels a side",
       "megapixels"},
      {"thin.png out.png", "The source has no pixels.", ""},
      {"long.png out.png", "60000x1, more than the 32767 pixels a side may have", "megapixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(dir, "--remove-background " + c.args), 1);
    const std::string err = readFile(dir / "err.txt");
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // An empty notSaid means there is nothing to rule out; searching for it would match at
    // position 0 and fail the case.
    if (!c.notSaid.empty()) {
      EXPECT_EQ(err.find(c.notSaid), std::string::npos) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  }
}

#endif
