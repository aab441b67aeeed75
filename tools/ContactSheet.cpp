// Draws every picture of the asset registry, the splash and the empty states' pictures, onto one
// labelled sheet and writes it as a PNG: a reviewer's overview of the app's artwork.
//
//   kelmora_contact_sheet [OUTPUT.png] [--only PREFIXES] [--full | --zoom FACTOR]
//
// Each picture lies on a grey and white checkerboard so that translucent pixels show, with
// its name and size under it. Large pictures are shown reduced unless --full (or an
// enlarging --zoom, for a close look) is given;
// --only keeps the names that start with one of the comma-separated PREFIXES.

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/art/Artwork.h"
#include "app/art/EmptyScenes.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"

namespace {

using platform::PixelBufferPtr;

constexpr int kSheetWidth = 2400;
constexpr int kMargin = 40;
constexpr int kGap = 28;
constexpr int kLabelHeight = 30;
constexpr int kCellMaxWidth = 640;
constexpr int kCellMaxHeight = 400;
constexpr int kCheck = 12;
constexpr uint32_t kSheetColour = 0xA9B4BB;
// Light checks on a mid-grey sheet, so that white panels and translucent pictures show.
constexpr uint32_t kCheckLight = 0xF2F4F6;
constexpr uint32_t kCheckDark = 0xD6DCE0;
constexpr uint32_t kLabelColour = 0x1E2427;

struct Entry {
  std::string name;
  PixelBufferPtr pixels;
  double scale = 1;
  double x = 0, y = 0;
  std::shared_ptr<platform::TextField> label;
};

double shownWidth(const Entry& e) {
  return e.pixels->width() * e.scale;
}
double shownHeight(const Entry& e) {
  return e.pixels->height() * e.scale;
}

// Rows from left to right; a row is as tall as its tallest cell.
double layOut(std::vector<Entry>& entries) {
  double x = kMargin, y = kMargin, rowHeight = 0;
  for (Entry& e : entries) {
    const double w = std::max(shownWidth(e), e.label->width());
    if (x > kMargin && x + w > kSheetWidth - kMargin) {
      x = kMargin;
      y += rowHeight + kLabelHeight + kGap;
      rowHeight = 0;
    }
    e.x = x;
    e.y = y;
    x += w + kGap;
    rowHeight = std::max(rowHeight, shownHeight(e));
  }
  return y + rowHeight + kLabelHeight + kMargin;
}

void addChecks(platform::Container& sheet, const Entry& e) {
  auto checks = platform::Shape::create();
  auto& g = checks->graphics();
  const double w = shownWidth(e), h = shownHeight(e);
  g.beginFill(kCheckLight);
  g.drawRect(e.x, e.y, w, h);
  g.endFill();
  g.beginFill(kCheckDark);
  for (int j = 0; j * kCheck < h; ++j) {
    for (int i = j % 2; i * kCheck < w; i += 2) {
      g.drawRect(e.x + i * kCheck, e.y + j * kCheck, std::min<double>(kCheck, w - i * kCheck),
                 std::min<double>(kCheck, h - j * kCheck));
    }
  }
  g.endFill();
  sheet.addChild(checks);
}

std::shared_ptr<platform::TextField> makeLabel(const Entry& e) {
  auto label = std::make_shared<platform::TextField>();
  platform::TextFormat format;
  format.size = 17;
  format.color = kLabelColour;
  label->setDefaultTextFormat(format);
  label->setAutoSize(platform::AutoSize::Left);
  label->setText(e.name + "  " + std::to_string(e.pixels->width()) + "x" +
                 std::to_string(e.pixels->height()));
  return label;
}

// Whether `name` starts with one of the comma-separated prefixes.
bool matchesAny(std::string_view name, std::string_view prefixes) {
  while (!prefixes.empty()) {
    const size_t comma = prefixes.find(',');
    const std::string_view prefix = prefixes.substr(0, comma);
    if (!prefix.empty() && name.starts_with(prefix)) return true;
    if (comma == std::string_view::npos) break;
    prefixes.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output = "docs/contact-sheet.png";
  std::string only;
  bool full = false;
  double zoom = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--full") {
      full = true;
    } else if (arg == "--zoom" && i + 1 < argc) {
      zoom = std::stod(argv[++i]);
      full = true;
    } else {
      output = arg;
    }
  }
  if (!platform::registerAppFonts(std::string(KELMORA_ASSETS_DIR) + "/fonts")) return 1;

  std::vector<Entry> entries;
  auto add = [&](std::string name, PixelBufferPtr pixels) {
    if (!only.empty() && !matchesAny(name, only)) return;
    Entry e{std::move(name), std::move(pixels), zoom, 0, 0, nullptr};
    if (!full) {
      e.scale = std::min({1.0, kCellMaxWidth / static_cast<double>(e.pixels->width()),
                          kCellMaxHeight / static_cast<double>(e.pixels->height())});
    }
    e.label = makeLabel(e);
    entries.push_back(std::move(e));
  };
  for (const std::string& name : kelmora::art::assetNames()) {
    add(name, kelmora::art::drawAsset(name));
  }
  add("(splash)", kelmora::art::drawSplash());
  // The empty states' pictures, drawn by the screens that show them.
  add("(empty category)", kelmora::art::drawEmptyScene(kelmora::art::EmptyScene::Category, 1));
  add("(no favourites)", kelmora::art::drawEmptyScene(kelmora::art::EmptyScene::Favourites, 1));
  add("(empty canvas)", kelmora::art::drawEmptyScene(kelmora::art::EmptyScene::Canvas, 1));

  // Tallest first, so that rows fill evenly; the sort is stable, so pairs stay side by side.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return shownHeight(a) > shownHeight(b); });
  const double height = layOut(entries);
  auto sheet = std::make_shared<platform::Container>();
  for (const Entry& e : entries) {
    addChecks(*sheet, e);
    auto picture = platform::Picture::create(e.pixels, true);
    picture->setPosition(e.x, e.y);
    picture->setScale(e.scale);
    sheet->addChild(picture);
    e.label->setPosition(e.x, e.y + shownHeight(e) + 3);
    sheet->addChild(e.label);
  }
  auto pixels = platform::PixelBuffer::create(kSheetWidth, static_cast<int>(height), false,
                                              0xFF000000u | kSheetColour);
  pixels->draw(*sheet, platform::Matrix{}, nullptr, std::nullopt, true);
  if (cairo_surface_write_to_png(pixels->surface(), output.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "Cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%zu pictures on %s (%dx%d)\n", entries.size(), output.c_str(), kSheetWidth,
              static_cast<int>(height));
  return 0;
}
