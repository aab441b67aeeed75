#include "platform/io/ImageDecode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/io/CodecDetail.h"
#include "platform/media/Exif.h"

namespace platform {

namespace {

// A file larger than this is not a picture the app could use; reading it would only cost
// memory. The largest accepted JPEG (24 megapixels of noise at top quality) stays below it.
constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

DecodedImage failed(std::string error) {
  DecodedImage out;
  out.error = std::move(error);
  return out;
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

namespace codec {

PixelCopy PixelCopy::of(const PixelBuffer& source) {
  PixelCopy copy;
  copy.width = source.width();
  copy.height = source.height();
  copy.transparent = source.transparent();
  // Pending drawing must land in the pixels before they are read directly.
  cairo_surface_flush(source.surface());
  const uint32_t* data = source.data();
  // The sides are already set here, so a copy may have a size but null pixels.
  if (!data) return copy;
  const size_t count = static_cast<size_t>(copy.width) * copy.height;
  copy.pixels = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(count, 1));
  // The stride counts pixels, not bytes, and the copy drops the padding: with width 5 and stride
  // 8, row 2 is read from index 16 and written at index 10.
  const size_t stride = static_cast<size_t>(source.rowPixels());
  if (stride == static_cast<size_t>(copy.width)) {
    std::memcpy(copy.pixels.get(), data, count * sizeof(uint32_t));
  } else {
    for (int y = 0; y < copy.height; ++y)
      std::memcpy(copy.pixels.get() + static_cast<size_t>(y) * copy.width, data + y * stride,
                  static_cast<size_t>(copy.width) * sizeof(uint32_t));
  }
  return copy;
}

}  // namespace codec

DecodedImage decodeImage(std::span<const uint8_t> bytes, PictureOrientation orientation,
                         int minLongSide, OverLimit overLimit) {
  if (bytes.empty()) return failed("Cannot decode picture: the file is empty");
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
    return codec::decodePng(bytes, minLongSide);
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) {
    // Read apart from the decode, so that AsStored, which passes 0 for no turn, still reports the
    // tag.
    const int exifOrientation = readExifOrientation(bytes);
    DecodedImage out =
        codec::decodeJpeg(bytes, orientation == PictureOrientation::Upright ? exifOrientation : 0,
                          minLongSide, overLimit);
    out.exifOrientation = exifOrientation;
    return out;
  }
  return failed("Cannot decode picture: neither PNG nor JPEG data");
}

DecodedImage decodeImageFile(const std::filesystem::path& path, PictureOrientation orientation,
                             int minLongSide, OverLimit overLimit) {
  auto fail = [&](const std::string& why) {
    return failed("Cannot read " + path.string() + ": " + why);
  };
  // Opened without waiting: a FIFO with no writer (or a device that waits for one) would
  // otherwise hold the opening thread in open() for good. What is not a regular file is
  // refused before a byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return fail("it is a folder, not a picture file");
    if (S_ISFIFO(st.st_mode)) return fail("it is a FIFO, not a picture file");
    if (S_ISSOCK(st.st_mode)) return fail("it is a socket, not a picture file");
    return fail("it is a device, not a picture file");
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    return fail("the file is larger than any picture the app takes");
  }
  // Read to the end of what fstat saw; a file that shrinks meanwhile is a read error.
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  bool readOk = true;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readOk = false;
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!readOk) return fail("read error");
  DecodedImage out = decodeImage(bytes, orientation, minLongSide, overLimit);
  if (!out.ok()) out.error += " (" + path.string() + ")";
  return out;
}

PixelBufferPtr uprightFromExif(const PixelBufferPtr& decoded, int orientation) {
  if (!decoded) return nullptr;
  const int w = decoded->width(), h = decoded->height();
  if (w == 0 || h == 0) return decoded;
  if (!codec::turnsPicture(orientation)) return decoded;
  // Only 3, 6 and 8 get this far, so whatever is not 180° swaps the sides: 4000x3000 becomes
  // 3000x4000.
  const bool quarterTurn = orientation != exif::kRotated180;
  cairo_surface_flush(decoded->surface());
  PixelBufferPtr turned = quarterTurn ? PixelBuffer::create(h, w, decoded->transparent(), 0)
                                      : PixelBuffer::create(w, h, decoded->transparent(), 0);
  if (!turned->data()) return nullptr;
  // The whole picture goes as one band, rows 0 to h; w and h are the sides before the turn.
  codec::turnRows(decoded->data(), static_cast<size_t>(decoded->rowPixels()), w, h, 0, h,
                  turned->data(), static_cast<size_t>(turned->rowPixels()), orientation);
  turned->markModified();
  return turned;
}

}  // namespace platform
