#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/Geometry.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/media/ScriptedMedia.h"
#include "platform/media/ScriptedSaveDialog.h"
#include "platform/render/Renderer.h"
#include "platform/social/HeadlessSocial.h"

namespace platform {

// The back end without a window, for tests and scripted runs. Time is virtual: it starts at
// 0 and moves only in advance(), which runs the frame ticks that fall due on the way, so a
// test is exact and never sleeps. Ticks are due at whole multiples of FrameClock::kFrameMs
// (the first at kFrameMs), whatever steps the time is advanced in; each runs the stage's
// clock at its own due time and is followed by a render when something visible changed.
//
// Input goes straight to the stage, between ticks, the way the desktop back end delivers
// events between frames; a handler that asks for an immediate redraw gets it right after
// the input call.
class HeadlessHost {
 public:
  HeadlessHost(int width, int height);

  Stage& stage() { return *_stage; }
  const std::shared_ptr<Stage>& stagePtr() { return _stage; }
  const Renderer& renderer() const { return _renderer; }
  // The camera and the photo library of this back end: they answer what a test or the
  // script step `pick` tells them (both supported unless a test says otherwise).
  ScriptedMedia& media() { return *_media; }
  // The save dialog of this back end: it answers what a test or the script step `save`
  // tells it (supported unless a test says otherwise).
  ScriptedSaveDialog& saves() { return *_saves; }
  const std::shared_ptr<ScriptedSaveDialog>& savesPtr() const { return _saves; }
  // The social services of this back end: they record every request and answer a Facebook
  // login as a test or the script step `facebook` tells them.
  HeadlessSocial& social() { return *_social; }
  const std::shared_ptr<HeadlessSocial>& socialPtr() const { return _social; }

  // Virtual milliseconds since the host was made; the stage's clock shows the time of the
  // last tick, at most this.
  double now() const { return _now; }
  // Moves the time on by `ms` (negative counts as 0), running each tick that falls due.
  void advance(double ms);

  // The primary pointer, in stage pixels.
  void touchDown(double x, double y);
  void touchMove(double x, double y);
  void touchUp(double x, double y);
  // A press and a release at one point, with no tick in between.
  void tap(double x, double y);

  // The centre of the stage bounds of the topmost visible object called `name` that would
  // take a touch there: the touch's target is the object or one of its children (so an
  // object whose own flag is off, or one inside a container whose children take no touches,
  // or one covered by another object at its centre, does not count). nullopt when there is
  // none.
  std::optional<Point> findTouchable(const std::string& name);
  // Taps at findTouchable(name); an object not found is first asked for by name
  // (Stage::reveal), as the row of a long list is scrolled into view and made. False (and
  // nothing happens) when there is no such object.
  bool tap(const std::string& name);

  // Presses at (x1, y1), then, while the time moves on by `ms`, moves the pointer once per
  // tick to where it is due on the straight line at that moment (the move comes just before
  // the tick), and releases at (x2, y2) when the time is up, after a last move there if the
  // ticks did not end on it.
  void drag(double x1, double y1, double x2, double y2, double ms);

  // Fingers of a touch screen by id, in stage pixels (Stage::fingerDown): the first one down
  // while no press is in progress is the primary pointer. A lift happens where the finger is.
  void fingerDown(FingerId id, double x, double y);
  void fingerMove(FingerId id, double x, double y);
  void fingerUp(FingerId id);
  // Two fingers of their own (kGestureFingers) on either side of (cx, cy), at angle a1
  // (degrees, clockwise from the x axis; the first finger at a + 180, the second at a) and
  // radius r1, go down; while the time moves on by `ms` both move once per tick (the first,
  // then the second, just before the tick) to where the radius and the angle are due on
  // their way to r2 and a2, and lift there, the first first, when the time is up.
  void twoFingers(double cx, double cy, double r1, double r2, double a1, double a2, double ms);
  static constexpr FingerId kGestureFingers[2] = {-1, -2};
  // Wheel steps over (x, y) with the modifier keys held.
  void wheel(double x, double y, double dy, KeyModifiers mods = {});

  // Text committed to the focused field, as an input method commits it: one text input.
  void type(const std::string& utf8);
  // A key press and its release.
  void key(Key k, KeyModifiers m = {});

  // Writes the current frame (rendered now when anything changed since the last one) as a
  // PNG of the stage's size, as writeOutputFile() writes (platform/io/OutputFile.h): a
  // symbolic link is followed and its target written, a FIFO or device is written directly,
  // a regular file is replaced atomically (a temporary beside it, renamed into place once
  // complete) keeping its mode, so that a reader never sees half a picture. False when it
  // could not be written; nothing is left behind then.
  bool screenshot(const std::filesystem::path& png);

  // The visible display tree, one object a line, parents before children, children bottom
  // first; an invisible object and everything in it are left out. A line reads
  //
  //   <2 spaces per depth><type> "<name>" <x>,<y> <w>x<h> alpha=<a> touch=<yes|no>[ text="<t>"]
  //
  // - the stage comes first at depth 0, with bounds 0,0 and its stage size;
  // - x, y, w, h are the object's bounds in stage coordinates and a is its own alpha, each
  //   rounded to 0.01 and written without trailing zeros (12.5, 3, -0.33);
  // - touch says whether the object itself can be the target of a touch: its own flag is
  //   on and no ancestor has children-take-touches off (whether something covers it aside);
  // - text fields add the text they show (a password as its bullets);
  // - an object with dump details (DisplayObject::dumpDetails) adds them last;
  // - the name and the text escape \" as \", \\ as \\, a line break as \n, a tab as \t, a
  //   carriage return as \r and other control characters as \xHH.
  // Every line ends with '\n'.
  std::string dump() const;

 private:
  void renderIfNeeded();
  void afterInput();

  std::shared_ptr<Stage> _stage;
  Renderer _renderer;
  std::unique_ptr<ScriptedMedia> _media;
  std::shared_ptr<ScriptedSaveDialog> _saves;
  std::shared_ptr<HeadlessSocial> _social;
  double _now = 0;
  // The index of the next tick to run; tick n is due at n * kFrameMs.
  long long _nextTick = 1;
};

// The dump line format of HeadlessHost::dump(), for any tree.
std::string dumpDisplayTree(const DisplayObject& root);

}  // namespace platform
