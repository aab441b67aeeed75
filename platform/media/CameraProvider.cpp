/*
 * Finds the cameras a desktop offers and hands them over as CameraDevice entries, through the
 * desktop portal, V4L2 or a fixed list of pipelines. The portal's request is asynchronous: open()
 * starts it, onAccess() receives the answer from the GLib loop, and cameras() turns a grant into a
 * list. The other sources answer inside open(). The desktop provider picks the portal or V4L2 once
 * and then forwards to its choice. Calling close() detaches a portal request still in flight, so
 * its late answer reaches nobody.
 */
#include "platform/media/CameraProvider.h"

#include <gio/gio.h>
#include <libportal/portal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/Log.h"
#include "platform/media/CameraStream.h"
#include "platform/media/PortalBus.h"

namespace platform {

namespace {

constexpr const char* kCameraInterface = "org.freedesktop.portal.Camera";
// The cameras a device provider lists (its "Video/Source" devices), each made into a source
// by the provider's own element.
std::vector<CameraDevice> providerCameras(GstDeviceProvider* provider) {
  std::vector<CameraDevice> cameras;
  GList* devices = gst_device_provider_get_devices(provider);
  for (GList* d = devices; d; d = d->next) {
    GstDevice* device = GST_DEVICE(d->data);
    if (!gst_device_has_classes(device, "Video/Source")) continue;
    gchar* name = gst_device_get_display_name(device);
    CameraDevice camera;
    camera.name = name ? name : "camera";
    g_free(name);
    // The list's own references go with g_list_free_full() below, so the device needs one more to
    // outlive it. The shared pointer drops that reference when the last copy of makeSource is
    // gone, which lets the function be copied and called repeatedly.
    gst_object_ref(device);
    std::shared_ptr<GstDevice> held(device, [](GstDevice* dv) { gst_object_unref(dv); });
    camera.makeSource = [held] { return gst_device_create_element(held.get(), nullptr); };
    cameras.push_back(std::move(camera));
  }
  g_list_free_full(devices, gst_object_unref);
  return cameras;
}

// Answers at once, without asking the user. The devices stay alive through the references in their
// makeSource functions, so close() has nothing to release.
class V4l2Provider : public CameraProvider {
 public:
  bool present() override {
    // The first answer is kept, even a negative one: a camera plugged in later does not change it.
    // open() lists the devices afresh, so it can still come back empty after a positive answer
    // here.
    if (!_present) _present = !list().empty();
    return *_present;
  }
  void open(Done done) override {
    Access access;
    access.cameras = list();
    if (access.cameras.empty()) {
      access.refused = true;
      access.why = "no video capture device";
    }
    done(std::move(access));
  }
  void close() override {}

 private:
  static std::vector<CameraDevice> list() {
    if (!ensureGstreamer()) return {};
    // Null when GStreamer has no such provider installed, which then counts as having no cameras.
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("v4l2deviceprovider");
    if (!provider) return {};
    std::vector<CameraDevice> cameras = providerCameras(provider);
    gst_object_unref(provider);
    return cameras;
  }
  std::optional<bool> _present;
};

// The portal's camera access: ask, then open the PipeWire remote it hands over and list its
// cameras; where the list cannot be had, the remote's default camera.
class PortalProvider : public CameraProvider {
 public:
  ~PortalProvider() override {
    close();
    if (_portal) g_object_unref(_portal);
  }

  bool present() override {
    if (!_present) _present = probe();
    return *_present;
  }

  void open(Done done) override {
    // A second open() replaces the first: the earlier request is cancelled and its callback never
    // runs.
    close();
    if (!_portal) _portal = xdp_portal_new();
    if (!_portal) {
      done({true, "the desktop portal cannot be reached", {}});
      return;
    }
    _done = std::move(done);
    _cancellable = g_cancellable_new();
    // Owned by the callback from here on, not by the provider, because the answer may arrive after
    // the provider is destroyed.
    _pending = new Pending{this};
    xdp_portal_access_camera(_portal, nullptr, XDP_CAMERA_FLAG_NONE, _cancellable,
                             &PortalProvider::onAccess, _pending);
  }

  void close() override {
    _done = nullptr;
    // The answer of a request still in flight finds nobody (the callback frees it).
    if (_pending) _pending->self = nullptr;
    _pending = nullptr;
    if (_cancellable) {
      g_cancellable_cancel(_cancellable);
      g_object_unref(_cancellable);
      _cancellable = nullptr;
    }
    if (_provider) {
      gst_object_unref(_provider);
      _provider = nullptr;
    }
    if (_providerFd >= 0) ::close(_providerFd);
    _providerFd = -1;
  }

 private:
  static bool probe() {
    // The calls below wait for their answers, so they are skipped when there is no session bus to
    // ask.
    if (!sessionBusReachable()) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      g_error_free(error);
      return false;
    }
    GVariant* value = portalProperty(bus, kCameraInterface, "IsCameraPresent");
    g_object_unref(bus);
    // The type is checked first because g_variant_get_boolean() accepts nothing but a boolean. A
    // missing property or one of another type counts as no camera.
    const bool present = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                         g_variant_get_boolean(value);
    if (value) g_variant_unref(value);
    return present;
  }

  // The request in flight: the provider while it still waits for the answer.
  struct Pending {
    PortalProvider* self;
  };

  // Runs from the GLib loop; the answer of a request that close() dropped is let go.
  static void onAccess(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    PortalProvider* self = pending->self;
    delete pending;
    GError* error = nullptr;
    const bool granted = xdp_portal_access_camera_finish(XDP_PORTAL(source), result, &error);
    if (!self) {
      if (error) g_error_free(error);
      return;
    }
    // The request was just freed; a pointer left here would make the next close() write into freed
    // memory.
    self->_pending = nullptr;
    Access access;
    if (!granted) {
      access.refused = true;
      access.why = error ? error->message : "camera access refused";
    } else {
      access = self->cameras();
    }
    if (error) g_error_free(error);
    // Moved out before the call, because the callback may itself call close() or open(), which
    // would otherwise destroy or replace the function while it runs. The provider is not touched
    // after the call, and the error message was copied into the answer before the error was freed.
    Done done = std::move(self->_done);
    self->_done = nullptr;
    if (done) done(std::move(access));
  }

  Access cameras() {
    Access access;
    // This descriptor belongs to the function and is closed at its end; whatever must last longer
    // works on a duplicate.
    const int fd = xdp_portal_open_pipewire_remote_for_camera(_portal);
    if (fd < 0) return {true, "the portal gave no camera stream", {}};
    if (ensureGstreamer()) {
      _provider = gst_device_provider_factory_get_by_name("pipewiredeviceprovider");
      if (_provider) {
        // Kept open while its cameras may be made into sources (they connect through it).
        _providerFd = dup(fd);
        g_object_set(_provider, "fd", _providerFd, nullptr);
        if (gst_device_provider_start(_provider)) {
          access.cameras = providerCameras(_provider);
          gst_device_provider_stop(_provider);
        }
      }
    }
    // Reached when GStreamer or the provider is unavailable, when the provider does not start, or
    // when it lists nothing. Once the remote is open, the answer therefore holds at least one
    // camera.
    if (access.cameras.empty()) {
      // The remote's default camera; the remote stays open while the camera is listed.
      std::shared_ptr<int> shared(new int(dup(fd)), [](int* held) {
        if (*held >= 0) ::close(*held);
        delete held;
      });
      access.cameras.push_back({"camera",
                                [shared] {
                                  GstElement* src =
                                      gst_element_factory_make("pipewiresrc", nullptr);
                                  // Each source gets a duplicate of its own, so makeSource can be
                                  // called again while the shared descriptor stays open for the
                                  // next one.
                                  if (src) g_object_set(src, "fd", dup(*shared), nullptr);
                                  return src;
                                },
                                {}});
    }
    ::close(fd);
    return access;
  }

  std::optional<bool> _present;
  XdpPortal* _portal = nullptr;
  GCancellable* _cancellable = nullptr;
  Pending* _pending = nullptr;
  GstDeviceProvider* _provider = nullptr;
  int _providerFd = -1;
  Done _done;
};

class DesktopProvider : public CameraProvider {
 public:
  bool present() override {
    if (!_chosen) {
      // The portal goes first, so V4L2 is not even probed when the portal reports a camera. The
      // choice then stays for the provider's lifetime.
      if (_portal.present())
        _chosen = &_portal;
      else if (_v4l2.present())
        _chosen = &_v4l2;
    }
    return _chosen != nullptr;
  }
  void open(Done done) override {
    // Calling present() also makes the choice, so open() works without an earlier call to it.
    if (!present()) {
      done({true, "no camera", {}});
      return;
    }
    _chosen->open(std::move(done));
  }
  void close() override {
    if (_chosen) _chosen->close();
  }

 private:
  PortalProvider _portal;
  V4l2Provider _v4l2;
  CameraProvider* _chosen = nullptr;
};

class PipelineProvider : public CameraProvider {
 public:
  explicit PipelineProvider(std::vector<std::string> pipelines)
      : _pipelines(std::move(pipelines)) {}
  bool present() override { return !_pipelines.empty(); }
  void open(Done done) override {
    Access access;
    int n = 0;
    // Names count from 1 in the order given: two pipelines become "camera 1" and "camera 2". With
    // makeSource empty, the description is what the source is built from.
    for (const std::string& p : _pipelines)
      access.cameras.push_back({"camera " + std::to_string(++n), nullptr, p});
    if (access.cameras.empty()) access = {true, "no camera source is set", {}};
    done(std::move(access));
  }
  void close() override {}

 private:
  std::vector<std::string> _pipelines;
};

}  // namespace

// Cheap to call: no bus or device is asked until present() or open().
std::unique_ptr<CameraProvider> makeDesktopCameraProvider() {
  return std::make_unique<DesktopProvider>();
}

std::unique_ptr<CameraProvider> makePipelineCameraProvider(std::vector<std::string> pipelines) {
  return std::make_unique<PipelineProvider>(std::move(pipelines));
}

}  // namespace platform
