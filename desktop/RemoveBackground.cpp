#include "desktop/RemoveBackground.h"

#include <cstdio>

#include "app/apputils/BMPFunctions.h"
#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"

int removeBackgroundCommand(const std::filesystem::path& in, const std::filesystem::path& out,
                            int threshold, int viewWidth) {
  // Decoded and turned upright as a picked photo is.
  const platform::DecodedImage photo =
      platform::decodeImageFile(in, platform::PictureOrientation::Upright);
  if (!photo.ok()) {
    std::fprintf(stderr, "kelmora: %s\n", photo.error.c_str());
    return 1;
  }
  const platform::PixelBufferPtr processed = kelmora::BMPFunctions::removeBackground(
      *photo.pixels, viewWidth, static_cast<uint32_t>(threshold));

  // The app's own encoder, its slices run back to back on a clock of this command's own.
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, platform::ImageFormat::Png);
  if (!encoder.start(processed)) {
    std::fprintf(stderr, "kelmora: %s\n", encoder.lastError().c_str());
    return 1;
  }
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  const std::vector<uint8_t> bytes = encoder.takeBytes();
  if (bytes.empty() || !platform::writeFileAtomically(out, std::span<const uint8_t>(bytes))) {
    std::fprintf(stderr, "kelmora: cannot write %s\n", out.string().c_str());
    return 1;
  }
  return 0;
}
