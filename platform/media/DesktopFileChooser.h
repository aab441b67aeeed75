#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/DesktopPhotoLibrary.h"

namespace platform {

// The native file choosers of a Linux desktop. Each shows one dialog at a time for PNG and
// JPEG files, answers on the thread that serves the GLib default main context (see
// GlibLoopPump), and only ever hands out local files.

// The desktop portal's chooser (org.freedesktop.portal.FileChooser, over the session bus):
// the desktop's own dialog, also from inside a sandbox. Available when the session bus is
// there and the portal answers for its file chooser; the first check may start the portal
// and waits for it a few seconds at most. `parentWindow` names the app's window for the
// portal (see SdlHost::portalWindowHandle); it may answer "". A failed call to the portal
// makes it unavailable from then on.
std::unique_ptr<NativeFileChooser> makePortalFileChooser(std::function<std::string()> parentWindow);

// GTK 3's native file chooser (GtkFileChooserNative). Available when GTK can open the
// display; GTK is set up on the first check, without touching the program's locale.
std::unique_ptr<NativeFileChooser> makeGtkFileChooser();

// The first chooser where it is available, else the second. When the first fails at
// showing (an error answer) and is no longer available afterwards, the request is shown
// by the second instead of failing.
std::unique_ptr<NativeFileChooser> makeFallbackFileChooser(
    std::unique_ptr<NativeFileChooser> first, std::unique_ptr<NativeFileChooser> second);

// The desktop's chooser: the portal where it runs, else GTK's.
std::unique_ptr<NativeFileChooser> makeDesktopFileChooser(
    std::function<std::string()> parentWindow);

}  // namespace platform
