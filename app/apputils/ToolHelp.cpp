/*
 * Makes centred, word-wrapped text fields that paint a rounded translucent band behind their
 * words, and fades a help text out. makeBandedText() builds the field and fits its height to the
 * wrapped text, makeToolHelp() places one near the top of a view, and fadeToolHelpOnce() starts
 * the tween that ends by hiding it. The band is measured from the text whenever bounds or painting
 * need it, so it follows later changes of the words.
 */
#include "app/apputils/ToolHelp.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "platform/render/RenderContext.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
// Reference pixels.
constexpr double kHelpSize = 30;
constexpr double kHelpTop = 24;
constexpr double kHelpSide = 40;
constexpr double kBandPadX = 18;
constexpr double kBandPadY = 8;
constexpr double kBandRadius = 14;
constexpr double kFadeSeconds = 1;

// The help's words in white on a dark translucent band of their own size, so that they read
// on any photo: over white the band is still dark enough for 4.5:1 and more.
constexpr uint32_t kHelpColour = art::colour::kWhite;
constexpr uint32_t kBandColour = art::colour::kScrim;
constexpr double kBandAlpha = 0.8;

class ToolHelpField : public platform::TextField {
 public:
  // The band reaches above the text box and can be wider than it, so the bounds are the union of
  // the two, rounded outwards to whole pixels. Left to the base class, they would miss the band's
  // edges.
  platform::Rect paintBounds() const override {
    const platform::Rect b = band();
    const platform::Rect box = platform::TextField::paintBounds();
    const double x0 = std::floor(std::min(b.x, box.x)), y0 = std::floor(std::min(b.y, box.y));
    const double x1 = std::ceil(std::max(b.right(), box.right()));
    const double y1 = std::ceil(std::max(b.bottom(), box.bottom()));
    return {x0, y0, x1 - x0, y1 - y0};
  }

  void paint(platform::RenderContext& rc) const override {
    if (!text().empty()) {
      const platform::Rect b = band();
      // At most half the height, so that a band 20 high gets corners of 10 or less and the arcs on
      // one side do not overlap.
      const double r = std::min(scaled(kBandRadius), b.height / 2);
      cairo_t* cr = rc.cairo();
      cairo_save(cr);
      // Starts without a current point; otherwise cairo would draw a line from it to the first
      // arc. The four arcs then run clockwise from the top right, and cairo joins them with the
      // straight edges.
      cairo_new_sub_path(cr);
      cairo_arc(cr, b.right() - r, b.y + r, r, -M_PI / 2, 0);
      cairo_arc(cr, b.right() - r, b.bottom() - r, r, 0, M_PI / 2);
      cairo_arc(cr, b.x + r, b.bottom() - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, b.x + r, b.y + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      // The colour is split from 0xRRGGBB, and the band's alpha is multiplied by the context's, so
      // that the band fades along with the field.
      cairo_set_source_rgba(cr, ((kBandColour >> 16) & 0xFF) / 255.0,
                            ((kBandColour >> 8) & 0xFF) / 255.0, (kBandColour & 0xFF) / 255.0,
                            kBandAlpha * rc.alpha());
      cairo_fill(cr);
      cairo_restore(cr);
    }
    platform::TextField::paint(rc);
  }

  // The band round the lines: as wide as the widest line, centred like them.
  platform::Rect band() const {
    // At a scale of 1, a 400 wide box with 200 wide text gives a band of 200 + 36 = 236 at x = 82.
    // Text measured wider than the box is capped at 400, giving 436 at x = -18.
    const double w = std::min(boxWidth(), textWidth()) + 2 * scaled(kBandPadX);
    const double h = textHeight() + 2 * kGutter + 2 * scaled(kBandPadY);
    return {std::round((boxWidth() - w) / 2), -scaled(kBandPadY), std::round(w), std::round(h)};
  }
};

}  // namespace

std::shared_ptr<platform::TextField> makeBandedText(const std::string& name,
                                                    const std::string& text, double width,
                                                    double size) {
  auto tf = std::make_shared<ToolHelpField>();
  tf->setName(name);
  tf->setTakesTouches(false);
  tf->setSelectable(false);
  tf->setDefaultTextFormat(textFormat(size, kHelpColour, platform::TextAlign::Center));
  tf->setMultiline(true);
  tf->setWordWrap(true);
  // The width must be set before the text is measured, since it decides the wrapping. The height
  // of 100 is provisional and is replaced below.
  tf->setSize(std::max(1.0, width), 100);
  tf->setText(text);
  tf->setHeight(std::ceil(tf->textHeight() + 2 * platform::TextField::kGutter));
  return tf;
}

std::shared_ptr<platform::TextField> makeToolHelp(const std::string& name, const std::string& text,
                                                  double width) {
  // At a scale of 1, a view 480 wide leaves 480 - 80 = 400 for the text, placed at x = 40.
  const double w = std::max(1.0, width - 2 * scaled(kHelpSide));
  auto tf = makeBandedText(name, text, w, scaled(kHelpSize));
  tf->setPosition(std::round((width - w) / 2), scaled(kHelpTop));
  return tf;
}

platform::TweenPtr fadeToolHelpOnce(platform::Stage& stage,
                                    const std::shared_ptr<platform::TextField>& help,
                                    double delaySeconds, const platform::TweenPtr& running) {
  // Returns the given tween unchanged while it is active or when there is nothing visible to fade.
  // The caller passes back what it got last time, so repeated calls do not restart the fade, and
  // after it has hidden the field they do nothing.
  if (!help || !help->visible() || (running && running->active())) return running;
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::Alpha, 0}};
  vars.delay = delaySeconds;
  // Held weakly, so that the completion callback does not keep the field alive.
  std::weak_ptr<platform::TextField> weak = help;
  vars.onComplete = [weak] {
    if (auto tf = weak.lock()) tf->setVisible(false);
  };
  return stage.tweens().to(help, kFadeSeconds, std::move(vars));
}

}  // namespace kelmora
