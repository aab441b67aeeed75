/*
 * Builds a picture as a display tree and then turns the tree into pixels. A Sketch holds the root
 * container, its Drawing appends shapes and text fields to that container, and render() paints the
 * finished tree into a buffer. The order of the calls is the stacking order. Measuring and drawing
 * set their text fields up through the same helper, so measured sizes stay in step with what is
 * drawn.
 */
#include "app/art/Drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Shape.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"

namespace kelmora::art {

using platform::Point;
using platform::Rect;
using platform::TextField;

namespace {

// Distance of a cubic curve's control points from a quarter circle's ends, per unit radius.
constexpr double kKappa = 0.5522847498;

// Where the middle of the capital letters lies below the top of a line of the app's text
// faces, per pixel of type size; centring on it makes labels look centred.
constexpr double kCapCentre = 0.705;

// Appends a rounded rectangle as one closed subpath.
void roundedPath(platform::Graphics& g, const Rect& r, const Corners& c) {
  // A radius is cut to half the shorter side so that neighbouring corners cannot overlap: in a 100
  // by 40 rectangle a radius of 30 becomes 20.
  const double limit = std::min(r.width, r.height) / 2;
  const double tl = std::min(c.topLeft, limit), tr = std::min(c.topRight, limit);
  const double br = std::min(c.bottomRight, limit), bl = std::min(c.bottomLeft, limit);
  const double l = r.x, t = r.y, rt = r.right(), b = r.bottom();
  g.moveTo(l + tl, t);
  g.lineTo(rt - tr, t);
  // The path runs clockwise from the end of the top-left corner. A zero radius skips its curve,
  // and the two straight edges then meet in a sharp corner.
  if (tr > 0) g.cubicCurveTo(rt - tr + tr * kKappa, t, rt, t + tr - tr * kKappa, rt, t + tr);
  g.lineTo(rt, b - br);
  if (br > 0) g.cubicCurveTo(rt, b - br + br * kKappa, rt - br + br * kKappa, b, rt - br, b);
  g.lineTo(l + bl, b);
  if (bl > 0) g.cubicCurveTo(l + bl - bl * kKappa, b, l, b - bl + bl * kKappa, l, b - bl);
  g.lineTo(l, t + tl);
  if (tl > 0) g.cubicCurveTo(l, t + tl - tl * kKappa, l + tl - tl * kKappa, t, l + tl, t);
}

// Callers choose width, wrapping and text themselves; the format is already in place when they set
// the text.
std::shared_ptr<TextField> makeField(const Label& label, const std::string& font) {
  auto field = std::make_shared<TextField>();
  platform::TextFormat format;
  format.font = font;
  format.size = label.size;
  format.color = label.color;
  format.align = label.align;
  format.leading = label.leading;
  field->setDefaultTextFormat(format);
  field->setSelectable(false);
  field->setTakesTouches(false);
  return field;
}

std::string faceOf(const Label& label) {
  return label.bold ? platform::kFontBold : platform::kFontRegular;
}

}  // namespace

std::string utf8(char32_t cp) {
  std::string out;
  platform::utf8::append(out, cp);
  return out;
}

double textWidth(const Label& label) {
  auto field = makeField(label, faceOf(label));
  field->setAutoSize(platform::AutoSize::Left);
  field->setText(std::string(label.text));
  return field->textWidth();
}

double paragraphHeight(const Label& label, double width) {
  auto field = makeField(label, faceOf(label));
  field->setMultiline(true);
  field->setWordWrap(true);
  // Wraps at the width paragraph() uses, gutters included, so that both break the lines at the
  // same places.
  field->setSize(width + 2 * TextField::kGutter, 100);
  field->setText(std::string(label.text));
  return field->textHeight();
}

Drawing::Drawing(std::shared_ptr<platform::Container> root) : _root(std::move(root)) {}

// The container keeps the shape alive, so the reference stays usable after the local pointer is
// gone. This alpha fades the whole shape, on top of the alpha its fills may have.
platform::Graphics& Drawing::shape(double alpha) {
  auto shape = platform::Shape::create();
  shape->setAlpha(alpha);
  _root->addChild(shape);
  return shape->graphics();
}

void Drawing::rect(const Rect& r, uint32_t rgb, double alpha) {
  auto& g = shape();
  g.beginFill(rgb, alpha);
  g.drawRect(r.x, r.y, r.width, r.height);
  g.endFill();
}

void Drawing::roundRect(const Rect& r, const Corners& corners, uint32_t rgb, double alpha) {
  auto& g = shape();
  g.beginFill(rgb, alpha);
  roundedPath(g, r, corners);
  g.endFill();
}

void Drawing::roundFrame(const Rect& r, double radius, double thickness, uint32_t rgb,
                         double alpha) {
  // The ring between two rounded rectangles, filled by the even-odd rule, so that the
  // outline is crisp and stays inside the rectangle.
  auto& g = shape();
  g.beginFill(rgb, alpha);
  roundedPath(g, r, Corners::all(radius));
  // The inner radius shrinks with the inset to keep the ring evenly thick round the corners:
  // radius 12 and thickness 3 give 9 inside. A radius below the thickness gives square inner
  // corners.
  roundedPath(g, inset(r, thickness), Corners::all(std::max(0.0, radius - thickness)));
  g.endFill();
}

void Drawing::circle(Point c, double radius, uint32_t rgb, double alpha) {
  auto& g = shape();
  g.beginFill(rgb, alpha);
  g.drawCircle(c.x, c.y, radius);
  g.endFill();
}

void Drawing::ring(Point c, double radius, double thickness, uint32_t rgb, double alpha) {
  auto& g = shape();
  g.beginFill(rgb, alpha);
  g.drawCircle(c.x, c.y, radius);
  // The second circle in the same fill cuts the hole, so `radius` is the outer edge and the
  // thickness grows inwards.
  g.drawCircle(c.x, c.y, radius - thickness);
  g.endFill();
}

void Drawing::ellipse(const Rect& r, uint32_t rgb, double alpha) {
  auto& g = shape();
  g.beginFill(rgb, alpha);
  g.drawEllipse(r.x, r.y, r.width, r.height);
  g.endFill();
}

// Unlike roundFrame(), the stroke is centred on the path and reaches half its thickness to either
// side.
void Drawing::line(Point from, Point to, double thickness, uint32_t rgb, double alpha) {
  auto& g = shape();
  g.lineStyle(thickness, rgb, alpha);
  g.moveTo(from.x, from.y);
  g.lineTo(to.x, to.y);
}

void Drawing::polygon(const Point* points, int n, uint32_t rgb, double alpha) {
  // Fewer than three points enclose no area, so not even an empty shape is added.
  if (n < 3) return;
  auto& g = shape();
  g.beginFill(rgb, alpha);
  g.moveTo(points[0].x, points[0].y);
  for (int i = 1; i < n; ++i) g.lineTo(points[i].x, points[i].y);
  g.endFill();
}

void Drawing::softShadow(const Rect& r, double radius, double spread, double alpha) {
  constexpr int kSteps = 4;
  for (int i = kSteps; i >= 1; --i) {
    const double grow = spread * i / kSteps;
    const Rect s{r.x - grow, r.y - grow + spread / 2, r.width + 2 * grow, r.height + 2 * grow};
    roundRect(s, radius + grow, 0x000000, alpha / kSteps);
  }
}

void Drawing::text(const Label& label, const Rect& box) {
  auto field = makeField(label, faceOf(label));
  field->setSize(box.width + 2 * TextField::kGutter, label.size * 2);
  field->setText(std::string(label.text));
  // The first height is provisional; the field is fitted once its text can be measured.
  field->setHeight(field->textHeight() + 2 * TextField::kGutter);
  // Taking off the gutter puts the text itself, not the field's edge, at the box. At size 20 the
  // capitals' middle lies 14.1 below the line's top, so the line starts that far above the box's
  // centre.
  field->setPosition(box.x - TextField::kGutter,
                     box.y + box.height / 2 - label.size * kCapCentre - TextField::kGutter);
  _root->addChild(field);
}

// The box's height does not limit the text: the field takes the measured height, which may be
// larger. Callers place what follows by the returned value, which leaves out the gutters.
double Drawing::paragraph(const Label& label, const Rect& box) {
  auto field = makeField(label, faceOf(label));
  field->setMultiline(true);
  field->setWordWrap(true);
  field->setSize(box.width + 2 * TextField::kGutter, box.height + 2 * TextField::kGutter);
  field->setText(std::string(label.text));
  const double used = field->textHeight();
  field->setHeight(used + 2 * TextField::kGutter);
  field->setPosition(box.x - TextField::kGutter, box.y - TextField::kGutter);
  _root->addChild(field);
  return used;
}

void Drawing::icon(char32_t glyph, Point centre, double size, uint32_t rgb, double alpha) {
  // The icon font draws each glyph in a square of the type size, so the square's centre is
  // the glyph's.
  const Label label{.text = {}, .size = size, .color = rgb};
  auto field = makeField(label, platform::kFontIcons);
  field->setSize(size + 2 * TextField::kGutter, size + 2 * TextField::kGutter);
  field->setText(utf8(glyph));
  field->setPosition(centre.x - size / 2 - TextField::kGutter,
                     centre.y - size / 2 - TextField::kGutter);
  field->setAlpha(alpha);
  _root->addChild(field);
}

// The group is attached here at once, so its place in the stack is fixed now. Content drawn into
// it later still lies below siblings added after the group.
Drawing Drawing::group(double x, double y, double scale, double rotation, double alpha) {
  auto child = std::make_shared<platform::Container>();
  child->setPosition(x, y);
  child->setScale(scale);
  child->setRotation(rotation);
  child->setAlpha(alpha);
  _root->addChild(child);
  return Drawing(child);
}

// The child is neither moved nor scaled, so the clip's coordinates are also those of this drawing.
Drawing Drawing::clipped(const Rect& clip) {
  auto child = std::make_shared<platform::Container>();
  child->setClipRect(clip);
  _root->addChild(child);
  return Drawing(child);
}

// The root must be declared before the drawing, because members are initialised in that order and
// the drawing takes the root.
Sketch::Sketch(int width, int height)
    : _width(width),
      _height(height),
      _root(std::make_shared<platform::Container>()),
      _drawing(_root) {}

Rect Sketch::bounds() const {
  return {0, 0, static_cast<double>(_width), static_cast<double>(_height)};
}

platform::PixelBufferPtr Sketch::render(Opacity opacity, uint32_t background) const {
  const bool transparent = opacity == Opacity::Transparent;
  // Colours are given without alpha, so an opaque background gets its full alpha byte here:
  // 0xFFFFFF becomes 0xFFFFFFFF. A transparent picture ignores `background`.
  auto buffer = platform::PixelBuffer::create(_width, _height, transparent,
                                              transparent ? 0u : 0xFF000000u | background);
  buffer->draw(*_root, platform::Matrix{}, nullptr, std::nullopt, true);
  return buffer;
}

}  // namespace kelmora::art
