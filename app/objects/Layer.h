#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/PictureLoader.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

// One piece on the try-on canvas. The layer's own position is the drag offset; inside it,
// `image` is the piece's frame at the view's centre (it carries the rotation and the
// opacity), and `bitmap`, the piece's picture, sits centred on the frame's origin and carries
// the scale. The layer is one touch target: a touch anywhere on the picture's rectangle, as
// turned and scaled, targets the layer, never its children.
//
// The picture loads off the UI thread as soon as the layer is made. Until it has loaded the
// layer shows nothing and cannot be touched. The loaded pixels are cropped to the rectangle
// of their coloured pixels (getBitmapCroppedOutWhitespace).
class Layer : public platform::Container {
 public:
  // `file` is the picture's path, `imageName` its file name (the piece's Image value).
  // `onLoaded(ok)` runs once, on the UI thread, when the load ends, unless the layer has
  // been removed or destroyed first.
  // Where the picture comes from: the piece's own picture (cropped to its coloured pixels), or
  // the picture an outfit's recipe kept of an edited layer (taken as it is, so that it lies
  // where it lay).
  enum class Source { Piece, Kept };

  Layer(platform::FrameClock& clock, std::filesystem::path file, std::string imageName,
        double centreX, double centreY, std::function<void(Layer&, bool)> onLoaded = nullptr,
        Source source = Source::Piece);
  ~Layer() override;

  const std::shared_ptr<platform::Container>& image() const { return _image; }
  const std::shared_ptr<platform::Picture>& bitmap() const { return _bitmap; }
  // Replaces the picture (null takes it out); it is centred on the frame's origin.
  void setBitmap(std::shared_ptr<platform::Picture> picture);
  // Places the picture so that its centre lies on the frame's origin at its current scale.
  void centreBitmap();

  // Takes the layer off the canvas: a load still running is dropped, the picture leaves the
  // frame and its pixels are let go.
  void remove();

  bool loading() const { return _loading; }

  // A copy of the smallest rectangle that holds every pixel whose red, green or blue is not
  // zero; transparent and pure black pixels count as empty. A picture with no such pixel
  // gives one transparent pixel, so that the layer keeps a rectangle that can be touched.
  // Null for a null source.
  static platform::PixelBufferPtr getBitmapCroppedOutWhitespace(
      const platform::PixelBufferPtr& pixels);

  // The position (the drag offset), the picture's scale, the frame's rotation and opacity,
  // for dumps and scripts.
  std::string dumpDetails() const override;

  // Whether the layer's pixels differ from the piece's own picture: they were changed on the
  // canvas since the load (erased, filled, distorted, and not undone), or came from a kept
  // picture. An outfit's recipe keeps the picture of an edited layer only.
  bool edited() const;

  // The piece the layer came from (an Items row's id); empty when it is not known.
  std::string itemId;
  // The layer's position in the workspace's list and among the canvas's children.
  int index = 0;
  int level = 0;
  std::string image_str;

 private:
  void loaded(platform::DecodedImage result);
  // A digest of the picture's size and stored pixels.
  std::uint64_t fingerprint() const;

  std::shared_ptr<platform::Container> _image;
  std::shared_ptr<platform::Picture> _bitmap;
  std::function<void(Layer&, bool)> _onLoaded;
  platform::PictureLoad _load;
  bool _loading = false;
  Source _source = Source::Piece;
  // The picture's digest when it had loaded.
  std::uint64_t _loadedPrint = 0;
};

}  // namespace kelmora
