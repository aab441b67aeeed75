#include "platform/media/PickedPictureReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/media/Exif.h"
#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/TempDir.h"

using namespace platform;
using codec_test::fixture;

namespace {

// A clock that, like the headless back end's, waits for background decodes at the tick
// that hands them over.
struct ReaderTest : testing::Test {
  FrameClock clock;
  double now = 0;
  // Tests that read several files reset this before each read, since an old result would otherwise
  // pass for the new answer.
  std::optional<DecodedImage> result;
  int results = 0;

  // Without this, the number of ticks a decode takes would depend on how fast the background work
  // runs, and checks after a single tick() could fail at random.
  ReaderTest() { clock.setWaitsForBackgroundWork(true); }
  void tick() { clock.tick(now += FrameClock::kFrameMs); }
  PickedPictureReader::Done record() {
    return [this](DecodedImage d) {
      result = std::move(d);
      ++results;
    };
  }
};

}  // namespace

TEST_F(ReaderTest, ReadsASynchronousHandleUprightOnALaterTick) {
  PickedPictureReader reader(clock);
  const MediaHandle handle = MediaHandle::ready(fixture("exif/f-orient6.jpg"));
  reader.read(handle, record());
  EXPECT_TRUE(reader.reading());
  EXPECT_EQ(reader.handle(), handle);
  EXPECT_FALSE(result) << "never inside read()";
  tick();
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->ok()) << result->error;
  // Stored 80x40 with orientation 6: upright it stands 40x80.
  EXPECT_EQ(result->exifOrientation, exif::kRotated90Clockwise);
  EXPECT_EQ(result->pixels->width(), 40);
  EXPECT_EQ(result->pixels->height(), 80);
  EXPECT_FALSE(reader.reading());
  EXPECT_EQ(reader.handle(), handle) << "the handle stays kept";
}

TEST_F(ReaderTest, AnAsynchronousHandleIsReadOnlyOnceItsDataIsComplete) {
  PickedPictureReader reader(clock);
  MediaHandle handle = MediaHandle::pending();
  reader.read(handle, record());
  // Several ticks go by without a file, to show that the read waits for the handle and not for a
  // number of frames.
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_FALSE(result) << "the data is not there yet";
  EXPECT_TRUE(reader.reading());
  handle.finish(fixture("photos/person-512.png"));
  tick();
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->ok()) << result->error;
  EXPECT_EQ(result->exifOrientation, exif::kNoOrientation);
  EXPECT_EQ(result->pixels->width(), 512);

  MediaHandle failing = MediaHandle::pending();
  reader.read(failing, record());
  failing.fail("the cloud is unreachable");
  // `result` still holds the picture from the first read, so only the count can show that the
  // failure has not been answered yet.
  EXPECT_EQ(results, 1) << "a failure is answered on a tick too";
  tick();
  ASSERT_EQ(results, 2);
  EXPECT_FALSE(result->ok());
  EXPECT_EQ(result->error, "the cloud is unreachable");
}

TEST_F(ReaderTest, BadFilesGiveAReasonAndNoPixels) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "notes.jpg", "these are words, not a picture");
  testing_support::writeFile(dir.path() / "empty.png", "");
  // The cases fail at different points: picture data that breaks off, text under a picture's
  // extension, no bytes, no file, and a path that is not a file. One reader serves them all, so a
  // failed read must leave it usable for the next.
  const std::filesystem::path cases[] = {
      fixture("bad/truncated.jpg"),
      dir.path() / "notes.jpg",
      dir.path() / "empty.png",
      dir.path() / "missing.jpg",
      dir.path(),  // a folder
  };
  PickedPictureReader reader(clock);
  for (const auto& file : cases) {
    SCOPED_TRACE(file.string());
    result.reset();
    reader.read(MediaHandle::ready(file), record());
    tick();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(result->pixels, nullptr);
    EXPECT_FALSE(result->error.empty());
  }

  result.reset();
  // An empty handle never runs its whenDone() callback, so a reader that merely waited for it
  // would never answer.
  reader.read(MediaHandle(), record());
  tick();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok()) << "an empty handle";
  MediaHandle noFile = MediaHandle::pending();
  result.reset();
  reader.read(noFile, record());
  // Finishing with an empty path ends the wait but leaves nothing to open, which has to come out
  // as a failure, not as silence.
  noFile.finish("");
  tick();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok()) << "a handle that names no file";
}

// Only regular files are read: a folder, a FIFO or a device is refused with what it is, and
// a FIFO nobody writes into never holds a decode worker (the read comes back at once).
TEST_F(ReaderTest, WhatIsNotAFileIsRefusedSayingWhatItIs) {
  testing_support::TempDir dir;
  const auto fifo = dir.path() / "photo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PickedPictureReader reader(clock);
  auto readOnce = [&](const std::filesystem::path& file) {
    result.reset();
    reader.read(MediaHandle::ready(file), record());
    tick();
    return result ? result->error : std::string("no answer");
  };
  {
    // A writer holds the FIFO open here, so that even an open that waits for one returns.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string why = readOnce(fifo);
    ::close(writer);
    ASSERT_NE(why.find("it is a FIFO, not a picture file"), std::string::npos) << why;
  }
  // Nobody at the other end: the open must not wait for a writer.
  EXPECT_NE(readOnce(fifo).find("it is a FIFO, not a picture file"), std::string::npos);
  const std::string folder = readOnce(dir.path());
  EXPECT_NE(folder.find("it is a folder, not a picture file"), std::string::npos) << folder;
  EXPECT_EQ(folder.find("larger"), std::string::npos) << folder;
  EXPECT_NE(folder.find(dir.path().string()), std::string::npos) << folder;
  const std::string device = readOnce("/dev/null");
  EXPECT_NE(device.find("it is a device, not a picture file"), std::string::npos) << device;
  EXPECT_EQ(result->pixels, nullptr);
  // A regular file after them still reads.
  result.reset();
  reader.read(MediaHandle::ready(fixture("photos/person-512.png")), record());
  tick();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok()) << result->error;
}

TEST_F(ReaderTest, OddFileNamesAreReadLikeAnyOther) {
  // Names a chooser or a drop can hand over: spaces, non-ASCII letters, shell and URI
  // characters, a line break, a leading dash.
  testing_support::TempDir dir;
  const std::string names[] = {
      "a photo (1).jpg",
      "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xE2\x9C\x93.jpg",
      "100%20 #;'\"$x.jpg",
      "line\nbreak.jpg",
      "-rf.jpg",
  };
  PickedPictureReader reader(clock);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = dir / name;
    // Each name gets the same picture, so a failing case can only come from the name. Upright size
    // 40x80 shows that the file was really decoded.
    std::filesystem::copy_file(fixture("exif/f-orient6.jpg"), file);
    result.reset();
    reader.read(MediaHandle::ready(file), record());
    tick();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->ok()) << result->error;
    EXPECT_EQ(result->pixels->width(), 40);
    EXPECT_EQ(result->pixels->height(), 80);
  }
}

TEST_F(ReaderTest, ANewReadReplacesTheOneInProgressAndCancelSilencesIt) {
  PickedPictureReader reader(clock);
  MediaHandle slow = MediaHandle::pending();
  reader.read(slow, record());
  reader.read(MediaHandle::ready(fixture("exif/f-orient1.jpg")), record());
  // The replaced handle finishes after the newer read began. Its picture is 512 wide and the newer
  // one 40, so the width below tells which of them answered.
  slow.finish(fixture("photos/person-512.png"));
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_EQ(results, 1) << "only the newer read answers";
  EXPECT_EQ(result->pixels->width(), 40);

  // Replaced while its decode is already under way.
  reader.read(MediaHandle::ready(fixture("photos/person-512.png")), record());
  reader.read(MediaHandle::ready(fixture("exif/f-orient8.jpg")), record());
  // One tick would do for the answer; the others give a stray second one time to show up as a
  // count of 3.
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_EQ(results, 2);
  EXPECT_EQ(result->exifOrientation, exif::kRotated90CounterClockwise);

  reader.read(MediaHandle::ready(fixture("exif/f-orient3.jpg")), record());
  // The cancel comes before any tick: reading() turns false at once and the count stays at 2.
  reader.cancel();
  EXPECT_FALSE(reader.reading());
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(results, 2);

  // A reader that goes while a read is on its way leaves nothing behind to call it.
  {
    PickedPictureReader gone(clock);
    // The callback writes to the fixture, which outlives the reader, so a late call would raise
    // the count to 3.
    gone.read(MediaHandle::ready(fixture("exif/f-orient1.jpg")), record());
  }
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(results, 2);
}
