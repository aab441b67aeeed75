/*
 * Drives a camera request from the access question to its answer. launch() asks the provider,
 * accessAnswered() puts up the preview and plays the first camera, and tick(), a frame listener,
 * then pulls pictures and the end of the stream. The shutter, the close button, a stream failure
 * and dismissal lead through shutDown(), which runs before any answer to them goes out. A shot
 * outlives the preview: its worker writes the file while tick() watches for it, and shotWritten()
 * settles the handle.
 */
#include "platform/media/DesktopCamera.h"

#include <unistd.h>

#include <utility>

#include "platform/events/InputEvents.h"
#include "platform/time/FrameClock.h"

namespace platform {

DesktopCamera::DesktopCamera(const std::shared_ptr<Stage>& stage,
                             std::unique_ptr<CameraProvider> provider,
                             std::filesystem::path shotFolder)
    : MediaSource(stage->clock()),
      _stage(stage),
      _provider(std::move(provider)),
      _shotFolder(std::move(shotFolder)) {}

DesktopCamera::~DesktopCamera() {
  *_alive = false;
  shutDown();
  // Joined before the files are removed, since the worker could otherwise write its file after the
  // removal. Destroying a thread that is still joinable would also end the program.
  if (_shot && _shot->worker.joinable()) _shot->worker.join();
  _shot.reset();
  if (_provider) _provider->close();
  std::error_code ec;
  for (const auto& file : _written) std::filesystem::remove(file, ec);
}

bool DesktopCamera::isSupported() const {
  if (_refused) return false;
  // Asked once and kept, so a camera plugged in after the first call is not noticed by this
  // object.
  if (!_supported) _supported = _provider && _provider->present();
  return *_supported;
}

void DesktopCamera::launch() {
  if (!isSupported()) {
    deliverUnavailable("no camera is available");
    return;
  }
  // Lapses when this object is destroyed, so an answer that comes later does not touch it.
  std::weak_ptr<bool> alive = _alive;
  _provider->open([this, alive](CameraProvider::Access access) {
    if (alive.lock()) accessAnswered(std::move(access));
  });
}

void DesktopCamera::dismiss() {
  if (_provider) _provider->close();
  shutDown();
}

void DesktopCamera::accessAnswered(CameraProvider::Access access) {
  if (!requestOpen()) return;
  if (access.refused || access.cameras.empty()) {
    _refused = true;
    deliverUnavailable(access.why);
    return;
  }
  const std::shared_ptr<Stage> stage = _stage.lock();
  if (!stage) return;
  _cameras = std::move(access.cameras);
  // Built once and kept: its buttons close it from inside their own touch handlers.
  if (!_preview)
    _preview = std::make_shared<CameraPreview>(
        stage->stageWidth(), stage->stageHeight(),
        CameraPreview::Actions{[this] { pressShutter(); }, [this] { closePreview(); },
                               [this] { switchCamera(); }});
  _preview->clearFrame();
  _preview->setSwitchShown(_cameras.size() > 1);
  stage->addChild(_preview);
  // Escape and Back close the preview, as its close button does; the screens below do not
  // hear them.
  _keys = stage->addEventListener<KeyboardEvent>(KeyboardEvent::kKeyDown, [this](KeyboardEvent& e) {
    if (!previewOpen() || (e.key != Key::Escape && e.key != Key::Back)) return;
    e.preventDefault();
    closePreview();
  });
  std::string error;
  if (!play(0, error)) {
    shutDown();
    deliverError(error);
    return;
  }
  // A shot still being written may have kept its listener; a second one would run tick() twice per
  // frame.
  if (!_frameListener) _frameListener = clock().addFrameListener([this] { tick(); });
}

bool DesktopCamera::play(int index, std::string& error) {
  const std::shared_ptr<Stage> stage = _stage.lock();
  if (!stage || index < 0 || index >= cameraCount()) {
    error = "no such camera";
    return false;
  }
  _current = index;
  // The old stream stops before the new one is made, so the two do not run at the same time.
  if (_stream) _stream->stop();
  _stream = std::make_unique<CameraStream>(stage->stageWidth(), stage->stageHeight());
  _shownFrame.reset();
  if (_preview) _preview->clearFrame();
  const CameraDevice& camera = _cameras[static_cast<size_t>(index)];
  if (camera.makeSource) return _stream->start(camera.makeSource(), error);
  return _stream->start(camera.description, error);
}

bool DesktopCamera::showNewestFrame() {
  if (!_stream || !_preview) return false;
  std::optional<CameraStream::Taken> taken = _stream->takeFrame();
  if (!taken) return false;
  _shownFrame = std::move(taken->frame);
  _preview->showFrame(taken->preview);
  ++_framesShown;
  // Covers with the first picture and not on opening, so the stage stays visible until there is
  // something to put over it. It stays covered through a switch of cameras.
  if (!_covering) coverStage();
  return true;
}

void DesktopCamera::coverStage() {
  const std::shared_ptr<Stage> stage = _stage.lock();
  if (!stage || !_preview) return;
  _covering = true;
  for (const DisplayObjectPtr& child : stage->children()) {
    // Children that are already hidden are not recorded, so uncoverStage() does not reveal them.
    if (child == _preview || !child->visible()) continue;
    child->setVisible(false);
    _covered.push_back(child);
  }
}

void DesktopCamera::uncoverStage() {
  _covering = false;
  for (const std::weak_ptr<DisplayObject>& weak : _covered)
    if (const DisplayObjectPtr child = weak.lock()) child->setVisible(true);
  _covered.clear();
}

void DesktopCamera::tick() {
  if (_shot) {
    if (clock().waitsForBackgroundWork()) {
      std::unique_lock lock(_shot->mutex);
      _shot->doneSignal.wait(lock, [this] { return _shot->done; });
    }
    bool done = false;
    {
      std::lock_guard lock(_shot->mutex);
      done = _shot->done;
    }
    if (done) shotWritten();
  }
  // The end is looked at before the newest frame, so a picture still in the mailbox when the
  // stream ends is not shown.
  if (_stream && previewOpen()) {
    if (clock().waitsForBackgroundWork() && !_stream->waitForNews(kStallMs)) {
      shutDown();
      deliverError("the camera sent no picture");
    } else if (std::optional<std::string> end = _stream->takeEnd()) {
      shutDown();
      deliverError(*end);
    } else {
      showNewestFrame();
    }
  }
  if (!_shot && !previewOpen() && _frameListener) {
    clock().removeFrameListener(_frameListener);
    _frameListener = 0;
  }
}

void DesktopCamera::pressShutter() {
  if (!requestOpen() || !_shownFrame) return;
  if (_shot && _shot->worker.joinable()) _shot->worker.join();
  _shot = std::make_unique<Shot>();
  _shot->handle = MediaHandle::pending();
  _shot->file = _shotFolder /
                ("shot-" + std::to_string(getpid()) + "-" + std::to_string(++_shotCount) + ".jpg");
  _written.push_back(_shot->file);
  CameraFramePtr frame = std::move(_shownFrame);
  Shot* shot = _shot.get();
  // The worker uses the Shot and its own reference to the frame, not this object, so the stream
  // can stop while the JPEG is being made.
  shot->worker = std::thread([shot, frame] {
    std::string error = writeFrameJpeg(*frame, shot->file);
    {
      std::lock_guard lock(shot->mutex);
      shot->error = std::move(error);
      shot->done = true;
    }
    shot->doneSignal.notify_all();
  });
  const MediaHandle handle = _shot->handle;
  shutDown();
  // The frame listener stays for the shot.
  if (!_frameListener) _frameListener = clock().addFrameListener([this] { tick(); });
  deliverSelect(handle);
}

void DesktopCamera::shotWritten() {
  // `done` is set before the worker signals, so the worker may still be using doneSignal here. The
  // join keeps the Shot alive until it has left.
  if (_shot->worker.joinable()) _shot->worker.join();
  std::unique_ptr<Shot> shot = std::move(_shot);
  if (shot->error.empty())
    shot->handle.finish(shot->file);
  else
    shot->handle.fail(shot->error);
}

void DesktopCamera::switchCamera() {
  if (!requestOpen() || cameraCount() < 2) return;
  std::string error;
  // Wraps round: with three cameras and _current at 2, (2 + 1) % 3 gives 0.
  if (!play((_current + 1) % cameraCount(), error)) {
    shutDown();
    deliverError(error);
  }
}

void DesktopCamera::closePreview() {
  if (!requestOpen()) return;
  shutDown();
  deliverCancel();
}

// May run twice in a row, as its steps check what is left to undo. It delivers no answer; that is
// left to the caller. While a shot is pending the frame listener stays, because tick() has to
// finish it.
void DesktopCamera::shutDown() {
  _keys.reset();
  uncoverStage();
  if (_stream) _stream->stop();
  _stream.reset();
  _shownFrame.reset();
  _framesShown = 0;
  if (_preview) {
    if (_preview->parent()) _preview->parent()->removeChild(_preview.get());
    _preview->clearFrame();
  }
  _cameras.clear();
  _current = 0;
  if (_provider) _provider->close();
  if (!_shot && _frameListener) {
    if (_stage.lock()) clock().removeFrameListener(_frameListener);
    _frameListener = 0;
  }
}

}  // namespace platform
