#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One camera the user may switch to: its name and how to make its GStreamer source.
struct CameraDevice {
  std::string name;
  // A new source element (floating), or null when the camera is gone.
  std::function<GstElement*()> makeSource;
  // Or, when makeSource is empty, a source pipeline description.
  std::string description;
};

// Where the desktop camera's devices come from, and the access to them.
//
//   provider             present()                       open()
//   the portal's         the portal says a camera is     asks the user for access; granted:
//     camera access        there                            the cameras of the PipeWire remote
//                                                            it hands over (pipewiresrc)
//   V4L2                 a video capture device exists   the devices (v4l2src)
//   source pipelines     always (at least one given)     the pipelines as they are named,
//     (the setting)                                         one camera each (videotestsrc)
class CameraProvider {
 public:
  struct Access {
    // The user or the desktop refused the access, or no camera was found after all.
    bool refused = false;
    std::string why;
    std::vector<CameraDevice> cameras;
  };
  using Done = std::function<void(Access)>;

  virtual ~CameraProvider() = default;
  // Whether a camera may be offered; asks the device once, then cheap.
  virtual bool present() = 0;
  // Asks for access and lists the cameras. `done` runs once, on the UI thread (inside open()
  // or from the GLib loop), unless close() comes first.
  virtual void open(Done done) = 0;
  // Drops an open() in progress and lets the devices go.
  virtual void close() = 0;
};

// The portal's camera access where a portal runs and says a camera is there, else V4L2.
std::unique_ptr<CameraProvider> makeDesktopCameraProvider();
// Cameras given as GStreamer source pipelines, e.g. "videotestsrc is-live=true".
std::unique_ptr<CameraProvider> makePipelineCameraProvider(std::vector<std::string> pipelines);

}  // namespace platform
