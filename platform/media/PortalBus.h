#pragma once

#include <gio/gio.h>

namespace platform {

// The desktop portal on the session bus, as the file chooser and the camera reach it.
inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// Whether a session bus can be reached without GLib launching one of its own (which it
// would try on X11 when neither the address nor the user's bus socket is there).
bool sessionBusReachable();

// The portal's property `property` of `interface`, or null when the portal does not answer
// within a few seconds (it may have to start first) or has no such interface. The caller
// unrefs the value.
GVariant* portalProperty(GDBusConnection* bus, const char* interface, const char* property);

}  // namespace platform
