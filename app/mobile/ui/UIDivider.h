#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace kelmora {

// A section header of a UIList: a background picture and a label, built like a button's
// label but not a button (it raises no events of its own). While its section scrolls under
// the top of the list's window, the list shows a snapshot of it (getDivider()) stuck there.
class UIDivider : public platform::Container {
 public:
  using PicturePtr = std::shared_ptr<platform::Picture>;

  explicit UIDivider(PicturePtr texture = nullptr);

  // "DIVIDER".
  std::string type() const { return "DIVIDER"; }

  const PicturePtr& texture() const { return _texture; }
  void setTexture(PicturePtr p);

  // The divider's ordinal among the dividers of its list, set by the owner.
  int index = 0;
  int fontPadding = 0;

  const std::string& font() const { return _font; }
  void setFont(std::string face) { _font = std::move(face); }
  int fontSize() const { return _fontSize; }
  void setFontSize(int px) { _fontSize = px; }
  uint32_t fontColor() const { return _fontColor; }
  void setFontColor(uint32_t rgb) { _fontColor = rgb; }
  // "center" or "left".
  const std::string& aligment() const { return _aligment; }
  void setAligment(std::string a) { _aligment = std::move(a); }

  // The live label's text; empty once the label has been turned into a bitmap.
  std::string label() const;
  // A single-line field as wide as the texture and fontSize + 12 high, at (fontPadding, 0).
  void setLabel(const std::string& text);
  const std::shared_ptr<platform::TextField>& textField() const { return _textField; }
  const PicturePtr& textTexture() const { return _textTexture; }
  // Replaces the live label by a bitmap of it, aligned as changeSize() aligns a label.
  void rasterFont();

  // Sets the texture to the size (0 keeps the current width or height) and re-aligns the
  // label: "center" centres it on the divider, "left" puts its x at fontPadding.
  void changeSize(double width = 0, double height = 0);

  // Where the divider is now in its list's coordinates: its y plus the y of the content that
  // holds it.
  double yPos() const;

  // A snapshot of the divider's current look (texture and label) as a new picture over a new
  // transparent buffer of the divider's size.
  PicturePtr getDivider() const;

 private:
  void alignLabel();

  PicturePtr _texture;
  std::string _font;
  int _fontSize = 24;
  uint32_t _fontColor = 0;
  std::string _aligment = "center";
  std::shared_ptr<platform::TextField> _textField;
  PicturePtr _textTexture;
};

}  // namespace kelmora
