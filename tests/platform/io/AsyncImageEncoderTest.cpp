#include "platform/io/AsyncImageEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/io/ImageDecode.h"
#include "platform/io/SlicedEncoder.h"
#include "tests/platform/io/CodecTestSupport.h"

using namespace platform;
using namespace codec_test;

namespace {

// A frame clock whose work clock moves 1 ms per reading, so that a slice of N ms always
// covers N units of work.
class SteppedClock {
 public:
  SteppedClock() {
    clock.setWorkClock([this] { return _readings++; });
  }
  FrameClock clock;
  void frame() { clock.tick(clock.now() + FrameClock::kFrameMs); }

 private:
  double _readings = 0;
};

// What an encoder reported, frame by frame.
struct Recorder {
  std::vector<std::pair<int64_t, int64_t>> progress;  // done, total
  int completions = 0;
  int errors = 0;
  int progressAfterCompletion = 0;

  void listen(AsyncImageEncoder& encoder) {
    encoder.on<EncodeProgressEvent>(EncodeProgressEvent::kType, [this](EncodeProgressEvent& e) {
      if (completions > 0) ++progressAfterCompletion;
      progress.emplace_back(e.done(), e.total());
    });
    encoder.addEventListener(events::kComplete, [this](Event&) { ++completions; });
    encoder.addEventListener(EncodeErrorEvent::kType, [this](Event&) { ++errors; });
  }
};

// Runs frames until the encoder completes; returns the number of frames it took.
int runToCompletion(SteppedClock& c, AsyncImageEncoder& encoder, int maxFrames = 100000) {
  int frames = 0;
  while (encoder.running() && frames < maxFrames) {
    c.frame();
    ++frames;
  }
  EXPECT_FALSE(encoder.running());
  return frames;
}

// A transparent picture holding every alpha level and colours that premultiplication and
// its inverse keep exactly (what getPixel32 answers is what the file must hold).
PixelBufferPtr assortedPicture(int w, int h) {
  auto b = PixelBuffer::create(w, h, true, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = static_cast<uint32_t>((x * 7 + y * 13) % 256);
      const uint32_t rgb = (static_cast<uint32_t>(x * 37) & 0xFF) << 16 |
                           (static_cast<uint32_t>(y * 91) & 0xFF) << 8 |
                           (static_cast<uint32_t>(x * y) & 0xFF);
      b->setPixel32(x, y, (a << 24) | rgb);
    }
  return b;
}

std::vector<uint8_t> encode(ImageFormat format, const PixelBufferPtr& source) {
  SteppedClock c;
  AsyncImageEncoder encoder(c.clock, format);
  EXPECT_TRUE(encoder.start(source));
  runToCompletion(c, encoder);
  return encoder.takeBytes();
}

// libjpeg converting the pixels itself: the colours as the buffer answers them (translucent
// pixels unpremultiplied) handed over as B, G, R, X bytes, with the settings the encoder
// promises (baseline, 4:2:0, the standard tables, quality 80, the accurate integer DCT).
std::vector<uint8_t> libjpegFile(const PixelBuffer& source) {
  const int w = source.width(), h = source.height();
  std::vector<uint32_t> colours(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) colours[static_cast<size_t>(y) * w + x] = source.getPixel32(x, y);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 4;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  cinfo.in_color_space = JCS_EXT_BGRX;  // 0xAARRGGBB in memory is B, G, R, A
#else
  cinfo.in_color_space = JCS_EXT_XRGB;
#endif
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&colours[size_t{cinfo.next_scanline} * w]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> file(out, out + size);
  free(out);
  return file;
}

// Opaque pixels of assorted colours, the same on every run.
PixelBufferPtr noisePicture(int w, int h, bool transparentBuffer = false) {
  auto b = PixelBuffer::create(w, h, transparentBuffer, 0xFF000000);
  uint32_t state = 12345u + static_cast<uint32_t>(w * 31 + h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      b->setPixel32(x, y, 0xFF000000u | (state >> 8));
    }
  return b;
}

// --- the JPEG standard's tables (Annex K) ---------------------------------------------------

struct HuffmanTable {
  int tableClass;  // 0 DC, 1 AC
  int id;          // 0 luminance, 1 chrominance
  std::array<uint8_t, 16> counts;
  std::vector<uint8_t> values;
};

const std::vector<HuffmanTable>& standardHuffmanTables() {
  static const std::vector<HuffmanTable> tables = {
      {0,
       0,
       {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {0,
       1,
       {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {1,
       0,
       {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
       {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
        0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
        0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
        0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
        0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
        0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
        0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
        0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
        0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
        0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
        0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}},
      {1,
       1,
       {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
       {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
        0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
        0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
        0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
        0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
        0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
        0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
        0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
        0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
        0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
        0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}},
  };
  return tables;
}

// The luminance and chrominance quantisation tables of Annex K.1, in natural order.
constexpr std::array<int, 64> kLuminanceQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominanceQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The natural-order index of each zig-zag position, walked along the anti-diagonals.
std::array<int, 64> zigzagOrder() {
  std::array<int, 64> order{};
  int k = 0;
  for (int s = 0; s < 15; ++s) {
    for (int i = 0; i <= s; ++i) {
      const int row = (s % 2 == 0) ? s - i : i;
      const int col = s - row;
      if (row < 8 && col < 8) order[k++] = row * 8 + col;
    }
  }
  return order;
}

// A standard table scaled to a quality as the usual 1..100 scale defines it.
std::array<int, 64> scaledQuant(const std::array<int, 64>& base, int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  std::array<int, 64> out{};
  for (int i = 0; i < 64; ++i) out[i] = std::clamp((base[i] * scale + 50) / 100, 1, 255);
  return out;
}

}  // namespace

// --- PNG output ----------------------------------------------------------------------------

TEST(AsyncImageEncoder, PngHoldsExactlyTheSourcePixelsInTheAgreedLayout) {
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    PixelBufferPtr source = assortedPicture(37, 23);
    if (!transparent) {
      auto opaque = PixelBuffer::create(37, 23, false);
      opaque->copyPixels(*source, source->rect(), {0, 0});
      source = opaque;
    }
    const std::vector<uint8_t> png = encode(ImageFormat::Png, source);

    const auto chunks = pngChunks(png);
    ASSERT_TRUE(chunks);
    ASSERT_EQ(chunks->size(), 3u);
    EXPECT_EQ((*chunks)[0].type, "IHDR");
    EXPECT_EQ((*chunks)[1].type, "IDAT");
    EXPECT_EQ((*chunks)[2].type, "IEND");
    for (const auto& c : *chunks) EXPECT_TRUE(c.crcMatches) << c.type;
    const std::vector<uint8_t>& ihdr = (*chunks)[0].data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(bigEndian32(&ihdr[0]), 37u);
    EXPECT_EQ(bigEndian32(&ihdr[4]), 23u);
    EXPECT_EQ(std::vector<uint8_t>(ihdr.begin() + 8, ihdr.end()),
              (std::vector<uint8_t>{8, 6, 0, 0, 0}));  // 8-bit RGBA, not interlaced
    EXPECT_TRUE((*chunks)[2].data.empty());

    // Every scanline: filter byte None, then the pixels as R, G, B, A.
    const std::vector<uint8_t> raw = inflateAll((*chunks)[1].data);
    ASSERT_EQ(raw.size(), 23u * (1 + 37 * 4));
    for (int y = 0; y < 23; ++y) {
      const uint8_t* line = &raw[static_cast<size_t>(y) * (1 + 37 * 4)];
      ASSERT_EQ(line[0], 0) << "filter of row " << y;
      for (int x = 0; x < 37; ++x) {
        const uint8_t* p = line + 1 + x * 4;
        const uint32_t argb =
            (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        ASSERT_EQ(argb, source->getPixel32(x, y)) << x << "," << y;
        if (!transparent) {
          ASSERT_EQ(p[3], 255);
        }
      }
    }

    // libpng reads the same pixels.
    const RgbaPicture read = readPngWithLibpng(png);
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_EQ(read.width, 37);
    ASSERT_EQ(read.height, 23);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) ASSERT_EQ(read.argb(x, y), source->getPixel32(x, y));
  }
}

TEST(AsyncImageEncoder, PngRoundTripsExactlyAtEdgeSizes) {
  // Single rows and columns, and rows around the width one unit of work covers, so that a
  // row is split into units with the filter byte in the first one only.
  struct Case {
    int width, height;
  };
  for (const Case& c :
       {Case{1, 1}, Case{1, 50}, Case{50, 1}, Case{2048, 2}, Case{2049, 3}, Case{4097, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const PixelBufferPtr source = assortedPicture(c.width, c.height);
    const RgbaPicture read = readPngWithLibpng(encode(ImageFormat::Png, source));
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_EQ(read.width, c.width);
    ASSERT_EQ(read.height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(read.argb(x, y), source->getPixel32(x, y));
  }
}

TEST(AsyncImageEncoder, PngOfAPhotoRoundTripsThroughTheDecoder) {
  const DecodedImage photo = decodeImageFile(fixture("photos/person-512.png"));
  ASSERT_TRUE(photo.ok()) << photo.error;
  const std::vector<uint8_t> png = encode(ImageFormat::Png, photo.pixels);
  const DecodedImage back = decodeImage(png);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_TRUE(back.pixels->equals(*photo.pixels));
}

// --- JPEG output ---------------------------------------------------------------------------

TEST(AsyncImageEncoder, JpegIsBaselineWithTheStandardTablesAtQuality80) {
  const DecodedImage photo = decodeImageFile(fixture("photos/kitten-on-white.jpg"));
  ASSERT_TRUE(photo.ok()) << photo.error;
  const std::vector<uint8_t> jpeg = encode(ImageFormat::Jpeg, photo.pixels);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);  // ends with EOI

  const auto segments = jpegHeaderSegments(jpeg);
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments.back().marker, 0xDA);
  int baselineFrames = 0;
  std::vector<HuffmanTable> tables;
  std::vector<std::vector<uint8_t>> quantTables(4);
  for (const JpegSegment& s : segments) {
    // SOF0 only: no extended, progressive, lossless or arithmetic frame.
    if (s.marker >= 0xC1 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 &&
        s.marker != 0xCC)
      ADD_FAILURE() << "frame marker 0x" << std::hex << int{s.marker};
    if (s.marker == 0xC0) {
      ++baselineFrames;
      ASSERT_GE(s.payload.size(), 6u);
      EXPECT_EQ(s.payload[0], 8);  // 8-bit samples
      EXPECT_EQ((s.payload[1] << 8) | s.payload[2], 480);
      EXPECT_EQ((s.payload[3] << 8) | s.payload[4], 640);
    }
    if (s.marker == 0xC4) {  // DHT: one or more tables
      size_t at = 0;
      while (at + 17 <= s.payload.size()) {
        HuffmanTable t;
        t.tableClass = s.payload[at] >> 4;
        t.id = s.payload[at] & 0x0F;
        int count = 0;
        for (int i = 0; i < 16; ++i) count += t.counts[i] = s.payload[at + 1 + i];
        ASSERT_LE(at + 17 + count, s.payload.size());
        t.values.assign(s.payload.begin() + at + 17, s.payload.begin() + at + 17 + count);
        tables.push_back(t);
        at += 17 + count;
      }
    }
    if (s.marker == 0xDB) {  // DQT, 8-bit entries
      size_t at = 0;
      while (at + 65 <= s.payload.size()) {
        ASSERT_EQ(s.payload[at] >> 4, 0) << "16-bit quantisation table";
        quantTables[s.payload[at] & 3].assign(s.payload.begin() + at + 1,
                                              s.payload.begin() + at + 65);
        at += 65;
      }
    }
  }
  EXPECT_EQ(baselineFrames, 1);

  ASSERT_EQ(tables.size(), 4u);
  for (const HuffmanTable& expected : standardHuffmanTables()) {
    SCOPED_TRACE("class " + std::to_string(expected.tableClass) + " id " +
                 std::to_string(expected.id));
    auto it = std::find_if(tables.begin(), tables.end(), [&](const HuffmanTable& t) {
      return t.tableClass == expected.tableClass && t.id == expected.id;
    });
    ASSERT_NE(it, tables.end());
    EXPECT_EQ(it->counts, expected.counts);
    EXPECT_EQ(it->values, expected.values);
  }

  const std::array<int, 64> zigzag = zigzagOrder();
  const auto luma = scaledQuant(kLuminanceQuant, 80), chroma = scaledQuant(kChrominanceQuant, 80);
  ASSERT_EQ(quantTables[0].size(), 64u);
  ASSERT_EQ(quantTables[1].size(), 64u);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(quantTables[0][k], luma[zigzag[k]]) << k;
    EXPECT_EQ(quantTables[1][k], chroma[zigzag[k]]) << k;
  }

  // And it shows the photo.
  const DecodedImage back = decodeImage(jpeg);
  ASSERT_TRUE(back.ok()) << back.error;
  ASSERT_EQ(back.pixels->width(), 640);
  ASSERT_EQ(back.pixels->height(), 480);
  EXPECT_LT(meanChannelDifference(*back.pixels, *photo.pixels), 3.0);
}

TEST(AsyncImageEncoder, JpegShowsTranslucentPixelsInTheirColour) {
  auto source = PixelBuffer::create(32, 16, true, 0x80FF0000);  // half-transparent red
  source->fillRect({16, 0, 16, 16}, 0xFF0000FF);                // opaque blue on the right
  const DecodedImage back = decodeImage(encode(ImageFormat::Jpeg, source));
  ASSERT_TRUE(back.ok()) << back.error;
  const uint32_t left = back.pixels->getPixel32(4, 8), right = back.pixels->getPixel32(27, 8);
  EXPECT_GT(static_cast<int>((left >> 16) & 0xFF), 240) << std::hex << left;  // not dark red
  EXPECT_LT(static_cast<int>(left & 0xFF), 16) << std::hex << left;
  EXPECT_GT(static_cast<int>(right & 0xFF), 240) << std::hex << right;
}

TEST(AsyncImageEncoder, JpegIsTheFileLibjpegWritesWhenItConvertsThePixelsItself) {
  // The encoder converts to luma and chroma on its own (sixteen columns at a time where the
  // processor allows, the last ones from a padded copy; one pixel at a time otherwise); every
  // size and every kind of pixel must give libjpeg's file to the byte, both ways.
  struct Case {
    const char* name;
    PixelBufferPtr source;
  };
  auto withTranslucentPixel = [](int w, int h, int x, int y) {
    PixelBufferPtr b = noisePicture(w, h, true);
    b->setPixel32(x, y, 0x40C08020);
    return b;
  };
  const DecodedImage photo = decodeImageFile(fixture("photos/kitten-on-white.jpg"));
  ASSERT_TRUE(photo.ok()) << photo.error;
  const std::vector<Case> cases = {
      {"one pixel", noisePicture(1, 1)},
      {"narrower than one step of sixteen", noisePicture(15, 17)},
      {"eight columns, all in the padded last step", noisePicture(8, 9)},
      {"one step of sixteen columns", noisePicture(16, 16)},
      {"a step and one column", noisePicture(17, 33)},
      {"odd sizes", noisePicture(47, 31)},
      {"wide and short", noisePicture(301, 3)},
      {"narrow and tall", noisePicture(2, 75)},
      {"one column", noisePicture(1, 40)},
      {"one row", noisePicture(45, 1)},
      {"two steps of sixteen", noisePicture(32, 18)},
      {"a step and fifteen columns", noisePicture(31, 5)},
      {"transparent buffer, every pixel opaque", noisePicture(40, 21, true)},
      {"every alpha level", assortedPicture(37, 23)},
      {"one translucent pixel among opaque ones", withTranslucentPixel(40, 21, 5, 9)},
      {"one translucent pixel in the last column and row", withTranslucentPixel(40, 21, 39, 20)},
      {"a photo", photo.pixels},
  };
  for (bool vector : {true, false}) {
    SCOPED_TRACE(vector ? "vector conversion" : "pixel by pixel");
    codec::allowJpegVectorConversion(vector);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<uint8_t> expected = libjpegFile(*c.source);
      const std::vector<uint8_t> file = encode(ImageFormat::Jpeg, c.source);
      EXPECT_EQ(file.size(), expected.size());
      EXPECT_TRUE(file == expected);
    }
  }
  codec::allowJpegVectorConversion(true);
}

// --- slices and progress -------------------------------------------------------------------

TEST(AsyncImageEncoder, SlicesWorkInOrderAndReportProgressUntilTheLastFrame) {
  using Progress = std::vector<std::pair<int64_t, int64_t>>;
  struct Case {
    const char* name;
    ImageFormat format;
    double sliceMs;
    int width, height;
    Progress expected;
  };
  const std::vector<Case> cases = {
      // A narrow PNG: one row a unit, five units a slice.
      {"png rows",
       ImageFormat::Png,
       5,
       40,
       30,
       {{200, 1200}, {400, 1200}, {600, 1200}, {800, 1200}, {1000, 1200}}},
      // A wide PNG goes pixel by pixel along each row: a slice may end inside a row.
      {"png wide rows", ImageFormat::Png, 1, 3000, 2, {{2048, 6000}, {3000, 6000}, {5048, 6000}}},
      // A slice below 1 ms still does one unit a frame.
      {"png tiny slice", ImageFormat::Png, 0, 10, 3, {{10, 30}, {20, 30}}},
      // JPEG: a band of 16 rows a unit (one row of 16x16 blocks); the last band holds what
      // is left.
      {"jpeg bands", ImageFormat::Jpeg, 2, 10, 70, {{320, 700}, {640, 700}}},
      // A slice long enough for the whole picture: completion in the first frame, no
      // progress at all.
      {"jpeg one frame", ImageFormat::Jpeg, 150, 16, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppedClock clock;
    AsyncImageEncoder encoder(clock.clock, c.format, c.sliceMs);
    Recorder recorder;
    recorder.listen(encoder);
    ASSERT_TRUE(encoder.start(assortedPicture(c.width, c.height)));
    EXPECT_TRUE(encoder.running());
    EXPECT_TRUE(recorder.progress.empty());  // start itself encodes no pixels
    EXPECT_TRUE(encoder.takeBytes().empty());

    const int frames = runToCompletion(clock, encoder);
    EXPECT_EQ(frames, static_cast<int>(c.expected.size()) + 1);
    EXPECT_EQ(recorder.progress, c.expected);
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_EQ(recorder.errors, 0);
    EXPECT_EQ(recorder.progressAfterCompletion, 0);
    EXPECT_FALSE(encoder.takeBytes().empty());
    EXPECT_TRUE(encoder.takeBytes().empty());  // handed out once

    // Idle, the encoder does nothing on later frames.
    clock.frame();
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_FALSE(clock.clock.wantsEveryFrame());
  }
}

TEST(AsyncImageEncoder, ProgressRisesAndNeverReachesTheTotalOnTheRealWorkClock) {
  // The steady clock: how much each slice covers varies, the rules do not.
  FrameClock clock;
  AsyncImageEncoder encoder(clock, ImageFormat::Png, AsyncImageEncoder::kMinSliceMs);
  Recorder recorder;
  recorder.listen(encoder);
  ASSERT_TRUE(encoder.start(assortedPicture(200, 300)));
  int frames = 0;
  while (encoder.running() && frames < 100000) clock.tick(++frames * FrameClock::kFrameMs);
  EXPECT_EQ(recorder.completions, 1);
  int64_t last = 0;
  for (auto [done, total] : recorder.progress) {
    EXPECT_GT(done, last);
    EXPECT_LT(done, total);
    EXPECT_EQ(total, 60000);
    last = done;
  }
  EXPECT_EQ(static_cast<int>(recorder.progress.size()), frames - 1);
  const DecodedImage back = decodeImage(encoder.takeBytes());
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.pixels->getPixels(back.pixels->rect()),
            assortedPicture(200, 300)->getPixels({0, 0, 200, 300}));
}

TEST(AsyncImageEncoder, StartCopiesTheSourceSoLaterChangesDoNotReachTheFile) {
  for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
    SteppedClock clock;
    AsyncImageEncoder encoder(clock.clock, format, 1);
    // Tall enough for several slices of either format (JPEG works in bands of 16 rows).
    auto source = PixelBuffer::create(16, 40, false, 0xFF00FF00);
    ASSERT_TRUE(encoder.start(source));
    source->fillRect(source->rect(), 0xFFFF0000);  // before any slice ran
    clock.frame();
    ASSERT_TRUE(encoder.running());
    source->fillRect(source->rect(), 0xFF0000FF);  // between slices
    runToCompletion(clock, encoder);
    const DecodedImage back = decodeImage(encoder.takeBytes());
    ASSERT_TRUE(back.ok()) << back.error;
    for (int y : {6, 36}) {
      const uint32_t p = back.pixels->getPixel32(12, y);
      EXPECT_LT(static_cast<int>((p >> 16) & 0xFF), 8) << std::hex << p;
      EXPECT_GT(static_cast<int>((p >> 8) & 0xFF), 245) << std::hex << p;
      EXPECT_LT(static_cast<int>(p & 0xFF), 8) << std::hex << p;
    }
  }
}

// --- refusals ------------------------------------------------------------------------------

TEST(AsyncImageEncoder, RefusesASecondStartAndAMissingSource) {
  log::setEcho(false);
  log::clear();
  SteppedClock clock;
  AsyncImageEncoder encoder(clock.clock, ImageFormat::Png, 2);
  Recorder recorder;
  recorder.listen(encoder);

  EXPECT_FALSE(encoder.start(nullptr));
  EXPECT_EQ(encoder.lastError(), "The source parameter is null.");
  EXPECT_FALSE(encoder.running());
  EXPECT_FALSE(encoder.start(PixelBuffer::create(0, 5)));
  EXPECT_FALSE(encoder.running());

  const PixelBufferPtr first = assortedPicture(9, 6);
  ASSERT_TRUE(encoder.start(first));
  EXPECT_TRUE(encoder.lastError().empty());
  clock.frame();
  EXPECT_FALSE(encoder.start(assortedPicture(30, 30)));
  EXPECT_EQ(encoder.lastError(), "Async image encoder is already running.");
  EXPECT_FALSE(encoder.start(nullptr));  // running comes first
  EXPECT_EQ(encoder.lastError(), "Async image encoder is already running.");

  // The running encoding goes on undisturbed.
  runToCompletion(clock, encoder);
  EXPECT_EQ(recorder.completions, 1);
  EXPECT_EQ(recorder.progress.back(), (std::pair<int64_t, int64_t>{36, 54}));
  const DecodedImage back = decodeImage(encoder.takeBytes());
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.pixels->getPixels(back.pixels->rect()), first->getPixels(first->rect()));

  const auto lines = log::lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "The source parameter is null."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Async image encoder is already running."), 2);
  log::setEcho(true);
}

TEST(AsyncImageEncoder, RefusesASourceWhoseBufferHoldsNoPixels) {
  // Wider than a buffer can store: the buffer has its size but no pixels to read.
  log::setEcho(false);
  const PixelBufferPtr unstored = PixelBuffer::create(40000, 2, false);
  ASSERT_EQ(unstored->data(), nullptr);
  for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
    SCOPED_TRACE(format == ImageFormat::Png ? "png" : "jpeg");
    SteppedClock clock;
    AsyncImageEncoder encoder(clock.clock, format, 1);
    EXPECT_FALSE(encoder.start(unstored));
    EXPECT_FALSE(encoder.running());
    EXPECT_NE(encoder.lastError().find("pixels cannot be read"), std::string::npos)
        << encoder.lastError();
    // The encoder is free for the next picture.
    EXPECT_TRUE(encoder.start(assortedPicture(3, 3)));
  }
  log::setEcho(true);
}

TEST(AsyncImageEncoder, TheNextEncodingMayStartInTheCompletionListener) {
  SteppedClock clock;
  AsyncImageEncoder picture(clock.clock, ImageFormat::Png, 2);
  AsyncImageEncoder thumbnail(clock.clock, ImageFormat::Png, 2);
  std::vector<std::string> events;
  const PixelBufferPtr big = assortedPicture(20, 5), small = assortedPicture(4, 4);
  picture.addEventListener(events::kComplete, [&](Event&) {
    events.push_back("picture done");
    if (events.size() > 1) return;
    EXPECT_TRUE(thumbnail.start(small));
    EXPECT_TRUE(picture.start(small));  // the same encoder may start again, too
  });
  thumbnail.addEventListener(events::kComplete, [&](Event&) { events.push_back("thumb done"); });
  ASSERT_TRUE(picture.start(big));
  for (int i = 0; i < 10; ++i) clock.frame();
  // Three frames for the picture; then both small ones, two rows a frame, finish together,
  // in the order they started.
  EXPECT_EQ(events, (std::vector<std::string>{"picture done", "thumb done", "picture done"}));
  EXPECT_FALSE(picture.running());
  EXPECT_FALSE(thumbnail.running());
  const DecodedImage thumb = decodeImage(thumbnail.takeBytes());
  ASSERT_TRUE(thumb.ok());
  EXPECT_EQ(thumb.pixels->width(), 4);
}

TEST(AsyncImageEncoder, SliceLengthsOfTheFormats) {
  FrameClock clock;
  EXPECT_EQ(AsyncImageEncoder(clock, ImageFormat::Png).sliceMs(), 50);
  EXPECT_EQ(AsyncImageEncoder(clock, ImageFormat::Jpeg).sliceMs(), 4);
  EXPECT_EQ(AsyncImageEncoder(clock, ImageFormat::Png, 0.25).sliceMs(), 1);
}

TEST(AsyncImageEncoder, DestroyedWhileRunningLeavesTheClockClean) {
  SteppedClock clock;
  {
    AsyncImageEncoder encoder(clock.clock, ImageFormat::Jpeg, 1);
    ASSERT_TRUE(encoder.start(assortedPicture(8, 40)));
    clock.frame();
    EXPECT_TRUE(clock.clock.wantsEveryFrame());
  }
  EXPECT_FALSE(clock.clock.wantsEveryFrame());
  clock.frame();  // nothing of the encoder runs any more
}
