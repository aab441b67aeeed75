/*
 * Lays out the whole bar in the constructor, from the view size and screen factor read there, and
 * draws its pictures to fit. After that a tap only runs the action stored for its button. Nothing
 * here lays the bar out again, so another view size needs a new bar.
 */
#include "app/screens/PieceActions.h"

#include <cmath>
#include <utility>

#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/DiaryArt.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/display/Picture.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kBarH = 112;
constexpr double kBarSide = 16;  // the bar's margin to the view's sides and bottom
constexpr double kButtonH = 64;
constexpr double kButtonGap = 16;        // between the two buttons and to the bar's ends
constexpr char32_t kEditGlyph = 0xE3C9;  // a pencil
constexpr char32_t kWornGlyph = 0xE876;  // a tick

}  // namespace

PieceActions::PieceActions(std::function<void()> edit, std::function<void()> worn)
    : _onEdit(std::move(edit)), _onWorn(std::move(worn)) {
  setName("pieceActions");
  const double factor = Device::screenFactor();
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  const int barW = static_cast<int>(viewW - 2 * scaled(kBarSide));
  const int barH = static_cast<int>(scaled(kBarH));
  auto bar = std::make_shared<platform::Picture>(art::drawActionBar(barW, barH, factor), true);
  bar->setName("pieceActionsBack");
  addChild(bar);
  setPosition(scaled(kBarSide), std::round(viewH - barH - scaled(kBarSide)));

  // Three gaps (left, between, right) come off before halving: at factor 1 a bar 608 wide gives
  // (608 - 48) / 2 = 280 for each button, at x 16 and 312, so the second ends 16 before the bar
  // does.
  const int buttonW = static_cast<int>((barW - 3 * scaled(kButtonGap)) / 2);
  const int buttonH = static_cast<int>(scaled(kButtonH));
  auto make = [&](const char* name, char32_t glyph, const char* words, double x) {
    auto b = std::make_shared<UIButton>(
        std::make_shared<platform::Picture>(
            art::drawActionButton(glyph, words, buttonW, buttonH, false, factor), true),
        std::make_shared<platform::Picture>(
            art::drawActionButton(glyph, words, buttonW, buttonH, true, factor), true));
    b->setName(name);
    b->access().description = words;
    // At factor 1 this leaves (112 - 64) / 2 = 24 above and below the button.
    b->setPosition(x, std::round((barH - buttonH) / 2.0));
    addChild(b);
    return b;
  };
  _edit = make("editButton", kEditGlyph, kEdit, scaled(kButtonGap));
  _worn = make("wornButton", kWornGlyph, kWorn, 2 * scaled(kButtonGap) + buttonW);
  _edit->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    // Calling an empty std::function throws. This button stays visible even without an action, and
    // a tap on it then does nothing.
    if (_onEdit) _onEdit();
  });
  // Without an action the button is not offered.
  _worn->setVisible(static_cast<bool>(_onWorn));
  _worn->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    if (_onWorn) _onWorn();
  });
}

}  // namespace kelmora
