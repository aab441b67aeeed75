/*
 * Builds the camera screen as a stack of display objects: a black backing, the live picture, a
 * dark bar and the round buttons, sized from a 640-pixel-wide design. A press on a button captures
 * the pointer, and the release runs the callback given to the constructor if it lands inside the
 * circle. The shutter follows the picture: showFrame() enables it and makes the backing
 * transparent, and clearFrame() undoes both. The switch button stays hidden until
 * setSwitchShown(true).
 */
#include "platform/media/CameraPreview.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/events/InputEvents.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"

namespace platform {

namespace {

// Sizes at a 640-pixel-wide view, scaled with the view's width.
constexpr double kReferenceWidth = 640;
constexpr double kBarHeight = 170;
constexpr double kShutterRadius = 46;
constexpr double kShutterRing = 6;
constexpr double kSideRadius = 34;
constexpr double kSideInset = 110;  // from the view's edge to a side button's centre
constexpr double kIconSize = 40;
constexpr uint32_t kBarColour = 0x000000;
constexpr double kBarAlpha = 0.45;
constexpr uint32_t kWhite = 0xFFFFFF;
// Material Icons code points: close, switch camera.
constexpr const char* kCloseGlyph = "\xEE\x97\x8D";   // U+E5CD
constexpr const char* kSwitchGlyph = "\xEE\x90\x9E";  // U+E41E

}  // namespace

// A round button, drawn round its own origin.
class CameraPreview::Button : public Container {
 public:
  Button(double radius, std::function<void()> action)
      : _radius(radius), _action(std::move(action)) {
    setChildrenTakeTouches(false);
    _press = addEventListener<TouchEvent>(TouchEvent::kBegin, [this](TouchEvent&) { pressed(); });
  }

  // Tests the circle, not the bounding box, in the button's own coordinates: with a radius of 46,
  // a release at (30, 30) is about 42 from the centre and counts, while (40, 30) is 50 away and
  // does not. Off the stage the answer is false.
  bool over(Point stagePoint) const {
    const Stage* s = stage();
    if (!s) return false;
    const Point local = globalToLocal(stagePoint);
    return std::hypot(local.x, local.y) <= _radius;
  }

 private:
  void pressed() {
    Stage* s = stage();
    if (!s) return;
    setAlpha(0.6);
    // The release restores the look before it tests the position, so a finger that slid off leaves
    // the button at full alpha without running the action. The last callback restores the look
    // alone. An empty action is allowed.
    _capture = s->capturePointer(*this, {nullptr,
                                         [this](const TouchEvent& e) {
                                           setAlpha(1);
                                           _capture.reset();
                                           if (over(e.stage) && _action) _action();
                                         },
                                         [this] { setAlpha(1); }});
  }

  double _radius;
  std::function<void()> _action;
  ListenerHandle _press;
  PointerCapture _capture;
};

CameraPreview::CameraPreview(int viewWidth, int viewHeight, Actions actions) {
  setName("cameraPreview");
  const double w = viewWidth, h = viewHeight;
  // The width alone sets the scale: a 1280-pixel-wide view gives 2, so a bar of 340 and a shutter
  // radius of 92, whatever the height.
  const double f = w / kReferenceWidth;

  // Black behind the frame (before the first one, and where it would not cover), which also
  // keeps touches from the screens below.
  _back = Shape::create();
  _back->setName("cameraBack");
  _back->graphics().beginFill(0x000000);
  _back->graphics().drawRect(0, 0, w, h);
  _back->graphics().endFill();
  addChild(_back);

  _frame = std::make_shared<Picture>();
  _frame->setName("cameraFrame");
  _frame->setTakesTouches(false);
  addChild(_frame);

  const double barH = std::round(kBarHeight * f);
  _bar = Shape::create();
  _bar->setName("cameraBar");
  _bar->graphics().beginFill(kBarColour, kBarAlpha);
  _bar->graphics().drawRect(0, h - barH, w, barH);
  _bar->graphics().endFill();
  addChild(_bar);
  const double barY = h - barH / 2;

  _shutter = std::make_shared<Button>(kShutterRadius * f, std::move(actions.shutter));
  _shutter->setName("cameraShutter");
  {
    auto ring = Shape::create();
    ring->graphics().lineStyle(kShutterRing * f, kWhite);
    // At scale 1 the 6-wide line runs along radius 43 and so covers 40 to 46, ending at the radius
    // that over() tests. The disc stops at 34, which leaves a gap of 6.
    ring->graphics().drawCircle(0, 0, (kShutterRadius - kShutterRing / 2) * f);
    auto disc = Shape::create();
    disc->graphics().beginFill(kWhite);
    disc->graphics().drawCircle(0, 0, (kShutterRadius - 2 * kShutterRing) * f);
    disc->graphics().endFill();
    _shutter->addChild(ring);
    _shutter->addChild(disc);
  }
  _shutter->setPosition(std::round(w / 2), std::round(barY));
  addChild(_shutter);

  auto iconButton = [&](const char* glyph, std::function<void()> action, const std::string& name,
                        double x) {
    auto b = std::make_shared<Button>(kSideRadius * f, std::move(action));
    b->setName(name);
    auto disc = Shape::create();
    disc->graphics().beginFill(0x000000, 0.35);
    disc->graphics().drawCircle(0, 0, kSideRadius * f);
    disc->graphics().endFill();
    b->addChild(disc);
    auto icon = std::make_shared<TextField>();
    TextFormat format;
    format.font = kFontIcons;
    format.size = std::round(kIconSize * f);
    format.color = kWhite;
    format.align = TextAlign::Center;
    icon->setDefaultTextFormat(format);
    icon->setSelectable(false);
    icon->setAutoSize(AutoSize::Center);
    icon->setText(glyph);
    // Must follow setText(): the automatic size comes from the glyph, and half of it centres the
    // icon on the button's origin. Rounding keeps the offset on whole pixels.
    icon->setPosition(std::round(-icon->width() / 2), std::round(-icon->height() / 2));
    b->addChild(icon);
    b->setPosition(std::round(x), std::round(barY));
    addChild(b);
    return b;
  };
  _close = iconButton(kCloseGlyph, std::move(actions.close), "cameraClose", kSideInset * f);
  _switch =
      iconButton(kSwitchGlyph, std::move(actions.switchCamera), "cameraSwitch", w - kSideInset * f);
  _switch->setVisible(false);
  // With no frame yet there is nothing to take, so the shutter starts dimmed and deaf, as
  // clearFrame() leaves it.
  _shutter->setTakesTouches(false);
  _shutter->setAlpha(0.3);
}

CameraPreview::~CameraPreview() = default;

// Expects a non-null buffer, since the backing is hidden and the shutter enabled without a look at
// it. The checks skip setters whose value already holds, as this may run for every camera frame.
void CameraPreview::showFrame(const PixelBufferPtr& frame) {
  if (_frame->buffer() != frame) _frame->setBuffer(frame);
  // The frame covers the view: the black behind it need not be drawn (it still takes the
  // touches that land on the frame).
  if (_back->alpha() != 0) _back->setAlpha(0);
  if (!_shutter->takesTouches()) {
    _shutter->setTakesTouches(true);
    _shutter->setAlpha(1);
  }
}

void CameraPreview::clearFrame() {
  _frame->setBuffer(nullptr);
  _back->setAlpha(1);
  _shutter->setTakesTouches(false);
  _shutter->setAlpha(0.3);
}

DisplayObject& CameraPreview::shutter() const {
  return *_shutter;
}
DisplayObject& CameraPreview::closeButton() const {
  return *_close;
}
DisplayObject& CameraPreview::switchButton() const {
  return *_switch;
}

void CameraPreview::setSwitchShown(bool shown) {
  _switch->setVisible(shown);
}

}  // namespace platform
