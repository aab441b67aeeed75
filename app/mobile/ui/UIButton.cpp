/*
 * Keeps a button's pictures, label colour and status in step through a press. The press machine
 * calls onPressed(), then onTapped() or abandonPress(); owners reach the same looks through
 * activate() and the deactivate methods. The label exists either as a live text field or as a
 * bitmap, and colorLabel() and alignLabel() work on whichever is there. The font setters only
 * store values, which the next setLabel() reads.
 */
#include "app/mobile/ui/UIButton.h"

#include <cmath>

#include "app/mobile/ui/events/TapEvent.h"
#include "platform/access/Access.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
// The label's field is this much taller than its text size.
constexpr double kLabelExtraHeight = 12;
constexpr const char* kInside = "inside";
}  // namespace

// The hooks call the virtual methods at the time of the press, so a subclass's answers count.
// _press is the last member declared, so it is destroyed before the pictures and label its hooks
// use.
UIButton::UIButton(PicturePtr up, PicturePtr down, PicturePtr activ)
    : _press(*this, {.accepts = [this] { return acceptsPress(); },
                     .pressed = [this] { onPressed(); },
                     .isTap = [this] { return releaseIsTap(); },
                     .tapped = [this] { onTapped(); },
                     .cancelled = [this] { abandonPress(); }}) {
  // The button is one touch target, whatever picture or label lies under the finger.
  setChildrenTakeTouches(false);
  // The keyboard stops on every button; Enter and Space press it as a finger does.
  access().role = platform::AccessRole::PushButton;
  access().focusable = true;
  addPicture(_up, std::move(up));
  addPicture(_down, std::move(down));
  addPicture(_activ, std::move(activ));
  restingLook();
}

UIButton::~UIButton() = default;

void UIButton::addPicture(PicturePtr& slot, PicturePtr p) {
  // Pictures stack up, down, active; the label and the icon lie above them.
  int index = 0;
  // Counts the pictures present below this slot: the active one goes in at 2 over both others, at
  // 1 when one of them is missing.
  if (&slot != &_up && _up) ++index;
  if (&slot == &_activ && _down) ++index;
  if (slot) removeChild(slot.get());
  slot = std::move(p);
  if (!slot) return;
  slot->setSmoothing(true);
  addChildAt(slot, index);
}

// Only the pictures change: status, label colour and a pending press stay as they are.
void UIButton::restingLook() {
  showUp(true);
  showDown(false);
  showActiv(false);
}

void UIButton::showUp(bool shown) {
  if (_up) _up->setAlpha(shown ? 1 : 0);
}
void UIButton::showDown(bool shown) {
  if (_down) _down->setAlpha(shown ? 1 : 0);
}
void UIButton::showActiv(bool shown) {
  if (_activ) _activ->setAlpha(shown ? 1 : 0);
}

void UIButton::setUpTexture(PicturePtr p) {
  addPicture(_up, std::move(p));
  restingLook();
}
void UIButton::setDownTexture(PicturePtr p) {
  addPicture(_down, std::move(p));
  restingLook();
}
void UIButton::setActivTexture(PicturePtr p) {
  addPicture(_activ, std::move(p));
  restingLook();
}

// Null just removes the old icon. A new one is not placed here; changeSize() moves it to the right
// edge.
void UIButton::setIcon(PicturePtr p) {
  if (_icon) removeChild(_icon.get());
  _icon = std::move(p);
  if (_icon) addChild(_icon);
}

void UIButton::setFont(std::string face) {
  _font = std::move(face);
}
void UIButton::setFontSize(int px) {
  _fontSize = px;
}
// A label already shown keeps its colour until a state change or the next setLabel().
void UIButton::setFontColor(uint32_t rgb) {
  _fontColor = rgb;
}
void UIButton::setAligment(std::string a) {
  _aligment = std::move(a);
}

platform::TextFormat UIButton::labelFormat(uint32_t color) const {
  platform::TextFormat f;
  if (!_font.empty()) f.font = _font;
  f.size = _fontSize;
  f.color = color;
  f.bold = false;
  // Everything but "left" is centred.
  f.align = _aligment == "left" ? platform::TextAlign::Left : platform::TextAlign::Center;
  return f;
}

std::string UIButton::label() const {
  return _textField ? _textField->text() : std::string();
}

void UIButton::setLabel(const std::string& text) {
  // A live label names the button again once the bitmap of the old one goes.
  if (!_rasterName.empty() && access().description == _rasterName) access().description.clear();
  _rasterName.clear();
  if (_textField) removeChild(_textField.get());
  _textField = std::make_shared<platform::TextField>();
  _textField->setTakesTouches(false);
  _textField->setMultiline(false);
  _textField->setSelectable(false);
  _textField->setEllipsize(true);
  // A new label starts in the resting colour, whatever the status.
  _textField->setDefaultTextFormat(labelFormat(_fontColor));
  if (_up) {
    _textField->setWidth(_up->width());
    // With font size 24 the field is 36 high, which puts it at y 12 on a picture 60 high.
    _textField->setHeight(_fontSize + kLabelExtraHeight);
    _textField->setY((_up->height() - _textField->boxHeight()) / 2);
  }
  _textField->setX(fontPadding);
  _textField->setText(text);
  addChild(_textField);
  // Only one form of the label may remain, or the old words would show under the new.
  if (_textTexture) {
    removeChild(_textTexture.get());
    _textTexture.reset();
  }
}

void UIButton::rasterFont() {
  if (!_textField) return;
  // The bitmap shows the words but holds none: they stay the button's name.
  if (access().description.empty() || access().description == _rasterName) {
    // A name the owner gave differs from _rasterName and is left alone.
    _rasterName = _textField->text();
    access().description = _rasterName;
  }
  auto pixels = platform::PixelBuffer::create(
      static_cast<int>(std::lround(_textField->boxWidth())),
      static_cast<int>(std::lround(_textField->boxHeight())), true, 0);
  pixels->draw(*_textField, {}, nullptr, std::nullopt, true);
  if (_textTexture) removeChild(_textTexture.get());
  _textTexture = std::make_shared<platform::Picture>(pixels, true);
  _textTexture->setTakesTouches(false);
  // Read before the bitmap is added, so that the bitmap cannot affect the height it is centred in.
  const double buttonHeight = height();
  _textTexture->setPosition(0, (buttonHeight - _textTexture->height()) / 2);
  addChild(_textTexture);
  removeChild(_textField.get());
  _textField.reset();
}

void UIButton::colorLabel(uint32_t rgb) {
  if (_textField) {
    // Starts from the field's present format, so that font, size and alignment survive the
    // recolouring.
    platform::TextFormat f = _textField->textFormat();
    f.color = rgb;
    _textField->setTextFormat(f);
  } else if (_textTexture) {
    _textTexture->setColorTransform(platform::ColorTransform::tint(rgb, 1));
  }
}

void UIButton::alignLabel() {
  platform::DisplayObject* lbl =
      _textTexture ? static_cast<platform::DisplayObject*>(_textTexture.get()) : _textField.get();
  if (!lbl) return;
  if (_aligment == "center") {
    // The up picture is the measure when there is one, since the button's own size may include the
    // label: 200 wide with a label of 120 gives x 40.
    const double w = _up ? _up->width() : width(), h = _up ? _up->height() : height();
    lbl->setPosition((w - lbl->width()) / 2, (h - lbl->height()) / 2);
  } else if (_aligment == "left") {
    lbl->setX(fontPadding);
  }
}

void UIButton::changeSize(double w, double h) {
  // Zeros are resolved before the loop, because resizing the first picture may already change
  // width() and height().
  if (w == 0) w = width();
  if (h == 0) h = height();
  for (const PicturePtr& p : {_up, _down, _activ}) {
    if (!p) continue;
    p->setWidth(w);
    p->setHeight(h);
  }
  alignLabel();
  if (_icon) _icon->setX(width() - _icon->width());
}

void UIButton::raise(const char* type, int index, bool bubbles) {
  TapEvent e(type, kInside, index, bubbles);
  dispatchEvent(e);
}

void UIButton::abandonPress() {
  // Back to the look before the press; an active toggle stays active.
  if (status == DOWN) status = UP;
  showDown(false);
  if (status == ACTIV) {
    showActiv(true);
    showUp(false);
    colorLabel(_fontColorDown);
  } else {
    showUp(true);
    colorLabel(_fontColor);
  }
}

void UIButton::onPressed() {
  showDown(true);
  if (_up && _down) showUp(false);
  // Staying "ACTIV" through the press is how onTapped() knows that this tap turns the toggle off.
  if (status != ACTIV) status = DOWN;
  // Listeners see the new status. The label is coloured after them, so one they set here gets the
  // down colour too.
  raise(TapEvent::PRESS, eventIndex(), false);
  colorLabel(_fontColorDown);
}

void UIButton::onTapped() {
  // A first tap goes "UP", "DOWN", "ACTIV"; on the second the status is still "ACTIV" at release,
  // so untoggle() runs.
  if (toggle) {
    if (status == DOWN)
      activate();
    else
      untoggle();
  } else {
    status = UP;
    showDown(false);
    showUp(true);
    colorLabel(_fontColor);
  }
  // Raised last, so that listeners read the status the tap led to.
  raise(TapEvent::TAP, eventIndex(), tapBubbles());
}

void UIButton::activate() {
  status = ACTIV;
  // A toggle that is on is checked, for the keyboard and assistive tools.
  if (toggle) {
    // The role stays ToggleButton from the first activation on; returnToRest() clears only the
    // checked mark.
    access().role = platform::AccessRole::ToggleButton;
    access().checked = true;
  }
  colorLabel(_fontColorDown);
  showActiv(true);
  showUp(false);
}

void UIButton::deactivate() {
  returnToRest(false);
}

void UIButton::deactivateToggle() {
  if (status != ACTIV) return;
  returnToRest(true);
}

void UIButton::returnToRest(bool fadeBitmapLabel) {
  // Dropped rather than cancelled: no hook runs, and the release to come brings no "Tap". After a
  // tap the capture is already gone.
  _press.drop();
  status = UP;
  access().checked = false;
  showActiv(false);
  showUp(true);
  showDown(false);
  platform::Stage* s = stage();
  // The fade needs a bitmap to tint and a stage for its tweens; otherwise the colour changes at
  // once.
  if (fadeBitmapLabel && _textTexture && s)
    s->tweens().colorize(_textTexture, fontTransDuration, _fontColor, 1);
  else
    colorLabel(_fontColor);
}

}  // namespace kelmora
