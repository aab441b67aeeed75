/*
 * Runs the interactive cut-out of a photo: brush strokes are collected on the main side, cut on a
 * worker and handed to the host as a finished picture. `ask` sends the strokes not yet cut
 * together with the newest stored state; its answer appends the new states and shows the result.
 * `_states[0]` is the automatic cut and `_states[n]` the cut after n strokes, so `_states` and
 * `_strokes` must be trimmed together. Stroke changes, whether a new stroke or an undo, end in a
 * redraw of the ink and a new `ask`.
 */
#include "app/screens/SmartCutEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/ToolHelp.h"
#include "app/art/Style.h"
#include "app/mobile/ui/Knob.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace cut = platform::cut;

namespace {

constexpr double kButtonSize = 30;
constexpr double kSide = 24;
constexpr double kRowGap = 12;
constexpr double kLabelSize = 20;
constexpr double kLabelX = 38;
constexpr double kLabelGap = 40;
// The brush's diameter in picture pixels at the slider's end, and its smallest share.
constexpr double kLargestBrush = 100;
// Keeps the brush at 10 picture pixels or more, however far down the slider goes.
constexpr double kSmallestShare = 0.1;
constexpr double kInkAlpha = 0.45;
constexpr uint32_t kKeepInk = 0x2EB872;
constexpr uint32_t kRemoveInk = 0xE0483C;

}  // namespace

SmartCutEditor::SmartCutEditor(platform::Stage& stage, platform::Container& editor,
                               platform::Picture& picture, double headerH, double footerY,
                               Host host)
    : _stage(stage),
      _editor(editor),
      _picture(picture),
      _host(std::move(host)),
      _worker(stage.clock()) {
  const double viewW = Device::viewWidth();
  _controls = std::make_shared<platform::Container>();
  _controls->setName("smartCutTools");
  _controls->setVisible(false);
  _editor.addChild(_controls);

  _ink = platform::Shape::create();
  _ink->setName("cutStrokeInk");
  _ink->setTakesTouches(false);
  _controls->addChild(_ink);

  // Only measured for the layout, never added to the display.
  std::shared_ptr<platform::Picture> probe = Assets::getTexture("BUTTONSOC_BACK");
  const double rowY = std::round(footerY - scaled(kRowGap) - probe->height());
  // Three equal gaps around two buttons: in a view 640 wide with buttons of 200 the gap is 80,
  // which puts Keep at 80 and Remove at 360.
  const double gap = std::round((viewW - 2 * probe->width()) / 3);
  _keep = makeButton("keepBrush", "Keep", gap, rowY);
  _remove = makeButton("removeBrush", "Remove", viewW - gap - probe->width(), rowY);
  _keep->addEventListener(TapEvent::TAP,
                          [this](platform::Event&) { chooseBrush(cut::Mark::Keep); });
  _remove->addEventListener(TapEvent::TAP,
                            [this](platform::Event&) { chooseBrush(cut::Mark::Remove); });

  const double knobH = Assets::getTexture("DRAGERH_BUTTON_UP")->height();
  _size = std::make_unique<Knob>("cutBrushSize", rowY - scaled(kRowGap) - knobH, false, *_controls);
  _size->button()->access().description = "Brush size";
  _size->setLeft(_size->length() / 2);
  // Taking hold of the slider finishes a stroke in progress, which keeps the diameter it began
  // with.
  _size->onPress = [this] { endStroke(); };
  // Slider ratio to diameter: 0 gives 10, 0.37 gives 37 and 1 gives 100.
  _size->onMove = [this] {
    _diameter = std::max(
        1, static_cast<int>(std::lround(kLargestBrush * std::max(kSmallestShare, _size->ratio()))));
  };
  // `onMove` was not yet set when the knob was put at its middle, so the matching diameter of 50
  // is set by hand.
  _diameter = static_cast<int>(std::lround(kLargestBrush / 2));
  auto sizeName = makeBandedText("cutBrushSizeLabel", "Brush size", viewW, scaled(kLabelSize));
  // Shrinks the label from the view's width to its own text, with the field's gutter on both
  // sides.
  sizeName->setSize(std::ceil(sizeName->textWidth() + 2 * platform::TextField::kGutter),
                    sizeName->height());
  sizeName->setPosition(scaled(kLabelX),
                        std::round(_size->trackY() - scaled(kLabelGap) - sizeName->height()));
  _controls->addChild(sizeName);

  // The header's undo place: the eraser's undo is hidden while the smart cut is on.
  _undo = std::make_shared<UIButton>(Assets::getTexture("UNDO_BUTTON_UP"),
                                     Assets::getTexture("UNDO_BUTTON_DOWN"));
  _undo->setName("cutUndo");
  _undo->access().description = "Undo";
  _undo->setPosition(std::round((viewW - _undo->width()) / 2),
                     std::round((headerH - _undo->height()) / 2));
  _controls->addChild(_undo);
  _undo->addEventListener(TapEvent::TAP, [this](platform::Event&) { undo(); });
  showUndo();
}

SmartCutEditor::~SmartCutEditor() {
  // The delayed call and the worker's answer both hold `this`, so neither may be left to run after
  // the editor is gone.
  if (_busyCall) _stage.clock().cancel(_busyCall);
  _worker.cancel();
}

std::shared_ptr<UIButton> SmartCutEditor::makeButton(const std::string& name,
                                                     const std::string& label, double x, double y) {
  // Both faces are the same picture; a chosen brush shows only by the colour of its label.
  auto b = std::make_shared<UIButton>(Assets::getTexture("BUTTONSOC_BACK"),
                                      Assets::getTexture("BUTTONSOC_BACK"));
  b->setName(name);
  b->toggle = true;
  b->setFont(platform::kFontRegular);
  b->setFontSize(scaledInt(kButtonSize));
  b->setFontColor(art::colour::kText);
  b->setFontColorDown(art::colour::kAccent);
  b->setLabel(label);
  platform::TextField& tf = *b->textField();
  const double boxH = lineBoxHeight(tf.defaultTextFormat());
  tf.setHeight(boxH);
  tf.setY(std::round((b->upTexture()->height() - boxH) / 2));
  b->setPosition(x, y);
  _controls->addChild(b);
  return b;
}

void SmartCutEditor::start(const platform::PixelBufferPtr& photo,
                           const platform::PixelBufferPtr& flood, std::vector<cut::Stroke> strokes,
                           bool showFirstCut) {
  // Ends whatever session was on, so states and strokes start empty. A missing or empty photo then
  // simply leaves the mode off.
  stop();
  if (!photo || photo->width() <= 0 || photo->height() <= 0) return;
  _active = true;
  _controls->setVisible(true);
  _photo = std::make_shared<const cut::Image>(cut::imageOf(*photo));
  // The seed is the flood cut's alpha alone: a pixel 0x80FF0000 gives the byte 0x80. If the flood
  // is missing or has another size the seed stays empty but not null, as the worker dereferences
  // it.
  auto seed = std::make_shared<std::vector<uint8_t>>();
  if (flood && flood->width() == photo->width() && flood->height() == photo->height()) {
    seed->reserve(_photo->argb.size());
    for (uint32_t p : flood->getPixels(flood->rect()))
      seed->push_back(static_cast<uint8_t>(p >> 24));
  }
  _seed = std::move(seed);
  _strokes = std::move(strokes);
  // When set, this picture is shown in place of the computed cut as long as there are no strokes.
  _initialCut = showFirstCut ? nullptr : flood;
  showUndo();
  ask();
}

void SmartCutEditor::stop() {
  // Has to come first: ending a stroke calls `ask`, which submits a job and starts the busy timer.
  // The two cancels below then catch those as well.
  endStroke();
  _worker.cancel();
  if (_busyCall) _stage.clock().cancel(_busyCall);
  _busyCall = 0;
  // The host hears this only if the mode was on, so the `stop` at the head of a first `start`
  // stays silent.
  if (_active && _host.busy) _host.busy(false);
  _active = false;
  _brushChosen = false;
  _keep->deactivate();
  _remove->deactivate();
  _controls->setVisible(false);
  _states.clear();
  _strokes.clear();
  _photo.reset();
  _seed.reset();
  _initialCut.reset();
  _ink->graphics().clear();
}

void SmartCutEditor::chooseBrush(cut::Mark mark) {
  endStroke();
  UIButton& chosen = mark == cut::Mark::Keep ? *_keep : *_remove;
  UIButton& other = mark == cut::Mark::Keep ? *_remove : *_keep;
  other.deactivate();
  // Reads what the tap made of the toggle: ACTIV means the brush is chosen, anything else that it
  // was switched off. `_mark` is set either way, so on its own it does not say that a brush is in
  // use.
  _brushChosen = chosen.status == UIButton::ACTIV;
  _mark = mark;
}

bool SmartCutEditor::pictureTouched(const platform::TouchEvent& e) {
  // A new touch first finishes a stroke still open, even if the touch itself is then refused.
  endStroke();
  if (!_active || !_brushChosen || !_photo) return false;
  _size->stopDrag();
  // Points are kept in the picture's own space, the one the cut works in. Mark and diameter are
  // fixed here for the whole stroke.
  _painting = cut::Stroke{_mark, static_cast<double>(_diameter), {_picture.globalToLocal(e.stage)}};
  _stroking = true;
  drawStroke();
  // A lost pointer ends the stroke just as a release does, so what was painted is kept. If both
  // arrive, the `_stroking` test makes the second do nothing.
  _capture = _stage.capturePointer(
      _picture, {.move =
                     [this](const platform::TouchEvent& m) {
                       if (!_stroking) return;
                       _painting.points.push_back(_picture.globalToLocal(m.stage));
                       drawStroke();
                     },
                 .release = [this](const platform::TouchEvent&) { strokeEnded(); },
                 .lost = [this] { strokeEnded(); }});
  return true;
}

// Redraws the ink from scratch. With 3 states and 4 strokes, two strokes are already cut, so
// inking starts at index 2 and shows the last two, then the one being painted.
void SmartCutEditor::drawStroke() {
  platform::Graphics& g = _ink->graphics();
  g.clear();
  const auto paint = [&, this](const cut::Stroke& s) {
    const uint32_t ink = s.mark == cut::Mark::Keep ? kKeepInk : kRemoveInk;
    if (s.points.empty()) return;
    // Picture pixels to the ink's own space, whatever moves the screen.
    const auto at = [this](platform::Point p) {
      return _controls->globalToLocal(_picture.localToGlobal(p));
    };
    const platform::Point first = at(s.points.front());
    g.beginFill(ink, kInkAlpha);
    // A dot at the first point, so a touch that never moved is visible too.
    g.drawCircle(first.x, first.y, s.diameter / 2);
    g.endFill();
    g.lineStyle(s.diameter, ink, kInkAlpha);
    g.moveTo(first.x, first.y);
    for (const platform::Point& p : s.points) {
      const platform::Point q = at(p);
      g.lineTo(q.x, q.y);
    }
    g.lineStyle();
  };
  // The strokes still being cut stay inked until their answer arrives.
  for (size_t i = _states.empty() ? 0 : _states.size() - 1; i < _strokes.size(); ++i)
    paint(_strokes[i]);
  if (_stroking) paint(_painting);
}

void SmartCutEditor::endStroke() {
  if (!_stroking) return;
  _capture.reset();
  strokeEnded();
}

void SmartCutEditor::strokeEnded() {
  if (!_stroking) return;
  _stroking = false;
  _capture.reset();
  _strokes.push_back(std::move(_painting));
  _painting = {};
  // With 20 strokes all cut there are 21 states. A 21st stroke drops the first stroke and the
  // automatic cut's state, leaving 20 and 20: `_states[0]` now includes the dropped stroke, and
  // one stroke is still to be cut.
  if (_strokes.size() > kMaxStrokes) {
    // The oldest stroke is cut in for good: the states keep from the one after it.
    _strokes.erase(_strokes.begin());
    if (_states.size() > 1) _states.erase(_states.begin());
  }
  showUndo();
  drawStroke();
  ask();
}

void SmartCutEditor::undo() {
  // A stroke still being painted is ended first, and so becomes the one that is undone.
  endStroke();
  if (_strokes.empty()) return;
  _strokes.pop_back();
  // Drops the state that included the removed stroke: from 3 strokes and 4 states to 2 and 3. If
  // that stroke was not cut yet there is nothing to drop.
  if (_states.size() > _strokes.size() + 1) _states.resize(_strokes.size() + 1);
  showUndo();
  drawStroke();
  ask();
}

void SmartCutEditor::showUndo() {
  const bool can = !_strokes.empty();
  _undo->setAlpha(can ? 1 : 0.3);
  _undo->setTakesTouches(can);
}

void SmartCutEditor::ask() {
  if (!_photo) return;
  // The newest state computed, the strokes after it, and how many strokes the answer covers.
  const cut::CutState base = _states.empty() ? cut::CutState{} : _states.back();
  const size_t done = _states.empty() ? 0 : _states.size() - 1;
  // Starts after the strokes already in `_states`. Those of a job not yet answered are not in
  // there, so they are sent again. The `min` keeps the start inside the list.
  std::vector<cut::Stroke> pending(_strokes.begin() + std::min(done, _strokes.size()),
                                   _strokes.end());
  const size_t total = _strokes.size();
  // The job works on copies and shared read-only data. Members are touched only by the function it
  // returns.
  _worker.submit([this, photo = _photo, seed = _seed, base, pending = std::move(pending),
                  total]() -> std::function<void()> {
    std::vector<cut::CutState> states;
    cut::CutState at = base.empty() ? cut::proposeCut(*photo, *seed) : base;
    // The automatic cut is stored first, which gives the states their place 0.
    if (base.empty()) states.push_back(at);
    for (const cut::Stroke& s : pending) {
      at = cut::refineCut(at, s);
      states.push_back(at);
    }
    // The costly finish is done once, for the last state. The stored states stay unfinished, so
    // that later strokes refine the raw cut.
    auto stored = std::make_shared<std::vector<uint32_t>>(
        cut::storedPixels(cut::finishCut(*photo, at, kEdgeThreads)));
    return [this, states = std::move(states), stored, total]() mutable {
      for (cut::CutState& s : states) _states.push_back(std::move(s));
      answered(total, _states.back(), stored);
    };
  });
  // Every new request restarts the wait: requests at 0 and 100 ms bring the overlay at 250 ms at
  // the earliest.
  if (_busyCall) _stage.clock().cancel(_busyCall);
  _busyCall = _stage.clock().delayedCall(kBusyAfterMs, [this] {
    // The call has fired, so its id is cleared and will not be cancelled later.
    _busyCall = 0;
    if (_host.busy) _host.busy(true);
  });
}

void SmartCutEditor::answered(size_t /*strokes*/, cut::CutState state,
                              std::shared_ptr<std::vector<uint32_t>> stored) {
  if (_busyCall) _stage.clock().cancel(_busyCall);
  _busyCall = 0;
  if (_host.busy) _host.busy(false);
  // The new states are stored by now, so the strokes they cover lose their ink.
  drawStroke();
  // An empty result leaves the picture on show as it is.
  if (state.empty() || stored->empty()) return;
  // Also reached when undo has taken the last stroke away, which brings the opened cut back.
  if (_initialCut && _strokes.empty()) {
    if (_host.show) _host.show(_initialCut);
    return;
  }
  auto out = platform::PixelBuffer::create(state.width(), state.height(), true, 0);
  cut::copyInto(*out, *stored);
  if (_host.show) _host.show(out);
}

}  // namespace kelmora
