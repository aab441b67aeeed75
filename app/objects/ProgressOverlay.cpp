#include "app/objects/ProgressOverlay.h"

#include <cmath>

#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"

namespace kelmora {

namespace {

// The two lines, in reference pixels.
constexpr double kPercentSize = 70, kSavingSize = 41;

// A one-line white label as wide as the view, its text centred.
std::shared_ptr<platform::TextField> overlayLabel(const std::string& name, double size) {
  const platform::TextFormat f =
      textFormat(scaled(size), art::colour::kWhite, platform::TextAlign::Center);
  std::shared_ptr<platform::TextField> tf = makeLabel(name, f);
  tf->setEllipsize(true);
  tf->setSize(Device::viewWidth(), lineBoxHeight(f));
  return tf;
}

}  // namespace

ProgressOverlay::ProgressOverlay(const std::string& stem) {
  setName(stem + "er");
  addChild(fullViewPicture("BACK_TRANS", stem + "erBack"));
  _percent = overlayLabel(stem + "_tf", kPercentSize);
  _percent->setText("0%");
  _caption = overlayLabel(stem + "Text_tf", kSavingSize);
  _caption->setText("Saving image");
  // The two lines as one block in the middle of the view.
  const double blockH = _percent->boxHeight() + _caption->boxHeight();
  _percent->setY(std::round((Device::viewHeight() - blockH) / 2));
  _caption->setY(_percent->y() + _percent->boxHeight());
  addChild(_percent);
  addChild(_caption);
  setVisible(false);
}

void ProgressOverlay::showPercent(int percent) {
  setVisible(true);
  _percent->setText(std::to_string(percent) + "%");
}

void ProgressOverlay::hide() {
  setVisible(false);
  _percent->setText("0%");
}

}  // namespace kelmora
