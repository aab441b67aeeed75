// The picture codecs side by side with the libraries' own one-call paths on the same pixels:
// the time-sliced PNG encoder against libpng (filter None, the same zlib level), the
// time-sliced JPEG encoder against TurboJPEG's tjCompress2 writing the same file, and the
// decode plus upright turn of a 13-megapixel camera photo. File sizes are reported as the
// "bytes" counter.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdio.h>
#include <turbojpeg.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/io/AsyncImageEncoder.h"
#include "platform/io/ImageDecode.h"
#include "platform/media/Exif.h"
#include "platform/time/FrameClock.h"

using namespace platform;

namespace {

constexpr int kPhotoWidth = 1080, kPhotoHeight = 1440;

std::vector<uint8_t> readFixture(const char* name) {
  std::ifstream in(std::filesystem::path(KELMORA_FIXTURES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A phone-sized photo: the middle of the 13-megapixel camera picture. Null when the fixture
// is missing (scripts/fixtures.sh fetches it).
const PixelBufferPtr& photo() {
  static const PixelBufferPtr p = [] {
    const DecodedImage d = decodeImage(readFixture("photos/person-13mp.jpg"));
    if (!d.ok()) return PixelBufferPtr();
    auto crop = PixelBuffer::create(kPhotoWidth, kPhotoHeight, false);
    crop->copyPixels(*d.pixels,
                     {(d.pixels->width() - kPhotoWidth) / 2,
                      (d.pixels->height() - kPhotoHeight) / 2, kPhotoWidth, kPhotoHeight},
                     {0, 0});
    return crop;
  }();
  return p;
}

// The photo as unpremultiplied RGBA rows, made before timing so that libpng's figure holds
// its compression alone.
std::vector<uint8_t> photoRgba() {
  const PixelBufferPtr& p = photo();
  std::vector<uint8_t> out(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 4);
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      const uint32_t v = p->getPixel32(x, y);
      uint8_t* o = &out[(static_cast<size_t>(y) * kPhotoWidth + x) * 4];
      o[0] = static_cast<uint8_t>(v >> 16), o[1] = static_cast<uint8_t>(v >> 8);
      o[2] = static_cast<uint8_t>(v), o[3] = static_cast<uint8_t>(v >> 24);
    }
  return out;
}

// start() and then frames with the encoder's own slice length until it completes; the file.
std::vector<uint8_t> encodeSliced(ImageFormat format, const PixelBufferPtr& source) {
  FrameClock clock;
  AsyncImageEncoder encoder(clock, format);
  encoder.start(source);
  double now = 0;
  while (encoder.running()) clock.tick(now += FrameClock::kFrameMs);
  return encoder.takeBytes();
}

void BM_PngEncoderSliced(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  size_t bytes = 0;
  for (auto _ : state) bytes = encodeSliced(ImageFormat::Png, photo()).size();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["zlib_level"] = AsyncImageEncoder::kPngZlibLevel;
}
BENCHMARK(BM_PngEncoderSliced)->Unit(benchmark::kMillisecond)->MinTime(2);

// libpng with the same settings: RGBA, filter None, default strategy, the given level.
void BM_PngLibpng(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const std::vector<uint8_t> rgba = photoRgba();
  std::vector<png_bytep> rows(kPhotoHeight);
  for (int y = 0; y < kPhotoHeight; ++y)
    rows[y] = const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * kPhotoWidth * 4]);
  size_t bytes = 0;
  for (auto _ : state) {
    // A new buffer for each file, as the encoder hands out.
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
          auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kPhotoWidth, kPhotoHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, static_cast<int>(state.range(0)));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["zlib_level"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PngLibpng)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_JpegEncoderSliced(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  size_t bytes = 0;
  for (auto _ : state) bytes = encodeSliced(ImageFormat::Jpeg, photo()).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JpegEncoderSliced)->Unit(benchmark::kMillisecond)->MinTime(2);

// Evicts the caches as other work between two frames does (the frame drawn after the one
// that started a save, another program on the machine): writes a buffer larger than the
// last-level cache, line by line.
void sweepCaches() {
  static std::vector<uint8_t> buffer(size_t{64} << 20);
  for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<uint8_t>(buffer[i] + 1);
  benchmark::ClobberMemory();
}

// The encoder with its planes evicted between start() and the first slice, as when a frame is
// drawn (or another process runs) in between; the source is evicted before start(), as the
// anchor's is (BM_JpegTurboOneCallCold). The sweeps are not timed.
void BM_JpegEncoderSlicedCold(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sweepCaches();
    FrameClock clock;
    AsyncImageEncoder encoder(clock, ImageFormat::Jpeg);
    state.ResumeTiming();
    encoder.start(photo());
    state.PauseTiming();
    sweepCaches();
    state.ResumeTiming();
    double now = 0;
    while (encoder.running()) clock.tick(now += FrameClock::kFrameMs);
    bytes = encoder.takeBytes().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JpegEncoderSlicedCold)->Unit(benchmark::kMillisecond)->MinTime(2);

// What start() costs the frame it is called in: the copy of the pixels (for JPEG, their
// conversion to the file's luma and chroma planes) and the file head.
void BM_EncoderStart(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const auto format = state.range(0) == 0 ? ImageFormat::Png : ImageFormat::Jpeg;
  FrameClock clock;
  for (auto _ : state) {
    AsyncImageEncoder encoder(clock, format);
    encoder.start(photo());
    benchmark::DoNotOptimize(encoder.running());
  }
  state.SetLabel(state.range(0) == 0 ? "png" : "jpeg");
}
BENCHMARK(BM_EncoderStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);

// TurboJPEG in one call on the same stored pixels: 4:2:0, quality 80 and the standard tables.
// Argument 1: with the accurate integer DCT, as the encoder writes; the file is checked to be
// the encoder's, byte for byte. Argument 0: TurboJPEG's default flags, which choose the fast
// integer DCT (a slightly different file), for reference.
void BM_JpegTurboOneCall(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const PixelBufferPtr& p = photo();
  const bool accurate = state.range(0) == 1;
  const int flags = accurate ? TJFLAG_ACCURATEDCT : 0;
  tjhandle tj = tjInitCompress();
  auto compress = [&](unsigned char** jpeg, unsigned long* size) {
    return tjCompress2(tj, reinterpret_cast<const unsigned char*>(p->data()), kPhotoWidth,
                       p->rowPixels() * 4, kPhotoHeight, TJPF_BGRX, jpeg, size, TJSAMP_420, 80,
                       flags);
  };
  unsigned long size = 0;
  if (accurate) {
    unsigned char* jpeg = nullptr;
    const bool ok = compress(&jpeg, &size) == 0;
    const std::vector<uint8_t> ours = encodeSliced(ImageFormat::Jpeg, photo());
    const bool same = ok && ours.size() == size && std::equal(ours.begin(), ours.end(), jpeg);
    tjFree(jpeg);
    if (!same) {
      tjDestroy(tj);
      return state.SkipWithError("TurboJPEG does not write the encoder's file");
    }
  }
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    compress(&jpeg, &size);
    benchmark::DoNotOptimize(jpeg);
    tjFree(jpeg);
  }
  tjDestroy(tj);
  state.counters["bytes"] = static_cast<double>(size);
  state.SetLabel(accurate ? "accurate dct" : "fast dct");
}
BENCHMARK(BM_JpegTurboOneCall)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);

// The anchor on pixels that are not in the caches either (see BM_JpegEncoderSlicedCold).
void BM_JpegTurboOneCallCold(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const PixelBufferPtr& p = photo();
  tjhandle tj = tjInitCompress();
  unsigned long size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sweepCaches();
    state.ResumeTiming();
    unsigned char* jpeg = nullptr;
    tjCompress2(tj, reinterpret_cast<const unsigned char*>(p->data()), kPhotoWidth,
                p->rowPixels() * 4, kPhotoHeight, TJPF_BGRX, &jpeg, &size, TJSAMP_420, 80,
                TJFLAG_ACCURATEDCT);
    benchmark::DoNotOptimize(jpeg);
    tjFree(jpeg);
  }
  tjDestroy(tj);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_JpegTurboOneCallCold)->Unit(benchmark::kMillisecond)->MinTime(2);

// The library's share of the encoder's work: TurboJPEG compressing 4:2:0 luma and chroma planes
// made from the same pixels before timing, through the raw-data path the encoder's slices use
// (TurboJPEG's planes give a file a few bytes off the encoder's). The encoder's time less this
// one is what its start conversion and its slicing cost.
void BM_JpegTurboFromPlanes(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const PixelBufferPtr& p = photo();
  tjhandle tj = tjInitCompress();
  std::vector<unsigned char> planes[3] = {
      std::vector<unsigned char>(tjPlaneSizeYUV(0, kPhotoWidth, 0, kPhotoHeight, TJSAMP_420)),
      std::vector<unsigned char>(tjPlaneSizeYUV(1, kPhotoWidth, 0, kPhotoHeight, TJSAMP_420)),
      std::vector<unsigned char>(tjPlaneSizeYUV(2, kPhotoWidth, 0, kPhotoHeight, TJSAMP_420))};
  unsigned char* out[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  const unsigned char* in[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  if (tjEncodeYUVPlanes(tj, reinterpret_cast<const unsigned char*>(p->data()), kPhotoWidth,
                        p->rowPixels() * 4, kPhotoHeight, TJPF_BGRX, out, nullptr, TJSAMP_420,
                        TJFLAG_ACCURATEDCT) != 0) {
    tjDestroy(tj);
    return state.SkipWithError("TurboJPEG cannot convert the photo");
  }
  unsigned long size = 0;
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    tjCompressFromYUVPlanes(tj, in, kPhotoWidth, nullptr, kPhotoHeight, TJSAMP_420, &jpeg, &size,
                            80, TJFLAG_ACCURATEDCT);
    benchmark::DoNotOptimize(jpeg);
    tjFree(jpeg);
  }
  tjDestroy(tj);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_JpegTurboFromPlanes)->Unit(benchmark::kMillisecond)->MinTime(2);

// libjpeg (the library the encoder uses) in one pass over all rows of the same pixels,
// with the same settings, to tell the library's own cost from the encoder's.
void BM_JpegLibjpegOneCall(benchmark::State& state) {
  if (!photo()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const PixelBufferPtr& p = photo();
  std::vector<JSAMPROW> rows(kPhotoHeight);
  for (int y = 0; y < kPhotoHeight; ++y)
    rows[y] = reinterpret_cast<JSAMPROW>(p->data() + static_cast<size_t>(y) * p->rowPixels());
  unsigned long size = 0;
  for (auto _ : state) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kPhotoWidth;
    cinfo.image_height = kPhotoHeight;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows.data(), kPhotoHeight);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_JpegLibjpegOneCall)->Unit(benchmark::kMillisecond)->MinTime(2);

// The 13-megapixel camera photo with its orientation tag set to `orientation` (the file says
// 1), so that the turn costs what it does for a phone photo taken upright. Empty when the
// fixture or its tag is missing.
std::vector<uint8_t> cameraPhoto(uint16_t orientation) {
  std::vector<uint8_t> bytes = readFixture("photos/person-13mp.jpg");
  // The EXIF block: "Exif\0\0", then a TIFF header and IFD 0 with 12-byte entries.
  for (size_t i = 0; i + 14 < bytes.size() && i < 65536; ++i) {
    if (std::memcmp(&bytes[i], "Exif\0\0", 6) != 0) continue;
    const size_t tiff = i + 6;
    const bool little = bytes[tiff] == 'I';
    auto get16 = [&](size_t at) {
      return little ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
    };
    auto get32 = [&](size_t at) {
      return little ? uint32_t(get16(at)) | (uint32_t(get16(at + 2)) << 16)
                    : (uint32_t(get16(at)) << 16) | uint32_t(get16(at + 2));
    };
    const size_t ifd = tiff + get32(tiff + 4);
    for (int e = 0, n = get16(ifd); e < n; ++e) {
      const size_t entry = ifd + 2 + 12 * static_cast<size_t>(e);
      if (get16(entry) != 0x0112) continue;
      bytes[entry + 8] = static_cast<uint8_t>(little ? orientation : orientation >> 8);
      bytes[entry + 9] = static_cast<uint8_t>(little ? orientation >> 8 : orientation);
      if (readExifOrientation(bytes) == orientation) return bytes;
    }
    break;
  }
  return {};
}

// The camera photo as the capture flow takes it (the picture loader's path): decoded and
// turned upright from orientation 6 in one go.
void BM_DecodeUpright13MP(benchmark::State& state) {
  const std::vector<uint8_t> bytes = cameraPhoto(exif::kRotated90Clockwise);
  if (bytes.empty()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  for (auto _ : state) {
    DecodedImage d = decodeImage(bytes, PictureOrientation::Upright);
    benchmark::DoNotOptimize(d.pixels.get());
  }
}
BENCHMARK(BM_DecodeUpright13MP)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same in two steps: decoded as stored, then uprightFromExif.
void BM_DecodeThenTurn13MP(benchmark::State& state) {
  const std::vector<uint8_t> bytes = cameraPhoto(exif::kRotated90Clockwise);
  if (bytes.empty()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  for (auto _ : state) {
    DecodedImage d = decodeImage(bytes);
    PixelBufferPtr upright = uprightFromExif(d.pixels, d.exifOrientation);
    benchmark::DoNotOptimize(upright.get());
  }
}
BENCHMARK(BM_DecodeThenTurn13MP)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Decode13MP(benchmark::State& state) {
  const std::vector<uint8_t> bytes = readFixture("photos/person-13mp.jpg");
  if (bytes.empty()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  for (auto _ : state) {
    DecodedImage d = decodeImage(bytes);
    benchmark::DoNotOptimize(d.pixels.get());
  }
}
BENCHMARK(BM_Decode13MP)->Unit(benchmark::kMillisecond)->MinTime(2);

// TurboJPEG's one-call decode of the same file into a new buffer, for reference.
void BM_DecodeTurbo13MP(benchmark::State& state) {
  const std::vector<uint8_t> bytes = readFixture("photos/person-13mp.jpg");
  if (bytes.empty()) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &subsampling, &colorspace);
  for (auto _ : state) {
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(w) * h * 4);
    tjDecompress2(tj, bytes.data(), bytes.size(), pixels.get(), w, 0, h, TJPF_BGRX, 0);
    benchmark::DoNotOptimize(pixels.get());
  }
  tjDestroy(tj);
}
BENCHMARK(BM_DecodeTurbo13MP)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
