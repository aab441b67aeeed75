/*
 * Shows one line of text on a rounded pill and fades it out with a tween. The constructor builds
 * both children hidden; show() stops any running fade, sets the text, fits the pill to it and
 * starts a new delayed fade. Positions are computed only during show(), so a change of view size
 * takes effect with the next line.
 */
#include "app/popup/Notice.h"

#include <algorithm>
#include <cmath>

#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace kelmora {

namespace {
constexpr double kTextSize = 26;
constexpr double kPadX = 28;
constexpr double kPadY = 12;
constexpr double kMargin = 24;  // beside the pill, and under it to the bottom of the view
// From the pill's lower edge to the bottom of the view.
constexpr double kBottom = 150;
constexpr double kPillAlpha = 0.88;
}  // namespace

Notice::Notice(platform::Stage& stage) : _stage(stage) {
  setName("notice");
  setTakesTouches(false);
  setChildrenTakeTouches(false);
  setVisible(false);
  _pill = platform::Shape::create();
  _pill->setName("noticePill");
  addChild(_pill);
  _text_tf = makeLabel(
      "notice_tf", textFormat(scaled(kTextSize), art::colour::kWhite, platform::TextAlign::Center));
  addChild(_text_tf);
}

Notice::~Notice() {
  // The fade's onComplete captures this, so it must not run once the notice is gone.
  if (_fade) _fade->kill();
}

void Notice::show(const std::string& text) {
  _text = text;
  // Left running, the old fade would go on lowering alpha and then hide the new line.
  if (_fade) _fade->kill();
  _text_tf->setText(text);
  layout();
  setAlpha(1);
  setVisible(true);
  // Above everything, also above a popup opened after the app was built.
  if (platform::Container* p = parent()) p->setChildIndex(this, p->numChildren() - 1);
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::Alpha, 0}};
  vars.delay = kShowSeconds;
  vars.onComplete = [this] { setVisible(false); };
  _fade = _stage.tweens().to(self(), kFadeSeconds, std::move(vars));
}

void Notice::layout() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  const double padX = scaled(kPadX), padY = scaled(kPadY), margin = scaled(kMargin);
  const double lineH = lineBoxHeight(_text_tf->defaultTextFormat());
  // At scale 1 a view 400 wide leaves 400 - 48 - 56 = 296 for the text; the floor of 1 keeps the
  // width positive in a tiny view.
  const double maxTextW = std::max(1.0, viewW - 2 * margin - 2 * padX);
  const double textW = std::min(maxTextW, std::ceil(_text_tf->textWidth()) + 2);
  _text_tf->setSize(textW, lineH);
  const double pillW = textW + 2 * padX, pillH = lineH + 2 * padY;
  const double pillX = std::round((viewW - pillW) / 2);
  const double pillY = std::round(viewH - scaled(kBottom) - pillH);
  _pill->graphics().clear();
  _pill->graphics().beginFill(art::colour::kScrim, kPillAlpha);
  _pill->graphics().drawRoundRect(pillX, pillY, pillW, pillH, pillH);
  _pill->graphics().endFill();
  _text_tf->setPosition(pillX + padX, pillY + padY);
}

}  // namespace kelmora
