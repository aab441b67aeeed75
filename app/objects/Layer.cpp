#include "app/objects/Layer.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "platform/Log.h"

namespace kelmora {

namespace {

// A number for a dump: at most two decimals, no trailing zeros.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100) / 100);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

Layer::Layer(platform::FrameClock& clock, std::filesystem::path file, std::string imageName,
             double centreX, double centreY, std::function<void(Layer&, bool)> onLoaded,
             Source source)
    : image_str(std::move(imageName)), _onLoaded(std::move(onLoaded)), _source(source) {
  // The layer is the one target of touches on its picture.
  setChildrenTakeTouches(false);
  _image = std::make_shared<platform::Container>();
  _image->setName("image");
  _image->setTakesTouches(false);
  _image->setPosition(centreX, centreY);
  addChild(_image);
  _loading = true;
  // At full size, as the tools may enlarge it; a file past the picture limit is no piece.
  _load = platform::loadPictureAsync(
      clock, std::move(file), [this](platform::DecodedImage result) { loaded(std::move(result)); },
      platform::PictureOrientation::Upright, 0, platform::OverLimit::Refuse);
}

Layer::~Layer() {
  _load.cancel();
}

void Layer::loaded(platform::DecodedImage result) {
  _loading = false;
  _load = {};
  if (!result.ok()) {
    platform::log::line("A layer's picture could not be loaded: " + image_str + ": " +
                        result.error);
    // The owner may let go of this layer in the call: nothing of it is touched afterwards.
    if (auto onLoaded = std::move(_onLoaded)) onLoaded(*this, false);
    return;
  }
  auto picture = platform::Picture::create(
      _source == Source::Kept ? result.pixels : getBitmapCroppedOutWhitespace(result.pixels), true);
  picture->setName("bitmap");
  setBitmap(std::move(picture));
  _loadedPrint = fingerprint();
  if (auto onLoaded = std::move(_onLoaded)) onLoaded(*this, true);
}

void Layer::setBitmap(std::shared_ptr<platform::Picture> picture) {
  if (_bitmap) _image->removeChild(_bitmap.get());
  _bitmap = std::move(picture);
  if (!_bitmap) return;
  _image->addChild(_bitmap);
  centreBitmap();
}

void Layer::centreBitmap() {
  if (!_bitmap) return;
  _bitmap->setPosition(-_bitmap->width() / 2, -_bitmap->height() / 2);
}

void Layer::remove() {
  _load.cancel();
  _load = {};
  _loading = false;
  removeFromParent();
  setBitmap(nullptr);
}

platform::PixelBufferPtr Layer::getBitmapCroppedOutWhitespace(
    const platform::PixelBufferPtr& pixels) {
  if (!pixels) return nullptr;
  // Every pixel whose colour is not black; a transparent pixel reads as 0 whatever it held,
  // so the source is searched as it is, opaque or not.
  const platform::IntRect r = pixels->getColorBoundsRect(0x00FFFFFF, 0, false);
  if (r.isEmpty()) return platform::PixelBuffer::create(1, 1, true, 0);
  // A transparent buffer of exactly the rectangle's size, with the stored pixels copied.
  auto cropped = platform::PixelBuffer::create(r.width, r.height, true, 0);
  cropped->copyPixels(*pixels, r, {0, 0});
  return cropped;
}

std::uint64_t Layer::fingerprint() const {
  const platform::PixelBufferPtr& p = _bitmap ? _bitmap->buffer() : nullptr;
  if (!p) return 0;
  // FNV-1a over the size and every stored pixel, row by row (the stride's padding left out).
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<std::uint64_t>(p->width()));
  mix(static_cast<std::uint64_t>(p->height()));
  const std::uint32_t* data = static_cast<const platform::PixelBuffer&>(*p).data();
  for (int y = 0; y < p->height(); ++y) {
    const std::uint32_t* row = data + static_cast<std::ptrdiff_t>(y) * p->rowPixels();
    for (int x = 0; x < p->width(); ++x) mix(row[x]);
  }
  return h;
}

bool Layer::edited() const {
  if (_source == Source::Kept) return true;
  return _bitmap && _bitmap->buffer() && fingerprint() != _loadedPrint;
}

std::string Layer::dumpDetails() const {
  const double sx = _bitmap ? _bitmap->scaleX() : 1, sy = _bitmap ? _bitmap->scaleY() : 1;
  return "layer=" + number(x()) + "," + number(y()) + " scale=" + number(sx) + "," + number(sy) +
         " rotation=" + number(_image->rotation()) + " opacity=" + number(_image->alpha());
}

}  // namespace kelmora
