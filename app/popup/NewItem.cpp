#include "app/popup/NewItem.h"

#include <utility>

#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {
constexpr const char* kNoLibrary = "Image browsing is not supported on this device.";
}  // namespace

NewItem::NewItem(platform::Stage& stage, const PictureServices& services)
    : _stage(stage), _layer(stage, *this, nullptr) {
  setVisible(false);

  PicturePopupParts::Steps steps;
  steps.picked = [this](PicturePopupParts::Source source, const platform::MediaHandle& handle) {
    picked(source, handle);
  };
  steps.upright = [this](const platform::PixelBufferPtr& b) { upright(b); };
  steps.unreadable = [this] { nothingComing(); };
  _parts = std::make_unique<PicturePopupParts>(stage, services, *this, "newItem",
                                               "Media Error: ", std::move(steps));
  _parts->take().addEventListener(TapEvent::TAP, [this](platform::Event&) { onTake(); });
  _parts->choose().addEventListener(TapEvent::TAP, [this](platform::Event&) { onChoose(); });
  _parts->cancel().addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _librarySupported = _parts->librarySupported();
}

NewItem::~NewItem() = default;

void NewItem::showPopup(Receivers receivers) {
  _receivers = std::move(receivers);
  _parts->refreshCamera();
  _layer.show();
}

void NewItem::hidePopup() {
  _layer.hide();
}

void NewItem::onTake() {
  if (!_parts->cameraSupported()) return;
  hidePopup();
  _parts->openCamera();
}

void NewItem::onChoose() {
  if (!_librarySupported) {
    platform::log::line(kNoLibrary);
    return;
  }
  hidePopup();
  _parts->openLibrary();
}

void NewItem::onCancel() {
  _parts->cancelRequests();
  hidePopup();
  // A picture picked before and not yet handed over is not handed over any more.
  _handOverTimer.reset();
  nothingComing();
}

void NewItem::picked(PicturePopupParts::Source source, const platform::MediaHandle& handle) {
  // One picture at a time: the one waiting for its hand-over is not handed over any more.
  _handOverTimer.reset();
  // The new picture is announced on its own, even while the overlay still shows for the
  // one it replaces.
  _announced = false;
  if (source == PicturePopupParts::Source::Library && handle.isSynchronous()) announce();
}

void NewItem::upright(const platform::PixelBufferPtr& /*picture*/) {
  announce();
  _handOverTimer = std::make_unique<platform::Timer>(_stage.clock(), kHandOverMs, 1);
  _handOverTimer->addEventListener(platform::TimerEvent::kTimer,
                                   [this](platform::Event&) { handOver(); });
  _handOverTimer->start();
}

void NewItem::nothingComing() {
  // The screen was told a picture is coming: it must hear that none is.
  _announced = false;
  if (!_overlayUp) return;
  _overlayUp = false;
  // Copies: what a receiver does may open the popup again with others.
  if (const auto failed = _receivers.backRemovingFailed) failed();
}

void NewItem::announce() {
  if (_announced) return;
  _announced = true;
  _overlayUp = true;
  if (const auto removing = _receivers.showBackRemoving) removing();
}

void NewItem::handOver() {
  // Dropped before the screen hears it: its showMedia may start a new pick.
  _handOverTimer.reset();
  _announced = false;
  _overlayUp = false;
  const platform::PixelBufferPtr picture = _parts->takePicture();
  if (const auto show = _receivers.showMedia) show(picture);
}

}  // namespace kelmora
