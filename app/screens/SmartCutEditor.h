#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/cut/CutWorker.h"
#include "platform/cut/SmartCut.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

class Knob;
class UIButton;

// The add-item editor's smart cut: the automatic cut of the photo, then "keep" and "remove"
// strokes painted with a finger, each refining the cut from where it stands, the last one
// undone by `cutUndo`. The cut runs on a worker (platform::cut::CutWorker); a stroke ended
// while one is computed restarts the work with every stroke not yet cut. The busy overlay
// shows when an answer takes longer than kBusyAfterMs.
//
// Its controls lie in the editor's container, shown only while the mode is on: the brushes
// `keepBrush` and `removeBrush` (one of them chosen; none: touches on the picture do
// nothing), the size slider `cutBrushSize` like the eraser's, and `cutUndo`.
class SmartCutEditor {
 public:
  struct Host {
    // A new cut-out of the photo, to show and to save with Done.
    std::function<void(const platform::PixelBufferPtr& cutOut)> show;
    // The busy overlay on or off.
    std::function<void(bool)> busy;
  };

  static constexpr double kBusyAfterMs = 150;
  // The soft edge runs on up to this many threads.
  static constexpr int kEdgeThreads = 4;
  static constexpr size_t kMaxStrokes = 20;

  // `picture` is the editor's picture of the cut-out; the controls go above `footerY`.
  SmartCutEditor(platform::Stage& stage, platform::Container& editor, platform::Picture& picture,
                 double headerH, double footerY, Host host);
  ~SmartCutEditor();
  SmartCutEditor(const SmartCutEditor&) = delete;
  SmartCutEditor& operator=(const SmartCutEditor&) = delete;

  // Turns the mode on for `photo` (the view-sized photo) with the flood fill's cut of it as
  // the seed: the automatic cut is asked for at once. `strokes` are painted over the
  // automatic cut first (a stored cut opened again).
  // With `showFirstCut` false, the cut-out shown stays until the first stroke's answer (a
  // stored cut opened again: its seed is that cut).
  void start(const platform::PixelBufferPtr& photo, const platform::PixelBufferPtr& flood,
             std::vector<platform::cut::Stroke> strokes = {}, bool showFirstCut = true);
  // Turns it off: work under way is dropped, the controls go.
  void stop();
  bool active() const { return _active; }
  // A touch on the picture: starts a stroke of the chosen brush. Returns false when the
  // mode is off or no brush is chosen.
  bool pictureTouched(const platform::TouchEvent& e);
  // The strokes made so far, oldest first (those computed and those still under way).
  const std::vector<platform::cut::Stroke>& strokes() const { return _strokes; }
  // Whether an answer of the worker is awaited.
  bool working() const { return _worker.busy(); }
  void undo();
  int brushDiameter() const { return _diameter; }
  platform::cut::Mark brush() const { return _mark; }
  bool brushChosen() const { return _brushChosen; }

 private:
  std::shared_ptr<UIButton> makeButton(const std::string& name, const std::string& label, double x,
                                       double y);
  void chooseBrush(platform::cut::Mark mark);
  void strokeEnded();
  void drawStroke();
  void ask();
  void answered(size_t strokes, platform::cut::CutState state,
                std::shared_ptr<std::vector<uint32_t>> stored);
  void showUndo();
  void endStroke();

  platform::Stage& _stage;
  platform::Container& _editor;
  platform::Picture& _picture;
  Host _host;
  platform::cut::CutWorker _worker;

  std::shared_ptr<platform::Container> _controls;
  std::shared_ptr<UIButton> _keep, _remove, _undo;
  std::unique_ptr<Knob> _size;
  std::shared_ptr<platform::Shape> _ink;

  bool _active = false;
  bool _brushChosen = false;
  // The stored cut opened again: shown while no stroke is made.
  platform::PixelBufferPtr _initialCut;
  platform::cut::Mark _mark = platform::cut::Mark::Keep;
  int _diameter = 50;

  std::shared_ptr<const platform::cut::Image> _photo;
  std::shared_ptr<const std::vector<uint8_t>> _seed;
  // The cut after the automatic cut and after each of the first `_states.size() - 1` strokes.
  std::vector<platform::cut::CutState> _states;
  std::vector<platform::cut::Stroke> _strokes;
  // The stroke being painted.
  platform::cut::Stroke _painting;
  bool _stroking = false;
  platform::PointerCapture _capture;
  platform::CallId _busyCall = 0;
};

}  // namespace kelmora
