#include "app/popup/NewItem.h"

#include <utility>

#include "app/Main.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/screens/AddNewItem.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {
constexpr const char* kNoLibrary = "Image browsing is not supported on this device.";
}  // namespace

NewItem::NewItem(Main& main) : _main(main) {
  setVisible(false);
  receivers.showBackRemoving = [this] {
    if (_main.addNewItem) _main.addNewItem->showBackRemoving();
  };
  receivers.showMedia = [this](const platform::PixelBufferPtr& b) {
    if (_main.addNewItem) _main.addNewItem->showMedia(b);
  };
  receivers.backRemovingFailed = [this] {
    if (_main.addNewItem) _main.addNewItem->backRemovingFailed();
  };

  PicturePopupParts::Steps steps;
  steps.picked = [this](PicturePopupParts::Source source, const platform::MediaHandle& handle) {
    picked(source, handle);
  };
  steps.upright = [this](const platform::PixelBufferPtr& b) { upright(b); };
  steps.unreadable = [this] { nothingComing(); };
  _parts = std::make_unique<PicturePopupParts>(main, *this, "newItem",
                                               "Media Error: ", std::move(steps));
  _parts->take().addEventListener(TapEvent::TAP, [this](platform::Event&) { onTake(); });
  _parts->choose().addEventListener(TapEvent::TAP, [this](platform::Event&) { onChoose(); });
  _parts->cancel().addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _librarySupported = _parts->librarySupported();
}

NewItem::~NewItem() = default;

void NewItem::showPopup() {
  _parts->refreshCamera();
  setVisible(true);
}

void NewItem::hidePopup() {
  setVisible(false);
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
  _handOverTimer = std::make_unique<platform::Timer>(_main.appStage().clock(), kHandOverMs, 1);
  _handOverTimer->addEventListener(platform::TimerEvent::kTimer,
                                   [this](platform::Event&) { handOver(); });
  _handOverTimer->start();
}

void NewItem::nothingComing() {
  // The screen was told a picture is coming: it must hear that none is.
  _announced = false;
  if (!_overlayUp) return;
  _overlayUp = false;
  if (receivers.backRemovingFailed) receivers.backRemovingFailed();
}

void NewItem::announce() {
  if (_announced) return;
  _announced = true;
  _overlayUp = true;
  if (receivers.showBackRemoving) receivers.showBackRemoving();
}

void NewItem::handOver() {
  // Dropped before the screen hears it: its showMedia may start a new pick.
  _handOverTimer.reset();
  _announced = false;
  _overlayUp = false;
  const platform::PixelBufferPtr picture = _parts->takePicture();
  if (receivers.showMedia) receivers.showMedia(picture);
}

}  // namespace kelmora
