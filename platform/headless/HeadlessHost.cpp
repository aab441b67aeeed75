#include "platform/headless/HeadlessHost.h"

#include <cairo.h>

#include <algorithm>
#include <string>

#include "platform/device/DeviceInfo.h"
#include "platform/device/MallocArenas.h"
#include "platform/io/OutputFile.h"
#include "platform/time/FrameClock.h"

namespace platform {

namespace {

// Ticks are numbered from 1; computing each one's time from its number (and dividing last)
// keeps them on exact values: tick 6 is due at 100 ms, not a rounding error before it.
double tickTime(long long n) {
  return static_cast<double>(n) * 1000.0 / 60.0;
}

// Absorbs the rounding of time sums such as 60 advances of kFrameMs.
constexpr double kTimeEpsilon = 1e-6;

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The frame is opaque, so it is saved without an alpha channel: the same pixels read as
// Cairo's RGB24, which ignores the top byte.
bool writeOpaquePng(const PixelBuffer& frame, const std::filesystem::path& dest) {
  if (frame.width() <= 0 || frame.height() <= 0) return false;
  cairo_surface_flush(frame.surface());
  cairo_surface_t* rgb = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(frame.data())), CAIRO_FORMAT_RGB24,
      frame.width(), frame.height(), frame.rowPixels() * 4);
  std::string png;
  const bool encoded =
      cairo_surface_status(rgb) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_write_to_png_stream(rgb, appendBytes, &png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(rgb);
  return encoded &&
         !writeOutputFile(dest, std::span<const uint8_t>(
                                    reinterpret_cast<const uint8_t*>(png.data()), png.size()));
}

}  // namespace

// Work that budgets its time inside a tick (the encoders' slices) sees this many
// milliseconds pass per reading of the work clock, so that a slice covers the same work on
// every run.
constexpr double kWorkClockStepMs = 1;

HeadlessHost::HeadlessHost(int width, int height) : _stage(std::make_shared<Stage>(width, height)) {
  // Before the stage's first picture load makes the decode threads.
  shareMallocArenas();
  setHostScreenSize(width, height);
  // Runs are exact: background results arrive on the next tick, and slices are counted in
  // units of work rather than in real time.
  FrameClock& clock = _stage->clock();
  clock.setWaitsForBackgroundWork(true);
  clock.setWorkClock([elapsed = 0.0]() mutable { return elapsed += kWorkClockStepMs; });
  _media = std::make_unique<ScriptedMedia>(clock);
  _social = std::make_shared<HeadlessSocial>(clock);
}

void HeadlessHost::renderIfNeeded() {
  _renderer.render(*_stage);
}

void HeadlessHost::afterInput() {
  if (_stage->takeImmediateRedraw()) _renderer.render(*_stage);
}

void HeadlessHost::advance(double ms) {
  const double target = _now + std::max(0.0, ms);
  while (tickTime(_nextTick) <= target + kTimeEpsilon) {
    _stage->advanceFrame(tickTime(_nextTick));
    ++_nextTick;
    renderIfNeeded();
  }
  _now = target;
}

void HeadlessHost::touchDown(double x, double y) {
  _stage->pointerDown(x, y);
  afterInput();
}

void HeadlessHost::touchMove(double x, double y) {
  _stage->pointerMove(x, y);
  afterInput();
}

void HeadlessHost::touchUp(double x, double y) {
  _stage->pointerUp(x, y);
  afterInput();
}

void HeadlessHost::tap(double x, double y) {
  touchDown(x, y);
  touchUp(x, y);
}

namespace {

// Visits the visible objects under `obj` topmost first (children top to bottom, each
// before its parent) until `fn` answers true; returns that object.
DisplayObject* findTopmost(DisplayObject& obj, const auto& fn) {
  if (!obj.visible()) return nullptr;
  if (auto* c = dynamic_cast<Container*>(&obj)) {
    const auto& kids = c->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      DisplayObjectPtr keep = *it;
      if (DisplayObject* hit = findTopmost(*keep, fn)) return hit;
    }
  }
  return fn(obj) ? &obj : nullptr;
}

bool isSelfOrAncestorOf(const DisplayObject* obj, const DisplayObject* other) {
  for (const DisplayObject* o = other; o; o = o->parent()) {
    if (o == obj) return true;
  }
  return false;
}

}  // namespace

std::optional<Point> HeadlessHost::findTouchable(const std::string& name) {
  std::optional<Point> centre;
  findTopmost(*_stage, [&](DisplayObject& obj) {
    if (obj.name() != name || &obj == _stage.get()) return false;
    const Rect b = obj.getBounds(_stage.get());
    const Point c{b.x + b.width / 2, b.y + b.height / 2};
    if (!isSelfOrAncestorOf(&obj, _stage->objectUnderPoint(c.x, c.y))) return false;
    centre = c;
    return true;
  });
  return centre;
}

bool HeadlessHost::tap(const std::string& name) {
  std::optional<Point> p = findTouchable(name);
  // A row of a long list that is not made yet, or lies outside the list's window.
  if (!p && _stage->reveal(name)) p = findTouchable(name);
  if (!p) return false;
  tap(p->x, p->y);
  return true;
}

void HeadlessHost::drag(double x1, double y1, double x2, double y2, double ms) {
  ms = std::max(0.0, ms);
  const double start = _now, end = _now + ms;
  touchDown(x1, y1);
  Point last{x1, y1};
  while (tickTime(_nextTick) <= end + kTimeEpsilon) {
    const double t = ms > 0 ? std::clamp((tickTime(_nextTick) - start) / ms, 0.0, 1.0) : 1.0;
    last = {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t};
    touchMove(last.x, last.y);
    advance(tickTime(_nextTick) - _now);
  }
  advance(end - _now);
  if (last != Point{x2, y2}) touchMove(x2, y2);
  touchUp(x2, y2);
}

void HeadlessHost::type(const std::string& utf8) {
  _stage->textInput(utf8);
  afterInput();
}

void HeadlessHost::key(Key k, KeyModifiers m) {
  _stage->keyDown(k, m);
  afterInput();
  _stage->keyUp(k, m);
  afterInput();
}

bool HeadlessHost::screenshot(const std::filesystem::path& png) {
  _renderer.render(*_stage);
  return writeOpaquePng(*_renderer.frame(), png);
}

std::string HeadlessHost::dump() const {
  return dumpDisplayTree(*_stage);
}

}  // namespace platform
