#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/display/Container.h"
#include "platform/display/Geometry.h"
#include "platform/display/Graphics.h"
#include "platform/display/PixelBuffer.h"
#include "platform/text/TextFormat.h"

// The small drawing kit the artwork is made with: a display tree of shapes and text fields
// that is rendered once into a pixel buffer, with the same renderer that draws the screens.
namespace kelmora::art {

// A piece of text and how it looks.
struct Label {
  std::string_view text;
  double size = 25;
  uint32_t color = 0;
  platform::TextAlign align = platform::TextAlign::Center;
  bool bold = false;
  double leading = 0;
};

// Corner radii of a rectangle, clockwise from the top-left corner.
struct Corners {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  static Corners all(double r) { return {r, r, r, r}; }
  static Corners top(double r) { return {r, r, 0, 0}; }
  static Corners bottom(double r) { return {0, 0, r, r}; }
  static Corners left(double r) { return {r, 0, 0, r}; }
};

// Draws into one container of a picture's tree. Everything added lands on top of what was
// added before; group() opens a transformed sub-drawing (moved, scaled, turned, faded) whose
// content is drawn in its own coordinates.
class Drawing {
 public:
  explicit Drawing(std::shared_ptr<platform::Container> root);

  // A new, empty shape on top, for drawings the helpers below do not cover.
  platform::Graphics& shape(double alpha = 1);

  void rect(const platform::Rect& r, uint32_t rgb, double alpha = 1);
  void roundRect(const platform::Rect& r, const Corners& corners, uint32_t rgb, double alpha = 1);
  void roundRect(const platform::Rect& r, double radius, uint32_t rgb, double alpha = 1) {
    roundRect(r, Corners::all(radius), rgb, alpha);
  }
  // An outline drawn inside `r` (the stroke does not spill out of the rectangle).
  void roundFrame(const platform::Rect& r, double radius, double thickness, uint32_t rgb,
                  double alpha = 1);
  void circle(platform::Point centre, double radius, uint32_t rgb, double alpha = 1);
  void ring(platform::Point centre, double radius, double thickness, uint32_t rgb,
            double alpha = 1);
  void ellipse(const platform::Rect& r, uint32_t rgb, double alpha = 1);
  void line(platform::Point from, platform::Point to, double thickness, uint32_t rgb,
            double alpha = 1);
  // A closed polygon of `n` points.
  void polygon(const platform::Point* points, int n, uint32_t rgb, double alpha = 1);
  // A pill's soft drop shadow: a few widening, faint copies of the shape below it.
  void softShadow(const platform::Rect& r, double radius, double spread, double alpha);

  // One line of text in `box`, aligned horizontally by the label and centred vertically on
  // the box by its capital letters.
  void text(const Label& label, const platform::Rect& box);
  // Wrapped lines of text from the top of `box`. Answers the height they took.
  double paragraph(const Label& label, const platform::Rect& box);
  // An icon glyph centred on `centre`, `size` pixels square.
  void icon(char32_t glyph, platform::Point centre, double size, uint32_t rgb, double alpha = 1);

  // A sub-drawing whose origin lies at (x, y) here, scaled and turned (degrees, clockwise)
  // about that origin and drawn at `alpha`.
  Drawing group(double x, double y, double scale = 1, double rotation = 0, double alpha = 1);
  // The same, but clipped to `clip` given in the sub-drawing's coordinates.
  Drawing clipped(const platform::Rect& clip);

 private:
  std::shared_ptr<platform::Container> _root;
};

// The width a label takes on one line, and the height it takes wrapped to `width`.
double textWidth(const Label& label);
double paragraphHeight(const Label& label, double width);

// UTF-8 of one code point.
std::string utf8(char32_t codePoint);

// Whether a drawn picture keeps an alpha channel.
enum class Opacity { Transparent, Opaque };

// A picture being drawn: its size and its tree. render() draws the tree into a new buffer;
// an opaque picture starts from `background`, a transparent one from clear pixels.
class Sketch {
 public:
  Sketch(int width, int height);

  int width() const { return _width; }
  int height() const { return _height; }
  platform::Rect bounds() const;
  Drawing& draw() { return _drawing; }

  platform::PixelBufferPtr render(Opacity opacity = Opacity::Transparent,
                                  uint32_t background = 0xFFFFFF) const;

 private:
  int _width;
  int _height;
  std::shared_ptr<platform::Container> _root;
  Drawing _drawing;
};

// Rectangle helpers for layouts.
inline platform::Rect inset(const platform::Rect& r, double d) {
  return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}
inline platform::Point centreOf(const platform::Rect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace kelmora::art
