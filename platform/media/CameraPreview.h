#pragma once

#include <functional>
#include <memory>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"

namespace platform {

// The camera's live view, drawn by the app over its whole view: the newest frame covering
// the view, and along the bottom a round shutter in the middle, a close button on the left
// and, where there are several cameras, a switch button on the right. Display names:
// "cameraPreview", "cameraFrame", "cameraShutter", "cameraClose", "cameraSwitch".
//
// A button acts on the release of a press that began on it, when the release is still over
// it (the press is captured, so that the release is heard wherever it lands).
class CameraPreview : public Container {
 public:
  struct Actions {
    std::function<void()> shutter;
    std::function<void()> close;
    std::function<void()> switchCamera;
  };

  CameraPreview(int viewWidth, int viewHeight, Actions actions);
  ~CameraPreview() override;

  // Shows `frame` (a buffer of the view's size).
  void showFrame(const PixelBufferPtr& frame);
  const PixelBufferPtr& frame() const { return _frame->buffer(); }
  // Whether a frame is showing: the shutter takes touches only then.
  bool hasFrame() const { return _frame->buffer() != nullptr; }
  void setSwitchShown(bool shown);
  void clearFrame();

  DisplayObject& shutter() const;
  DisplayObject& closeButton() const;
  DisplayObject& switchButton() const;

 private:
  class Button;

  std::shared_ptr<Shape> _back;
  std::shared_ptr<Picture> _frame;
  std::shared_ptr<Shape> _bar;
  std::shared_ptr<Button> _shutter;
  std::shared_ptr<Button> _close;
  std::shared_ptr<Button> _switch;
};

}  // namespace platform
