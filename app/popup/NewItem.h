#pragma once

#include <functional>
#include <memory>

#include "app/popup/ImageChoose.h"
#include "platform/display/Container.h"
#include "platform/display/PixelBuffer.h"
#include "platform/time/Timer.h"

namespace kelmora {

// The picture popup of the add-item screen's "Take a photo": the photo of a new piece, handed
// to the receivers the screen gives showPopup. It hides as soon as the camera or the library
// opens, so that a cancelled camera or library
// leaves the user on the screen's description form; it announces the background removal
// that follows and hands the picture over 700 ms later.
//
//   tap      does
//   take     with a camera, hides the popup and launches it; without one it is unavailable
//   choose   with the library (asked once, when the popup is built), hides the popup and
//            opens it; without, logs "Image browsing is not supported on this device."
//   cancel   hides the popup, ends its open request, if any, and drops a picture picked
//            but not yet handed over (an overlay up for it comes down)
//
//   step                           the receivers hear
//   a library pick ready at once   showBackRemoving(), before the picture is read, so that
//                                  the overlay covers the whole wait
//   picture upright                showBackRemoving() unless announced already; 700 ms
//                                  later showMedia(picture), once
//   an announced picture turns     backRemovingFailed(): the overlay comes down and "Take
//     out unreadable               a photo" stays usable
//
// A new shot or pick replaces the kept handle and the pending hand-over of the one before;
// it is announced on its own, and when it turns out unreadable the overlay still up for the
// one before comes down.
// A library error is logged as "Media Error: " and its text. While it shows it is on the
// stage's stack of popups, so the screen below hears no keys; Escape does nothing here.
class NewItem : public platform::Container {
 public:
  static constexpr double kHandOverMs = 700;

  // The opener's side: the add-item screen's operations.
  struct Receivers {
    std::function<void()> showBackRemoving;
    std::function<void(const platform::PixelBufferPtr&)> showMedia;
    std::function<void()> backRemovingFailed;
  };

  NewItem(platform::Stage& stage, const PictureServices& services);
  ~NewItem() override;

  // Shows the popup; what it picks from now on goes to `receivers`.
  void showPopup(Receivers receivers);
  void hidePopup();

  // Whether a picture waits for its hand-over.
  bool handOverPending() const { return _handOverTimer != nullptr; }
  const PicturePopupParts& parts() const { return *_parts; }

 private:
  void onTake();
  void onChoose();
  void onCancel();
  void picked(PicturePopupParts::Source source, const platform::MediaHandle& handle);
  void upright(const platform::PixelBufferPtr& picture);
  // No picture is on its way any more (unreadable, or dropped by cancel).
  void nothingComing();
  void announce();
  void handOver();

  platform::Stage& _stage;
  PopupLayer _layer;
  Receivers _receivers;
  std::unique_ptr<PicturePopupParts> _parts;
  bool _librarySupported = false;
  // Whether "Removing Background" was asked for the current picture.
  bool _announced = false;
  // Whether the screen shows "Removing Background" and waits for a picture (for this one or
  // for one it replaced): the overlay must come down again, by showMedia or by
  // backRemovingFailed.
  bool _overlayUp = false;
  // The pending 700 ms one-shot timer; dropped when it fires.
  std::unique_ptr<platform::Timer> _handOverTimer;
};

}  // namespace kelmora
