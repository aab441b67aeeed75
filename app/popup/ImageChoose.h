#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/apputils/Liveness.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "platform/media/MediaHandle.h"
#include "platform/media/MediaSource.h"
#include "platform/media/PickedPictureReader.h"

namespace kelmora {

class UIButton;

// What the picture popups use of the device and of the app: the camera and the photo
// library (either may be missing), and how the user is told that a picture cannot be read.
struct PictureServices {
  std::shared_ptr<platform::MediaSource> camera;
  std::shared_ptr<platform::MediaSource> library;
  std::function<void()> tellUnreadable;
};

// What the two picture popups, ImageChoose and NewItem, have in common: their look, the
// camera and library requests, and the road from a shot or a pick to the upright picture.
// The popups differ in what they do at each step (see ImageChoose and NewItem); they hear
// the steps through Steps.
//
// Look: a backdrop "IMAGE_CHOOSE_BACK" over the whole view, which also blocks touches to the
// screen below, and the centred panel "IMAGE_PICKER_BACK" with three buttons stacked top to
// bottom: take ("TAKE_BUTTON_UP"/"_DOWN"), choose ("CHOOSE_BUTTON_UP"/"_DOWN") and cancel
// ("CANCEL_BUTTON_UP"/"_DOWN"), named <prefix>Take, <prefix>Choose and <prefix>Cancel.
//
// The camera is tested once, here: "Initializing camera..." when the device has one,
// "Camera interface is not supported." when not; without one the take button is shown as
// unavailable (30 %, no touches). Answers of a request:
//
//   answer              log line                               then
//   a shot or a pick    -                                      Steps.picked, the reading
//   cancelled           "Media capture canceled."              -
//   camera error        "Error: " and the platform's text      -
//   camera unavailable  "Camera interface is not supported."   take unavailable from then
//     (access refused,                                           on; the other popup's take
//     no device)                                                 follows when it is shown
//   library error       the popup's prefix and the text        -
//   picture upright     -                                      Steps.upright
//   picture unreadable  "Picked picture not used: " and why    the user is told, then
//                                                                Steps.unreadable
//   a shot or a pick    "A picture still being read is          Steps.picked, the reading
//   while one is read   replaced by the next one."
//
// One picture at a time: a new shot or pick replaces the kept handle, and the reading of
// the one before never ends.
class PicturePopupParts {
 public:
  enum class Source { Camera, Library };
  struct Steps {
    std::function<void(Source, const platform::MediaHandle&)> picked;
    std::function<void(const platform::PixelBufferPtr&)> upright;
    std::function<void()> unreadable;
  };

  // Builds the look into `popup`; `libraryErrorPrefix` starts the log line of a library error.
  // Pictures are read on the stage's clock.
  PicturePopupParts(platform::Stage& stage, const PictureServices& services,
                    platform::Container& popup, const std::string& prefix,
                    std::string libraryErrorPrefix, Steps steps);
  ~PicturePopupParts();

  UIButton& take() const { return *_take; }
  UIButton& choose() const { return *_choose; }
  UIButton& cancel() const { return *_cancel; }

  // Whether the device offers a camera: asked when the popup was built, and false once the
  // camera turned out unavailable.
  bool cameraSupported() const { return _cameraSupported; }
  // Asks the camera again (cheap) and shows take as unavailable when it no longer is; for
  // showPopup, so that a camera refused through the other popup shows here too.
  void refreshCamera();
  // Whether the device offers the photo library, asked now.
  bool librarySupported() const;
  // Launches the camera for a still image / opens the library for images. The caller has
  // checked the support.
  void openCamera();
  void openLibrary();
  // Ends this popup's open camera or library request, without an answer, and drops the
  // picture on its way from a shot or pick already made: an answer still to be delivered is
  // not heard, a reading in progress never ends. The kept handle and picture stay.
  void cancelRequests();
  // Whether a shot or pick is being read into its upright picture.
  bool reading() const { return _reader.reading(); }

  // The kept media handle, the EXIF orientation the current picture's file carries (0 for
  // none) and the current upright picture; the picture and its orientation are let go when
  // the next shot or pick arrives, the picture also when a receiver takes it.
  const platform::MediaHandle& media() const { return _reader.handle(); }
  int exifOrientation() const { return _exifOrientation; }
  const platform::PixelBufferPtr& picture() const { return _picture; }
  // Hands the current upright picture on and keeps none of it: a camera photo is many times
  // the size of what its receiver keeps.
  platform::PixelBufferPtr takePicture() { return std::move(_picture); }
  // The long side the receiver of the next shot or pick needs, whichever way it is turned:
  // a JPEG much larger is read reduced to the smallest size that still covers it (see
  // PickedPictureReader::read). 0, the default, reads pictures at their full size.
  void setMinLongSide(int pixels) { _minLongSide = pixels; }

 private:
  platform::MediaSource::Listener listener(Source source);
  void setTakeAvailable(bool available);
  void cameraUnavailable();
  void picked(Source source, const platform::MediaHandle& handle);
  void pictureRead(platform::DecodedImage result);

  std::function<void()> _tellUnreadable;
  std::string _libraryErrorPrefix;
  Steps _steps;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _panel;
  std::shared_ptr<UIButton> _take;
  std::shared_ptr<UIButton> _choose;
  std::shared_ptr<UIButton> _cancel;
  // The device's services, held here: the popup may outlive the app's other parts.
  std::shared_ptr<platform::MediaSource> _camera;
  std::shared_ptr<platform::MediaSource> _library;
  bool _cameraSupported = false;
  platform::MediaSource::RequestId _cameraRequest = 0;
  platform::MediaSource::RequestId _libraryRequest = 0;
  platform::PickedPictureReader _reader;
  int _exifOrientation = 0;
  platform::PixelBufferPtr _picture;
  int _minLongSide = 0;
  // Replaced by cancelRequests() and expires with the parts, so that an answer still on its
  // way finds nobody.
  Liveness _alive;
};

// The picture popup of the try-on screen (target kTryonPhoto: the photo of the user to dress)
// and of the profile screen (target kProfilePhoto: the profile photo). The opener hands it
// the receiver of the picture. It stays open behind the camera and the library until its
// receiver hides it or the user taps cancel.
//
//   tap      does
//   take     with a camera, launches it (the popup stays); without one it is unavailable
//   choose   with the library (asked on each tap), opens it (the popup stays); without,
//            logs "Image browsing is not supported on this device."
//   cancel   hides the popup, ends its open request, if any, and drops a picture picked
//            but not yet handed over
//   Escape   (while the popup is the top of the stage's stack) as cancel
//
// The upright picture goes to the receiver of the latest showPopup(), at once. The try-on
// canvas keeps the photo at the size it is shown, its long side spanning the view's height:
// for it a camera photo is read reduced to the smallest size that covers that, and the popup
// keeps no copy once the canvas has it. The profile photo, a central square, is read at full
// size and stays held until the next shot or pick. A library error is logged as "Error: "
// and its text.
class ImageChoose : public platform::Container {
 public:
  static constexpr int kTryonPhoto = 0;
  static constexpr int kProfilePhoto = 1;
  using Receiver = std::function<void(const platform::PixelBufferPtr&)>;

  ImageChoose(platform::Stage& stage, const PictureServices& services);
  ~ImageChoose() override;

  // Shows the popup for `type` (kTryonPhoto or kProfilePhoto, which decides the size the
  // picture is read at); the upright picture goes to `receiver`.
  void showPopup(int type, Receiver receiver);
  void hidePopup();

  int type_int = 0;

  const PicturePopupParts& parts() const { return *_parts; }

 private:
  void onTake();
  void onChoose();
  void onCancel();
  void handOver(const platform::PixelBufferPtr& upright);

  PopupLayer _layer;
  Receiver _receiver;
  std::unique_ptr<PicturePopupParts> _parts;
};

}  // namespace kelmora
