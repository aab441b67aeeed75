#include "desktop/RemoveBackground.h"

#include <cstdio>
#include <string>

#include "app/apputils/BMPFunctions.h"
#include "platform/Log.h"
#include "platform/cut/SmartCut.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/ImageDecode.h"
#include "platform/io/OutputFile.h"
#include "platform/time/FrameClock.h"

int removeBackgroundCommand(const std::filesystem::path& in, const std::filesystem::path& out,
                            int threshold, int viewWidth, bool smart) {
  // Each failure is said once, by the command: the debug log's echo of the parts' own lines
  // would say it a second time.
  platform::log::setEcho(false);
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "kelmora: %s\n", why.c_str());
    return 1;
  };

  // Decoded and turned upright as a picked photo is.
  const platform::DecodedImage photo =
      platform::decodeImageFile(in, platform::PictureOrientation::Upright);
  if (!photo.ok()) return fail(photo.error);

  // The result's size, the photo scaled to the view width (the fraction of a row dropped),
  // checked before any of it is made: a wide view of a large photo would otherwise take
  // gigabytes for a picture the app could never open.
  const int width = photo.pixels->width(), height = photo.pixels->height();
  const int64_t outHeight = int64_t{height} * viewWidth / width;
  const std::string photoSize = std::to_string(width) + "x" + std::to_string(height);
  const std::string outSize = std::to_string(viewWidth) + "x" + std::to_string(outHeight);
  if (outHeight < 1) {
    return fail(std::string(platform::AsyncImageEncoder::kEmptySource) + " " + in.string() +
                " is " + photoSize + ": at " + std::to_string(viewWidth) +
                " pixels wide it is less than a row high");
  }
  if (outHeight > platform::kMaxDecodedSide) {
    return fail("the result would be " + outSize + ", more than the " +
                std::to_string(platform::kMaxDecodedSide) + " pixels a side may have");
  }
  if (int64_t{viewWidth} * outHeight > platform::kMaxDecodedPixels) {
    return fail("the result would be " + outSize +
                ", more than the 24 megapixels a picture may have");
  }

  platform::PixelBufferPtr processed = kelmora::BMPFunctions::removeBackground(
      *photo.pixels, viewWidth, static_cast<uint32_t>(threshold));
  if (processed->width() <= 0 || processed->height() <= 0)
    return fail("no memory for the " + outSize + " result");
  if (smart) {
    const platform::PixelBufferPtr scaled =
        kelmora::BMPFunctions::scaleToWidth(*photo.pixels, viewWidth);
    std::vector<uint8_t> seed;
    seed.reserve(static_cast<size_t>(processed->width()) * processed->height());
    for (uint32_t p : processed->getPixels(processed->rect()))
      seed.push_back(static_cast<uint8_t>(p >> 24));
    const platform::cut::Image image = platform::cut::imageOf(*scaled);
    const platform::cut::Image cut =
        platform::cut::finishCut(image, platform::cut::proposeCut(image, seed), 4);
    if (cut.empty()) return fail("no memory for the " + outSize + " result");
    processed = platform::PixelBuffer::create(cut.width, cut.height, true, 0);
    if (!processed->data()) return fail("no memory for the " + outSize + " result");
    platform::cut::copyInto(*processed, platform::cut::storedPixels(cut));
  }

  // The app's own encoder, its slices run back to back on a clock of this command's own.
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Png);
  if (!encoder.start(processed)) return fail(encoder.lastError());
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  const std::vector<uint8_t> bytes = encoder.takeBytes();
  if (bytes.empty()) return fail(encoder.lastError());
  if (const std::optional<std::string> why = platform::writeOutputFile(out, bytes))
    return fail("cannot write " + out.string() + ": " + *why);
  return 0;
}
