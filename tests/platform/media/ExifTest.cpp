#include "platform/media/Exif.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/io/ImageDecode.h"
#include "tests/platform/io/CodecTestSupport.h"

using namespace platform;
using codec_test::fixture;
using codec_test::meanChannelDifference;
using codec_test::readBytes;

namespace {

DecodedImage decodeFixture(const std::string& name) {
  DecodedImage d = decodeImageFile(fixture(name));
  EXPECT_TRUE(d.ok()) << name << ": " << d.error;
  return d;
}

}  // namespace

TEST(Exif, ReadsTheOrientationTagOfThePrimaryImage) {
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "exif/f-orient" + std::to_string(n) + ".jpg";
    EXPECT_EQ(readExifOrientation(readBytes(fixture(name))), n) << name;
  }
  // This camera stores the tag as a signed long instead of a short.
  EXPECT_EQ(readExifOrientation(readBytes(fixture("exif/camera-orient6.jpg"))), 6);
  EXPECT_EQ(readExifOrientation(readBytes(fixture("exif/phone-orient6.jpg"))), 6);
}

TEST(Exif, NoBlockOrNoTagReadsAsNoOrientation) {
  EXPECT_EQ(readExifOrientation(readBytes(fixture("exif/f-no-tag.jpg"))), exif::kNoOrientation);
  EXPECT_EQ(readExifOrientation(readBytes(fixture("photos/kitten-on-white.jpg"))),
            exif::kNoOrientation);
  EXPECT_EQ(readExifOrientation(readBytes(fixture("photos/person-512.png"))), exif::kNoOrientation);
  EXPECT_EQ(readExifOrientation({}), exif::kNoOrientation);

  std::mt19937 random(7);
  std::vector<uint8_t> noise(4096);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  EXPECT_EQ(readExifOrientation(noise), exif::kNoOrientation);
  // A JPEG start followed by an EXIF segment that is cut off inside its header.
  const std::vector<uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 'E',  'x',
                                    'i',  'f',  0,    0,    'I',  'I',  0x2A, 0x00};
  EXPECT_EQ(readExifOrientation(cut), exif::kNoOrientation);
}

TEST(Exif, DecodeReportsTheOrientationWithThePixelsAsStored) {
  const DecodedImage d = decodeFixture("exif/f-orient6.jpg");
  EXPECT_EQ(d.exifOrientation, 6);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.pixels->width(), 80);  // stored on its side, not yet turned
  EXPECT_EQ(d.pixels->height(), 40);
}

// Turned upright, each "F" turned by 3, 6 or 8 looks like the one stored upright; the
// mirrored ones (2, 4, 5, 7) and the untagged one stay exactly as decoded.
TEST(Exif, UprightRuleOnTheFPictures) {
  const DecodedImage reference = decodeFixture("exif/f-orient1.jpg");
  ASSERT_TRUE(reference.ok());
  ASSERT_EQ(reference.pixels->width(), 40);
  ASSERT_EQ(reference.pixels->height(), 80);

  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("orientation " + std::to_string(n));
    const DecodedImage d = decodeFixture("exif/f-orient" + std::to_string(n) + ".jpg");
    ASSERT_TRUE(d.ok());
    const PixelBufferPtr upright = uprightFromExif(d.pixels, d.exifOrientation);
    ASSERT_TRUE(upright);
    const bool turned = n == 3 || n == 6 || n == 8;
    if (!turned) {
      EXPECT_EQ(upright, d.pixels);
      continue;
    }
    EXPECT_NE(upright, d.pixels);
    ASSERT_EQ(upright->width(), 40);
    ASSERT_EQ(upright->height(), 80);
    // Each file was compressed on its own: allow for JPEG noise, but far less than the
    // difference a wrong turn makes (see below).
    EXPECT_LT(meanChannelDifference(*upright, *reference.pixels), 4.0);
  }

  // A wrong turn would show: the mirrored pictures are far from the reference.
  for (int n : {2, 4}) {
    const DecodedImage d = decodeFixture("exif/f-orient" + std::to_string(n) + ".jpg");
    ASSERT_TRUE(d.ok());
    EXPECT_GT(meanChannelDifference(*d.pixels, *reference.pixels), 20.0) << n;
  }

  const DecodedImage untagged = decodeFixture("exif/f-no-tag.jpg");
  ASSERT_TRUE(untagged.ok());
  EXPECT_EQ(uprightFromExif(untagged.pixels, untagged.exifOrientation), untagged.pixels);
}

TEST(Exif, CameraPhotoWithOrientation6MatchesItsUprightReference) {
  const DecodedImage photo = decodeFixture("exif/camera-orient6.jpg");
  const DecodedImage reference = decodeFixture("exif/camera-orient6-upright.png");
  ASSERT_TRUE(photo.ok() && reference.ok());
  EXPECT_EQ(photo.exifOrientation, 6);
  ASSERT_EQ(photo.pixels->width(), 640);
  ASSERT_EQ(photo.pixels->height(), 428);

  const PixelBufferPtr upright = uprightFromExif(photo.pixels, photo.exifOrientation);
  ASSERT_EQ(upright->width(), 428);
  ASSERT_EQ(upright->height(), 640);
  EXPECT_LT(meanChannelDifference(*upright, *reference.pixels), 2.0);
  // Turned the other way it would not match.
  const PixelBufferPtr wrongWay = uprightFromExif(photo.pixels, exif::kRotated90CounterClockwise);
  EXPECT_GT(meanChannelDifference(*wrongWay, *reference.pixels), 10.0);
}

// Turning while decoding gives exactly the pixels of decoding, then turning, also for sides
// that are no multiple of the bands and blocks the turn works in.
TEST(Exif, DecodingUprightEqualsDecodingThenTurning) {
  std::vector<std::string> names = {"exif/camera-orient6.jpg", "exif/phone-orient6.jpg",
                                    "exif/f-no-tag.jpg", "photos/kitten-on-white.jpg"};
  for (int n = 1; n <= 8; ++n) names.push_back("exif/f-orient" + std::to_string(n) + ".jpg");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = readBytes(fixture(name));
    const DecodedImage stored = decodeImage(bytes);
    const DecodedImage upright = decodeImage(bytes, PictureOrientation::Upright);
    ASSERT_TRUE(stored.ok() && upright.ok());
    EXPECT_EQ(upright.exifOrientation, stored.exifOrientation);
    EXPECT_TRUE(upright.pixels->equals(*uprightFromExif(stored.pixels, stored.exifOrientation)));
  }
  // The phone photo is 205 pixels wide: turned, it is 205 rows high.
  const DecodedImage phone =
      decodeImageFile(fixture("exif/phone-orient6.jpg"), PictureOrientation::Upright);
  ASSERT_TRUE(phone.ok());
  EXPECT_EQ(phone.pixels->width(), 102);
  EXPECT_EQ(phone.pixels->height(), 205);
}
