/*
 * Looks for a session bus using only the environment and the file system, and reads portal
 * properties with a blocking call, which can hold the calling thread for up to 3000 ms.
 */
#include "platform/media/PortalBus.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {
// How long a property read waits for the portal to answer.
constexpr int kProbeTimeoutMs = 3000;
}  // namespace

bool sessionBusReachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // With `ec` passed, a failed lookup yields false instead of throwing.
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

GVariant* portalProperty(GDBusConnection* bus, const char* interface, const char* property) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", interface, property), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kProbeTimeoutMs, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return nullptr;
  }
  GVariant* value = nullptr;
  // Unpacking "v" gives `value` its own reference, so it outlives the reply released next.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

}  // namespace platform
