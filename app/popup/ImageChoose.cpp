/*
 * Shows a panel with take, choose and cancel buttons and turns a camera shot or library pick into
 * a decoded picture for a receiver. A tap opens a request at the media source; its answer reaches
 * picked(), which starts the reader, and pictureRead() stores the result before running the
 * popup's step. For ImageChoose that step is handOver(), which passes the picture to the receiver
 * given to showPopup(). Request callbacks carry a liveness token, so cancelRequests() makes a late
 * answer fall silent.
 */
#include "app/popup/ImageChoose.h"

#include <cmath>
#include <utility>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {

// Logged at construction when the device has a camera; no camera is opened at that point.
constexpr const char* kCameraReady = "Initializing camera...";
constexpr const char* kNoCamera = "Camera interface is not supported.";
constexpr const char* kCanceled = "Media capture canceled.";
constexpr const char* kCameraError = "Error: ";
constexpr const char* kUnreadable = "Picked picture not used: ";
constexpr const char* kNoLibrary = "Image browsing is not supported on this device.";
constexpr const char* kReplaced = "A picture still being read is replaced by the next one.";
// A control that cannot be used is shown at this opacity and takes no touches.
constexpr double kUnavailableAlpha = 0.3;

std::shared_ptr<UIButton> addButton(platform::Container& panel, const std::string& face,
                                    const std::string& name) {
  auto button = std::make_shared<UIButton>(Assets::getTexture(face + "_UP"),
                                           Assets::getTexture(face + "_DOWN"));
  button->setName(name);
  panel.addChild(button);
  return button;
}

}  // namespace

// --- the family's shared parts -------------------------------------------------------------

PicturePopupParts::PicturePopupParts(platform::Stage& stage, const PictureServices& services,
                                     platform::Container& popup, const std::string& prefix,
                                     std::string libraryErrorPrefix, Steps steps)
    : _tellUnreadable(services.tellUnreadable),
      _libraryErrorPrefix(std::move(libraryErrorPrefix)),
      _steps(std::move(steps)),
      _reader(stage.clock()) {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _back = fullViewPicture("IMAGE_CHOOSE_BACK", prefix + "Back");
  popup.addChild(_back);

  _panel = std::make_shared<platform::Container>();
  _panel->setName(prefix + "Panel");
  std::shared_ptr<platform::Picture> panelBack = Assets::getTexture("IMAGE_PICKER_BACK");
  panelBack->setSmoothing(true);
  _panel->addChild(panelBack);
  const double panelW = panelBack->width(), panelH = panelBack->height();
  _panel->setPosition(std::round((viewW - panelW) / 2), std::round((viewH - panelH) / 2));
  popup.addChild(_panel);

  _take = addButton(*_panel, "TAKE_BUTTON", prefix + "Take");
  _take->access().description = "Take a photo";
  _choose = addButton(*_panel, "CHOOSE_BUTTON", prefix + "Choose");
  _choose->access().description = "Choose a photo";
  _cancel = addButton(*_panel, "CANCEL_BUTTON", prefix + "Cancel");
  _cancel->access().description = "Cancel";
  // The three rows share the panel's spare height evenly: above, between and below them.
  const double rowH = _take->height();
  // With a panel 500 high and rows of 100, the gap is (500 - 300) / 4 = 50 and the rows start at
  // 50, 200 and 350, leaving 50 below. The take button's height stands for all three.
  const double gap = (panelH - 3 * rowH) / 4;
  double y = gap;
  for (UIButton* b : {_take.get(), _choose.get(), _cancel.get()}) {
    // Only the drawn position is rounded; y keeps its fraction, so rounding errors do not add up
    // from row to row.
    b->setPosition(std::round((panelW - b->width()) / 2), std::round(y));
    y += rowH + gap;
  }

  _camera = services.camera;
  _library = services.library;
  _cameraSupported = _camera && _camera->isSupported();
  platform::log::line(_cameraSupported ? kCameraReady : kNoCamera);
  setTakeAvailable(_cameraSupported);
}

void PicturePopupParts::setTakeAvailable(bool available) {
  _take->setAlpha(available ? 1 : kUnavailableAlpha);
  _take->setTakesTouches(available);
}

void PicturePopupParts::refreshCamera() {
  // Support only goes from true to false here: a camera that comes back later does not make take
  // available again.
  if (!_cameraSupported || (_camera && _camera->isSupported())) return;
  _cameraSupported = false;
  setTakeAvailable(false);
}

void PicturePopupParts::cameraUnavailable() {
  // A camera already marked as unavailable is not logged a second time.
  if (!_cameraSupported) return;
  _cameraSupported = false;
  platform::log::line(kNoCamera);
  setTakeAvailable(false);
}

PicturePopupParts::~PicturePopupParts() {
  cancelRequests();
}

bool PicturePopupParts::librarySupported() const {
  return _library && _library->isSupported();
}

// The token is taken when the request is made and tested before `this` is used, because an answer
// can arrive after a cancel or after the parts are gone. The two logging callbacks do not use
// `this` and need no such test.
platform::MediaSource::Listener PicturePopupParts::listener(Source source) {
  const std::string errorPrefix = source == Source::Camera ? kCameraError : _libraryErrorPrefix;
  const Liveness::Token alive = _alive.token();
  platform::MediaSource::Listener l{
      [this, alive, source](const platform::MediaHandle& handle) {
        if (alive) picked(source, handle);
      },
      [] { platform::log::line(kCanceled); },
      [errorPrefix](const std::string& text) { platform::log::line(errorPrefix + text); },
  };
  if (source == Source::Camera)
    l.onUnavailable = [this, alive] {
      if (alive) cameraUnavailable();
    };
  return l;
}

void PicturePopupParts::openCamera() {
  if (_camera) _cameraRequest = _camera->open(listener(Source::Camera));
}

void PicturePopupParts::openLibrary() {
  if (_library) _libraryRequest = _library->open(listener(Source::Library));
}

void PicturePopupParts::cancelRequests() {
  if (_camera) _camera->cancel(_cameraRequest);
  if (_library) _library->cancel(_libraryRequest);
  // Cleared so that a second call does not pass an old id to the sources again.
  _cameraRequest = _libraryRequest = 0;
  // A request answered a moment ago may have its answer still on the clock.
  _alive.renew();
  _reader.cancel();
}

void PicturePopupParts::picked(Source source, const platform::MediaHandle& handle) {
  // The picture decoded before is let go before the next one is decoded: a camera photo is
  // large, and two of them need not be held at once.
  _picture.reset();
  // Reset along with the picture, so the orientation never describes a picture that has been let
  // go.
  _exifOrientation = 0;
  // Asked before read() below, which starts the new reading and would hide whether an older one
  // was under way.
  if (_reader.reading()) platform::log::line(kReplaced);
  if (_steps.picked) _steps.picked(source, handle);
  // The size limit is fixed at this moment; a later setMinLongSide() applies to the next shot or
  // pick. The callback holds a bare `this`, so the destructor has to cancel the reader.
  _reader.read(
      handle, [this](platform::DecodedImage result) { pictureRead(std::move(result)); },
      _minLongSide);
}

void PicturePopupParts::pictureRead(platform::DecodedImage result) {
  // On failure picture() stays empty and the orientation stays 0, since picked() cleared both.
  if (!result.ok()) {
    platform::log::line(kUnreadable + result.error);
    if (_tellUnreadable) _tellUnreadable();
    if (_steps.unreadable) _steps.unreadable();
    return;
  }
  // Both values are stored before the step runs, because the step may take the picture at once, as
  // handOver() does.
  _exifOrientation = result.exifOrientation;
  _picture = std::move(result.pixels);
  if (_steps.upright) _steps.upright(_picture);
}

// --- ImageChoose -----------------------------------------------------------------------------

ImageChoose::ImageChoose(platform::Stage& stage, const PictureServices& services)
    : _layer(stage, *this, PopupLayer::escapeCloses([this] { onCancel(); })) {
  setVisible(false);
  PicturePopupParts::Steps steps;
  // The other two steps stay empty, and the parts skip an empty step.
  steps.upright = [this](const platform::PixelBufferPtr& b) { handOver(b); };
  _parts = std::make_unique<PicturePopupParts>(stage, services, *this, "imageChoose",
                                               "Error: ", std::move(steps));
  _parts->take().addEventListener(TapEvent::TAP, [this](platform::Event&) { onTake(); });
  _parts->choose().addEventListener(TapEvent::TAP, [this](platform::Event&) { onChoose(); });
  _parts->cancel().addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
}

// _parts is declared last and so is destroyed first, ending its requests while _receiver and
// _layer still exist.
ImageChoose::~ImageChoose() = default;

void ImageChoose::showPopup(int type, Receiver receiver) {
  type_int = type;
  _receiver = std::move(receiver);
  // Any type other than kProfilePhoto gets the reduced reading. The limit is set on each show
  // because the same popup serves both targets.
  _parts->setMinLongSide(type == kProfilePhoto ? 0 : Device::viewHeight());
  _parts->refreshCamera();
  _layer.show();
}

void ImageChoose::hidePopup() {
  // Only hides: an open request or a reading goes on, and its picture would still reach the
  // receiver. onCancel() ends them first.
  _layer.hide();
}

void ImageChoose::onTake() {
  if (_parts->cameraSupported()) _parts->openCamera();
}

void ImageChoose::onChoose() {
  if (!_parts->librarySupported()) {
    platform::log::line(kNoLibrary);
    return;
  }
  _parts->openLibrary();
}

void ImageChoose::onCancel() {
  _parts->cancelRequests();
  hidePopup();
}

// The parameter is left unused because it refers to the parts' own _picture, which takePicture()
// empties.
void ImageChoose::handOver(const platform::PixelBufferPtr&) {
  // The popup lets its own picture go here: the receiver keeps what it needs of it (the
  // profile its central square, the try-on canvas the photo itself).
  const platform::PixelBufferPtr photo = _parts->takePicture();
  // A copy: the receiver may open the popup again for another.
  const Receiver receiver = _receiver;
  if (receiver) receiver(photo);
}

}  // namespace kelmora
