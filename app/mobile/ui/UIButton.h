#pragma once

#include <memory>
#include <string>

#include "app/mobile/ui/PressMachine.h"
#include "platform/access/Access.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace kelmora {

// The app's touch button: up to three stacked pictures (up, down, active), an optional
// label and icon, a state, and "Press"/"Tap" TapEvents.
//
// A touch-down on the button raises "Press" at once; the next release anywhere on the
// screen raises "Tap". There is no test of time, distance or position. The press runs on a
// PressMachine; list rows refine it through the protected hooks below.
//
// Look of each state (pictures are shown and hidden by opacity only):
//
//   state    up picture                      down picture  active picture  label colour
//   "UP"     shown                           hidden        hidden          fontColor
//   "DOWN"   hidden if a down picture exists shown         unchanged       fontColorDown
//   "ACTIV"  hidden                          unchanged     shown           fontColorDown
//
// Activation does not touch the down picture: a toggle without an active picture keeps its
// down picture while active, and a button activated without a press shows neither.
class UIButton : public platform::Container {
 public:
  using PicturePtr = std::shared_ptr<platform::Picture>;

  static constexpr const char* UP = "UP";
  static constexpr const char* DOWN = "DOWN";
  static constexpr const char* ACTIV = "ACTIV";

  explicit UIButton(PicturePtr up = nullptr, PicturePtr down = nullptr, PicturePtr activ = nullptr);
  ~UIButton() override;

  // "BUTTON"; list rows and dividers answer their own kinds.
  virtual std::string type() const { return "BUTTON"; }

  const PicturePtr& upTexture() const { return _up; }
  const PicturePtr& downTexture() const { return _down; }
  const PicturePtr& activTexture() const { return _activ; }
  // Setting a picture adds it and returns all pictures to the resting look.
  void setUpTexture(PicturePtr p);
  void setDownTexture(PicturePtr p);
  void setActivTexture(PicturePtr p);
  const PicturePtr& icon() const { return _icon; }
  void setIcon(PicturePtr p);

  std::string buttonId;
  std::string status = UP;
  // The owner's flag; the button never reads or writes it.
  bool activState = false;
  bool toggle = false;
  // Seconds of the label's colour animation in deactivateToggle().
  double fontTransDuration = 0.01;
  int fontPadding = 0;

  const std::string& font() const { return _font; }
  void setFont(std::string face);
  int fontSize() const { return _fontSize; }
  void setFontSize(int px);
  uint32_t fontColor() const { return _fontColor; }
  void setFontColor(uint32_t rgb);
  uint32_t fontColorDown() const { return _fontColorDown; }
  void setFontColorDown(uint32_t rgb) { _fontColorDown = rgb; }
  // "center" or "left".
  const std::string& aligment() const { return _aligment; }
  void setAligment(std::string a);

  // The live label's text; empty once the label has been turned into a bitmap.
  std::string label() const;
  void setLabel(const std::string& text);
  const std::shared_ptr<platform::TextField>& textField() const { return _textField; }
  const PicturePtr& textTexture() const { return _textTexture; }
  // Replaces the live label by a bitmap of it; colour changes become tints of the bitmap.
  void rasterFont();
  // Sets the pictures to the size (0 keeps the current width or height) and re-aligns the
  // label and the icon.
  void changeSize(double width = 0, double height = 0);

  void activate();
  // Always: ends a pending press without its "Tap" and returns to the resting look.
  // Virtual: a list row may answer the list's deselection in its own way.
  virtual void deactivate();
  // Only from "ACTIV": as deactivate(), and a bitmap label fades back to fontColor.
  void deactivateToggle();

  // Whether a press of this button waits for its release.
  bool pressed() const { return _press.pressed(); }

 protected:
  // The press's hooks. A touch-down is taken when acceptsPress(); a release is a tap when
  // releaseIsTap(), else the press ends as one whose capture was lost (without "Tap", back to
  // the look before it). A toggle released while not "DOWN" returns to rest by untoggle().
  // "Press" and "Tap" carry eventIndex(); "Tap" bubbles when tapBubbles().
  virtual bool acceptsPress() const { return true; }
  virtual bool releaseIsTap() const { return true; }
  virtual void untoggle() { deactivateToggle(); }
  virtual int eventIndex() const { return -1; }
  virtual bool tapBubbles() const { return true; }
  PressMachine& pressMachine() { return _press; }

  void colorLabel(uint32_t rgb);
  // Raises "Press" or "Tap" with the widget marker and `index`.
  void raise(const char* type, int index, bool bubbles);
  void showUp(bool shown);
  void showDown(bool shown);
  void showActiv(bool shown);

 private:
  void addPicture(PicturePtr& slot, PicturePtr p);
  void restingLook();
  void returnToRest(bool fadeBitmapLabel);
  platform::TextFormat labelFormat(uint32_t color) const;
  void alignLabel();
  void onPressed();
  void onTapped();
  void abandonPress();

  PicturePtr _up, _down, _activ, _icon;
  std::string _font;
  int _fontSize = 24;
  uint32_t _fontColor = 0;
  uint32_t _fontColorDown = 0;
  std::string _aligment = "center";
  std::shared_ptr<platform::TextField> _textField;
  PicturePtr _textTexture;
  // The words of a label turned into a bitmap, kept as the button's name.
  std::string _rasterName;
  PressMachine _press;
};

}  // namespace kelmora
