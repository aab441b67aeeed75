#include "platform/headless/HeadlessHost.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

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
  _saves = std::make_shared<ScriptedSaveDialog>(clock);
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

void HeadlessHost::fingerDown(FingerId id, double x, double y) {
  _stage->fingerDown(id, x, y);
  afterInput();
}

void HeadlessHost::fingerMove(FingerId id, double x, double y) {
  _stage->fingerMove(id, x, y);
  afterInput();
}

void HeadlessHost::fingerUp(FingerId id) {
  for (const Stage::Finger& f : _stage->fingers()) {
    if (f.id != id) continue;
    const Point at = f.position;
    _stage->fingerUp(id, at.x, at.y);
    afterInput();
    return;
  }
}

void HeadlessHost::twoFingers(double cx, double cy, double r1, double r2, double a1, double a2,
                              double ms) {
  ms = std::max(0.0, ms);
  const double start = _now, end = _now + ms;
  auto place = [&](double t) {
    const double r = r1 + (r2 - r1) * t;
    const double a = (a1 + (a2 - a1) * t) * std::numbers::pi / 180;
    const double dx = r * std::cos(a), dy = r * std::sin(a);
    return std::pair<Point, Point>{{cx - dx, cy - dy}, {cx + dx, cy + dy}};
  };
  const auto [first, second] = kGestureFingers;
  auto at = place(0);
  fingerDown(first, at.first.x, at.first.y);
  fingerDown(second, at.second.x, at.second.y);
  double done = 0;
  while (tickTime(_nextTick) <= end + kTimeEpsilon) {
    done = ms > 0 ? std::clamp((tickTime(_nextTick) - start) / ms, 0.0, 1.0) : 1.0;
    at = place(done);
    fingerMove(first, at.first.x, at.first.y);
    fingerMove(second, at.second.x, at.second.y);
    advance(tickTime(_nextTick) - _now);
  }
  advance(end - _now);
  if (done < 1) {
    at = place(1);
    fingerMove(first, at.first.x, at.first.y);
    fingerMove(second, at.second.x, at.second.y);
  }
  fingerUp(first);
  fingerUp(second);
}

void HeadlessHost::wheel(double x, double y, double dy, KeyModifiers mods) {
  _stage->wheel(x, y, 0, dy, mods);
  afterInput();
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
