/*
 * Builds a section header from a background picture at the bottom and a label above it, which is
 * either a live text field or a bitmap of one. Font, size, colour and alignment are read when
 * setLabel() builds the field, so they have to be set before it. rasterFont() then swaps the field
 * for a bitmap, and the next setLabel() swaps back. UIList calls getDivider() once, on adding the
 * header, so later changes to the label or size do not reach that snapshot.
 */
#include "app/mobile/ui/UIDivider.h"

#include <algorithm>
#include <cmath>

namespace kelmora {

namespace {
// The label's field is this much taller than its text size, as a button's.
constexpr double kLabelExtraHeight = 12;

// Rounds to the nearest pixel but never below 1, so an empty divider still gets a buffer: 0 gives
// 1, 35.6 gives 36.
int wholePixels(double v) {
  return std::max(1, static_cast<int>(std::lround(v)));
}
}  // namespace

UIDivider::UIDivider(PicturePtr texture) {
  // One touch target: a touch on the label is a touch on the divider (and so on the list).
  setChildrenTakeTouches(false);
  setTexture(std::move(texture));
}

void UIDivider::setTexture(PicturePtr p) {
  if (_texture) removeChild(_texture.get());
  _texture = std::move(p);
  if (!_texture) return;
  _texture->setSmoothing(true);
  // Index 0 keeps a picture set after the label underneath it.
  addChildAt(_texture, 0);
}

std::string UIDivider::label() const {
  return _textField ? _textField->text() : std::string();
}

void UIDivider::setLabel(const std::string& text) {
  if (_textField) removeChild(_textField.get());
  platform::TextFormat f;
  if (!_font.empty()) f.font = _font;
  f.size = _fontSize;
  f.color = _fontColor;
  f.bold = false;
  f.align = _aligment == "left" ? platform::TextAlign::Left : platform::TextAlign::Center;
  _textField = std::make_shared<platform::TextField>();
  _textField->setTakesTouches(false);
  _textField->setMultiline(false);
  _textField->setSelectable(false);
  _textField->setDefaultTextFormat(f);
  _textField->setSize(_texture ? _texture->width() : width(), _fontSize + kLabelExtraHeight);
  _textField->setPosition(fontPadding, 0);
  _textField->setText(text);
  addChild(_textField);
  if (_textTexture) {
    removeChild(_textTexture.get());
    _textTexture.reset();
  }
}

void UIDivider::rasterFont() {
  // A second call ends here, because the first one dropped the field.
  if (!_textField) return;
  auto pixels = platform::PixelBuffer::create(wholePixels(_textField->boxWidth()),
                                              wholePixels(_textField->boxHeight()), true, 0);
  pixels->draw(*_textField, {}, nullptr, std::nullopt, true);
  if (_textTexture) removeChild(_textTexture.get());
  _textTexture = std::make_shared<platform::Picture>(pixels, true);
  _textTexture->setTakesTouches(false);
  // "left" alignment changes only x, so y has to be carried over from the field.
  _textTexture->setPosition(_textField->x(), _textField->y());
  addChild(_textTexture);
  removeChild(_textField.get());
  _textField.reset();
  alignLabel();
}

void UIDivider::alignLabel() {
  platform::DisplayObject* lbl =
      _textTexture ? static_cast<platform::DisplayObject*>(_textTexture.get()) : _textField.get();
  if (!lbl) return;
  if (_aligment == "center") {
    const double w = _texture ? _texture->width() : width();
    const double h = _texture ? _texture->height() : height();
    // A label 200 wide on a texture 300 wide gets x = 50.
    lbl->setPosition((w - lbl->width()) / 2, (h - lbl->height()) / 2);
  } else if (_aligment == "left") {
    lbl->setX(fontPadding);
  }
}

void UIDivider::changeSize(double w, double h) {
  if (_texture) {
    _texture->setWidth(w == 0 ? _texture->width() : w);
    _texture->setHeight(h == 0 ? _texture->height() : h);
  }
  alignLabel();
}

// With the content scrolled to -120, a divider at y 100 gives -20; UIList::hideItems() sticks the
// header once this is at or above the window top.
double UIDivider::yPos() const {
  return y() + (parent() ? parent()->y() : 0);
}

UIDivider::PicturePtr UIDivider::getDivider() const {
  auto pixels = platform::PixelBuffer::create(wholePixels(width()), wholePixels(height()), true, 0);
  platform::Matrix m;
  // The matrix carries the divider's own scale into the drawing.
  m.scale(scaleX(), scaleY());
  pixels->draw(*this, m, nullptr, std::nullopt, true);
  return std::make_shared<platform::Picture>(pixels, true);
}

}  // namespace kelmora
