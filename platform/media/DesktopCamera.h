#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/media/CameraPreview.h"
#include "platform/media/CameraProvider.h"
#include "platform/media/CameraStream.h"
#include "platform/media/MediaSource.h"

namespace platform {

// The desktop's camera: cameras from a CameraProvider (the portal's camera access, V4L2, or
// source pipelines named by a setting), a live preview drawn over the whole stage, and a
// still shot that arrives as a picked picture does: a JPEG file behind an asynchronous
// handle.
//
//   event                                   result
//   request opens                           the provider asks for access; granted: the
//                                             preview covers the stage and the first camera
//                                             plays; refused or no camera: unavailable, and
//                                             the camera is not supported from then on
//   a frame arrives (streaming thread)      converted and scaled there, into the mailbox;
//                                             the next frame tick shows the newest; while a
//                                             frame covers the stage, the stage's other
//                                             children are hidden (not drawn under it) and
//                                             shown again when the preview closes
//   shutter (once a frame shows)            the preview closes; select, an asynchronous
//                                             handle, finished with the shot's JPEG once it
//                                             is written (off the UI thread)
//   switch (several cameras)                the next camera plays in the same preview
//   close, or Escape or Back                the preview closes; cancel
//   the stream fails or ends                the preview closes; error with GStreamer's text
//   the app cancels the request             the preview closes, no answer
//
// On a clock that waits for background work (headless runs), each tick of an open preview
// waits for the stream's next frame or its end, and the tick after the shutter for the
// shot's file, so that a run does not depend on thread timing; a stream that sends nothing
// for kStallMs counts as failed.
class DesktopCamera : public MediaSource {
 public:
  static constexpr double kStallMs = 5000;

  // The stage shows the preview and its clock delivers the answers. `shotFolder` holds the
  // shots (made when needed); the camera removes the shots it wrote when it goes.
  DesktopCamera(const std::shared_ptr<Stage>& stage, std::unique_ptr<CameraProvider> provider,
                std::filesystem::path shotFolder);
  ~DesktopCamera() override;

  bool isSupported() const override;

  // What the preview is doing, for tests and benchmarks.
  const CameraPreview* preview() const { return _preview.get(); }
  bool previewOpen() const { return _preview && _preview->parent(); }
  int cameraCount() const { return static_cast<int>(_cameras.size()); }
  int currentCamera() const { return _current; }
  // Frames shown so far in this preview.
  int framesShown() const { return _framesShown; }
  const CameraStream* stream() const { return _stream.get(); }
  // Takes and shows the newest frame now, as the frame tick does; answers whether there was
  // one.
  bool showNewestFrame();

  // The preview's buttons.
  void pressShutter();
  void switchCamera();
  void closePreview();

 protected:
  void launch() override;
  void dismiss() override;

 private:
  void accessAnswered(CameraProvider::Access access);
  bool play(int index, std::string& error);
  void tick();
  void shutDown();
  void shotWritten();
  // Hides the stage's other children under the preview / shows again those it hid.
  void coverStage();
  void uncoverStage();

  std::weak_ptr<Stage> _stage;
  std::unique_ptr<CameraProvider> _provider;
  std::filesystem::path _shotFolder;
  mutable std::optional<bool> _supported;
  bool _refused = false;

  std::vector<CameraDevice> _cameras;
  int _current = 0;
  std::unique_ptr<CameraStream> _stream;
  std::shared_ptr<CameraPreview> _preview;
  CameraFramePtr _shownFrame;
  int _framesShown = 0;
  CallId _frameListener = 0;
  ListenerHandle _keys;
  std::vector<std::weak_ptr<DisplayObject>> _covered;
  bool _covering = false;

  // The shot being written: the handle it finishes, the worker, and its answer.
  struct Shot {
    MediaHandle handle;
    std::filesystem::path file;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::string error;
  };
  std::unique_ptr<Shot> _shot;
  std::vector<std::filesystem::path> _written;
  int _shotCount = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
