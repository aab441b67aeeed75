/*
 * Lays out a tool panel's wrapped help line and later fades it away; the field's visibility and
 * the tween the caller passes back in keep a second fade from starting.
 */
#include "app/apputils/ToolHelp.h"

#include <cmath>

#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
// Reference pixels.
constexpr double kHelpSize = 30;
constexpr double kHelpTop = 24;
constexpr double kHelpSide = 40;
constexpr double kFadeSeconds = 1;
}  // namespace

std::shared_ptr<platform::TextField> makeToolHelp(const std::string& name, const std::string& text,
                                                  double width) {
  auto tf = makeLabel(
      name, textFormat(scaled(kHelpSize), art::colour::kText, platform::TextAlign::Center));
  tf->setMultiline(true);
  tf->setWordWrap(true);
  // At factor 1 a 640-pixel panel gives 640 - 80 = 560 and an x of 40; a panel narrower than its
  // margins still gets one pixel.
  const double w = std::max(1.0, width - 2 * scaled(kHelpSide));
  // The height of 100 is provisional: the text wraps to the width set here, and its measured
  // height then replaces it.
  tf->setSize(w, 100);
  tf->setText(text);
  tf->setHeight(std::ceil(tf->textHeight() + 2 * platform::TextField::kGutter));
  tf->setPosition(std::round((width - w) / 2), scaled(kHelpTop));
  return tf;
}

platform::TweenPtr fadeToolHelpOnce(platform::Stage& stage,
                                    const std::shared_ptr<platform::TextField>& help,
                                    double delaySeconds, const platform::TweenPtr& running) {
  if (!help || !help->visible() || (running && running->active())) return running;
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::Alpha, 0}};
  vars.delay = delaySeconds;
  std::weak_ptr<platform::TextField> weak = help;
  vars.onComplete = [weak] {
    // Being hidden is what the guard above tests, so a later call starts no new fade.
    if (auto tf = weak.lock()) tf->setVisible(false);
  };
  return stage.tweens().to(help, kFadeSeconds, std::move(vars));
}

}  // namespace kelmora
