// The desktop portal's file chooser, spoken to over GDBus.
//
// A request goes: subscribe to the Response signal of the request object the portal will
// make (its path follows from our unique bus name and a token we choose), call OpenFile,
// and wait for Response(code, results): 0 with the picked "uris", 1 cancelled by the user,
// anything else ended otherwise. Closing early calls Close on the request object.

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/media/DesktopFileChooser.h"
#include "platform/media/PortalBus.h"

namespace platform {

namespace {

constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kTitle = "Choose a Photo";
constexpr const char* kFilterName = "Pictures";
// The request object's path for `token`: the unique name without its ':' and with '_' for
// each '.'.
std::string requestPath(const char* uniqueName, const std::string& token) {
  std::string sender = uniqueName ? uniqueName : "";
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// The filters option: one filter, PNG and JPEG by MIME type and by name.
GVariant* pictureFilter() {
  GVariantBuilder rules;
  g_variant_builder_init(&rules, G_VARIANT_TYPE("a(us)"));
  g_variant_builder_add(&rules, "(us)", 1u, "image/png");
  g_variant_builder_add(&rules, "(us)", 1u, "image/jpeg");
  for (const char* glob : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG"})
    g_variant_builder_add(&rules, "(us)", 0u, glob);
  return g_variant_new("(s@a(us))", kFilterName, g_variant_builder_end(&rules));
}

class PortalFileChooser : public NativeFileChooser {
 public:
  explicit PortalFileChooser(std::function<std::string()> parentWindow)
      : _parentWindow(std::move(parentWindow)) {}

  ~PortalFileChooser() override {
    close();
    if (_bus) g_object_unref(_bus);
  }

  bool available() override {
    if (_available) return *_available;
    _available = probe();
    return *_available;
  }

  void show(Done done) override {
    close();
    if (!available()) {
      if (done) done({Result::Kind::Failed, {}, "the desktop portal is not available"});
      return;
    }
    auto p = std::make_shared<Pending>();
    p->owner = this;
    p->done = std::move(done);
    p->cancellable = g_cancellable_new();
    const std::string token = "kelmora" + std::to_string(++_tokens);
    p->path = requestPath(g_dbus_connection_get_unique_name(_bus), token);
    subscribe(p);
    _pending = p;

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "multiple",
                          g_variant_new_boolean(several() ? TRUE : FALSE));
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    g_variant_builder_add_value(&filters, pictureFilter());
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
    g_variant_builder_add(&options, "{sv}", "current_filter", pictureFilter());
    const std::string parent = _parentWindow ? _parentWindow() : std::string();
    g_dbus_connection_call(
        _bus, kPortalName, kPortalPath, kFileChooser, "OpenFile",
        g_variant_new("(ss@a{sv})", parent.c_str(), kTitle, g_variant_builder_end(&options)),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, G_MAXINT, p->cancellable,
        &PortalFileChooser::onOpened, new std::shared_ptr<Pending>(p));
  }

  void close() override {
    if (!_pending) return;
    const std::shared_ptr<Pending> p = std::move(_pending);
    _pending.reset();
    p->owner = nullptr;
    g_cancellable_cancel(p->cancellable);
    unsubscribe(*p);
    // The dialog may be up already; the portal answers Close with nothing we wait for.
    g_dbus_connection_call(_bus, kPortalName, p->path.c_str(), kRequest, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  bool showing() const override { return _pending != nullptr; }

 private:
  // One request in flight. GLib's callbacks hold it; `owner` is cleared when the chooser
  // no longer waits for it (closed, answered or destroyed).
  struct Pending {
    PortalFileChooser* owner = nullptr;
    Done done;
    std::string path;
    GCancellable* cancellable = nullptr;
    guint subscription = 0;
    ~Pending() {
      if (cancellable) g_object_unref(cancellable);
    }
  };
  using PendingRef = std::shared_ptr<Pending>;

  bool probe() {
    if (!sessionBusReachable()) return false;
    GError* error = nullptr;
    _bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!_bus) {
      log::line(std::string("Desktop portal: no session bus (") + error->message + ")");
      g_error_free(error);
      return false;
    }
    // Asking for the interface's version starts the portal where it is activatable, and
    // fails where the portal has no file chooser.
    GVariant* version = portalProperty(_bus, kFileChooser, "version");
    if (!version) return false;
    g_variant_unref(version);
    return true;
  }

  void subscribe(const PendingRef& p) {
    unsubscribe(*p);
    p->subscription = g_dbus_connection_signal_subscribe(
        _bus, kPortalName, kRequest, "Response", p->path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &PortalFileChooser::onResponse, new PendingRef(p),
        [](gpointer data) { delete static_cast<PendingRef*>(data); });
  }

  void unsubscribe(Pending& p) {
    if (p.subscription) g_dbus_connection_signal_unsubscribe(_bus, p.subscription);
    p.subscription = 0;
  }

  // Ends the request with `result` when the chooser still waits for it.
  void finish(const PendingRef& p, Result result) {
    if (_pending != p) return;
    _pending.reset();
    p->owner = nullptr;
    unsubscribe(*p);
    Done done = std::move(p->done);
    if (done) done(std::move(result));
  }

  static void onOpened(GObject* source, GAsyncResult* res, gpointer data) {
    const std::unique_ptr<PendingRef> holder(static_cast<PendingRef*>(data));
    const PendingRef p = *holder;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
    if (!reply) {
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      std::string text = error->message;
      g_error_free(error);
      if (cancelled || !p->owner) return;
      PortalFileChooser* owner = p->owner;
      // The portal is there but cannot serve the call: no chooser behind it.
      owner->_available = false;
      owner->finish(p, {Result::Kind::Failed, {}, "desktop portal: " + text});
      return;
    }
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    // Portals older than the handle token choose their own path: listen there instead.
    if (p->owner && path && p->path != path) {
      p->path = path;
      p->owner->subscribe(p);
    }
    g_variant_unref(reply);
  }

  static void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
    const PendingRef p = *static_cast<PendingRef*>(data);
    if (!p->owner) return;
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    Result result{Result::Kind::Failed, {}, "the file chooser ended without a picture"};
    if (code == 0) {
      const gchar** uris = nullptr;
      if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
        std::vector<std::filesystem::path> files;
        for (const gchar** uri = uris; *uri; ++uri) {
          GFile* file = g_file_new_for_uri(*uri);
          gchar* local = g_file_get_path(file);
          if (local) files.emplace_back(local);
          g_free(local);
          g_object_unref(file);
        }
        if (!files.empty()) {
          result = {Result::Kind::Picked, files.front(), {}, {}};
          result.more.assign(files.begin() + 1, files.end());
        } else {
          result.error = "the picked file is not on this computer";
        }
      } else {
        result.error = "the file chooser gave no file";
      }
      g_free(uris);
    } else if (code == 1) {
      result = {Result::Kind::Cancelled, {}, {}};
    }
    if (results) g_variant_unref(results);
    p->owner->finish(p, std::move(result));
  }

  std::function<std::string()> _parentWindow;
  GDBusConnection* _bus = nullptr;
  std::optional<bool> _available;
  unsigned _tokens = 0;
  PendingRef _pending;
};

}  // namespace

std::unique_ptr<NativeFileChooser> makePortalFileChooser(
    std::function<std::string()> parentWindow) {
  return std::make_unique<PortalFileChooser>(std::move(parentWindow));
}

}  // namespace platform
