#pragma once

// Pictures with a known cut: garments cut exactly from the plain-background fixtures and laid
// onto other backgrounds (the fixtures' photos of a dog on a grey floor and of a person
// indoors, and a plain one), each with the mask of the garment's pixels, which is exactly
// what a cut should keep.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/apputils/BMPFunctions.h"
#include "platform/cut/SmartCut.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"

namespace testing_support {

struct CutCase {
  std::string name;
  // The composite, as the editor holds it (the view's width).
  platform::PixelBufferPtr photo;
  platform::cut::Image image;
  // 255 on the garment, 0 elsewhere.
  std::vector<uint8_t> truth;
  // The flood fill's alpha at the editor's first threshold: the smart cut's seed.
  std::vector<uint8_t> seed;
  bool plainBackground = false;
};

inline std::vector<uint8_t> alphaOf(const platform::PixelBuffer& b) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(b.width()) * b.height());
  for (uint32_t p : b.getPixels(b.rect())) out.push_back(static_cast<uint8_t>(p >> 24));
  return out;
}

// The flood fill's cut of `photo` at `threshold`, as the editor makes it first.
inline std::vector<uint8_t> floodSeed(const platform::PixelBuffer& photo, uint32_t threshold = 30) {
  return alphaOf(*kelmora::BMPFunctions::removeBackground(photo, photo.width(), threshold));
}

inline std::filesystem::path cutFixture(const std::string& name) {
  return std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos" / name;
}

// `photo` scaled (keeping its aspect) and centred so that it covers w x h.
inline platform::PixelBufferPtr coverWith(const platform::PixelBuffer& photo, int w, int h) {
  auto out = platform::PixelBuffer::create(w, h, false, 0xFF808080);
  const double s =
      std::max(static_cast<double>(w) / photo.width(), static_cast<double>(h) / photo.height());
  const double dx = (w - photo.width() * s) / 2, dy = (h - photo.height() * s) / 2;
  out->draw(photo, platform::Matrix{s, 0, 0, s, dx, dy}, nullptr, std::nullopt, true);
  return out;
}

// One garment fixture at `width`: its picture and its exact mask (every pixel the flood fill
// from the white corner does not reach).
struct Garment {
  platform::PixelBufferPtr picture;
  std::vector<uint8_t> mask;
};

inline Garment garmentAt(const std::string& fixture, int width) {
  Garment g;
  const platform::DecodedImage d = platform::decodeImageFile(cutFixture(fixture));
  if (!d.ok()) return g;
  g.picture = kelmora::BMPFunctions::scaleToWidth(*d.pixels, width);
  g.mask = floodSeed(*g.picture, 30);
  for (uint8_t& m : g.mask) m = m > 0 ? 255 : 0;
  return g;
}

inline CutCase composite(const std::string& name, const Garment& g,
                         const platform::PixelBuffer& background, bool plain) {
  CutCase c;
  c.name = name;
  c.plainBackground = plain;
  const int w = g.picture->width(), h = g.picture->height();
  c.photo = coverWith(background, w, h);
  const std::vector<uint32_t> fg = g.picture->getPixels(g.picture->rect());
  std::vector<uint32_t> px = c.photo->getPixels(c.photo->rect());
  for (size_t i = 0; i < px.size(); ++i)
    if (g.mask[i]) px[i] = fg[i] | 0xFF000000u;
  c.photo->setPixels(c.photo->rect(), px);
  c.image = platform::cut::imageOf(*c.photo);
  c.truth = g.mask;
  c.seed = floodSeed(*c.photo);
  return c;
}

inline const std::vector<std::string>& cutGarments() {
  static const std::vector<std::string> names = {
      "clothes-dress.jpg", "clothes-hat.jpg",  "clothes-jacket.jpg", "clothes-scarf.jpg",
      "clothes-shirt.jpg", "clothes-shoe.jpg", "clothes-skirt.jpg",  "clothes-trousers.jpg"};
  return names;
}

// Every garment over every background at `width` pixels wide.
inline std::vector<CutCase> cutSet(int width) {
  std::vector<std::pair<std::string, platform::PixelBufferPtr>> backgrounds;
  for (const char* f : {"dog-on-grey.jpg", "person-512.png"}) {
    const platform::DecodedImage d = platform::decodeImageFile(cutFixture(f));
    if (d.ok()) backgrounds.emplace_back(f, d.pixels);
  }
  backgrounds.emplace_back("plain", platform::PixelBuffer::create(8, 8, false, 0xFFD9D4CC));
  std::vector<CutCase> out;
  for (const std::string& garment : cutGarments()) {
    const Garment g = garmentAt(garment, width);
    if (!g.picture) continue;
    for (const auto& [bgName, bg] : backgrounds)
      out.push_back(composite(garment + " on " + bgName, g, *bg, bgName == "plain"));
  }
  return out;
}

// The cut's mask of a finished cut-out: 255 where its alpha is above half.
inline std::vector<uint8_t> maskOf(const platform::cut::Image& cut) {
  std::vector<uint8_t> out(cut.argb.size());
  std::transform(cut.argb.begin(), cut.argb.end(), out.begin(),
                 [](uint32_t p) -> uint8_t { return (p >> 24) > 127 ? 255 : 0; });
  return out;
}

}  // namespace testing_support
