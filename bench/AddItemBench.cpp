// A new piece's photo from the picked file to the processed picture on the add-item screen,
// for the 13-megapixel camera fixture on a 640- and a 1080-wide view, whole and by stage:
//
//   AddItemPhoto/W        decode with the upright turn, showMedia (scale to the view width,
//                         draw into the new bitmap, fill from the corner), and the frame that
//                         shows the editor, on a headless app of that view size
//   AddItemDecode         decode and upright turn of the file alone
//   AddItemScale/W        the decoded photo shrunk to the view width
//   AddItemRemoval/W      the background removal of the scaled photo: its 1:1 draw into a
//                         new transparent bitmap and the fill at threshold 30
//   AddItemFill/W         the fill alone, on a fresh copy of that drawn bitmap
//
// The fill's share of the whole is AddItemFill/W over AddItemPhoto/W. The goal for the
// whole is a quarter of a second on one core. The fixture comes from scripts/fixtures.sh.
//
// Run: kelmora_bench --benchmark_filter='AddItem'
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Main.h"
#include "app/apputils/BMPFunctions.h"
#include "app/apputils/Navigator.h"
#include "app/screens/AddNewItem.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

using kelmora::AddNewItem;
using kelmora::BMPFunctions;
using platform::PixelBuffer;
using platform::PixelBufferPtr;

namespace {

constexpr uint32_t kThreshold = AddNewItem::kStartThreshold;

std::filesystem::path photoFile() {
  return std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos" / "person-13mp.jpg";
}

// The two phones measured: 640x960 and 1080x1920.
int viewHeightFor(int width) {
  return width == 640 ? 960 : width * 16 / 9;
}

// The upright photo, decoded once; null when the fixture is missing.
const PixelBufferPtr& uprightPhoto() {
  static const PixelBufferPtr p =
      platform::decodeImageFile(photoFile(), platform::PictureOrientation::Upright).pixels;
  return p;
}

// The whole app on a headless stage of the view's size, moved on to the add-item screen.
struct App {
  explicit App(int width)
      : docs(std::filesystem::temp_directory_path() /
             ("kelmora-bench-" + std::to_string(std::random_device{}()))),
        host(width, viewHeightFor(width)) {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
    main->addNewItem->resetScreen();
    main->navigator->goForvardScreen(3);
    host.advance(1000);
  }
  ~App() {
    main.reset();
    std::filesystem::remove_all(docs);
  }
  std::filesystem::path docs;
  platform::HeadlessHost host;
  std::shared_ptr<kelmora::Main> main;
};

void AddItemPhoto(benchmark::State& state) {
  if (!std::filesystem::exists(photoFile()))
    return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const int width = static_cast<int>(state.range(0));
  App app(width);
  AddNewItem& screen = *app.main->addNewItem;
  for (auto _ : state) {
    const platform::DecodedImage d =
        platform::decodeImageFile(photoFile(), platform::PictureOrientation::Upright);
    screen.showMedia(d.pixels);
    app.host.advance(platform::FrameClock::kFrameMs);  // the frame that shows the editor
    state.PauseTiming();
    if (!screen.processedBitmap()) {
      state.SkipWithError("no processed picture");
      break;
    }
    // Back to the form for the next round, as Cancel leaves it.
    screen.resetScreen();
    app.host.advance(platform::FrameClock::kFrameMs);
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(viewHeightFor(width)));
}

void AddItemDecode(benchmark::State& state) {
  if (!std::filesystem::exists(photoFile()))
    return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  for (auto _ : state) {
    const platform::DecodedImage d =
        platform::decodeImageFile(photoFile(), platform::PictureOrientation::Upright);
    benchmark::DoNotOptimize(d.pixels.get());
  }
  const PixelBufferPtr& p = uprightPhoto();
  if (p) state.SetLabel(std::to_string(p->width()) + "x" + std::to_string(p->height()));
}

void AddItemScale(benchmark::State& state) {
  const PixelBufferPtr& photo = uprightPhoto();
  if (!photo) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const int width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    PixelBufferPtr scaled = BMPFunctions::scaleToWidth(*photo, width);
    benchmark::DoNotOptimize(scaled.get());
  }
}

void AddItemRemoval(benchmark::State& state) {
  const PixelBufferPtr& photo = uprightPhoto();
  if (!photo) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const int width = static_cast<int>(state.range(0));
  const PixelBufferPtr scaled = BMPFunctions::scaleToWidth(*photo, width);
  for (auto _ : state) {
    PixelBufferPtr out = BMPFunctions::removeBackground(*scaled, width, kThreshold);
    benchmark::DoNotOptimize(out.get());
  }
}

void AddItemFill(benchmark::State& state) {
  const PixelBufferPtr& photo = uprightPhoto();
  if (!photo) return state.SkipWithError("fixture photos/person-13mp.jpg missing");
  const int width = static_cast<int>(state.range(0));
  const PixelBufferPtr scaled = BMPFunctions::scaleToWidth(*photo, width);
  auto work = PixelBuffer::create(scaled->width(), scaled->height(), true, 0);
  const uint32_t color = scaled->getPixel32(1, scaled->height() / 2) & 0x00FFFFFFu;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < scaled->height(); ++y)
      std::memcpy(work->data() + static_cast<size_t>(y) * work->rowPixels(),
                  scaled->data() + static_cast<size_t>(y) * scaled->rowPixels(),
                  sizeof(uint32_t) * static_cast<size_t>(scaled->width()));
    work->markModified();
    state.ResumeTiming();
    BMPFunctions::floodFill(work, 1, 1, color, kThreshold);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(AddItemPhoto)->Arg(640)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AddItemDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(AddItemScale)->Arg(640)->Arg(1080)->Unit(benchmark::kMillisecond);
BENCHMARK(AddItemRemoval)->Arg(640)->Arg(1080)->Unit(benchmark::kMillisecond);
BENCHMARK(AddItemFill)->Arg(640)->Arg(1080)->Unit(benchmark::kMillisecond);

}  // namespace
