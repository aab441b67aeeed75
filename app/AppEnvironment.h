#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/io/Database.h"
#include "platform/media/MediaSource.h"
#include "platform/media/SaveDialog.h"
#include "platform/social/SocialService.h"

namespace kelmora {

// What the program tells the app about the device it runs on.
struct AppEnvironment {
  // The user's documents folder; the app keeps its data in a hidden folder inside it.
  std::filesystem::path documentsDir;
  // The folder that holds the app's `assets/` (the template database, the fonts).
  std::filesystem::path installDir;
  // The runtime's platform identifier: "AND..." on Android, "IOS..." on iOS, "LNX" here.
  std::string platformId = "LNX";
  // The screen resolution the platform reports (phones); 0 when unknown.
  int screenWidth = 0;
  int screenHeight = 0;
  // Ends the program (the desktop back end's quit); may be empty.
  std::function<void()> quit;
  // The device's camera (still images) and photo library (image files), as the back end
  // offers them; a missing one counts as not supported.
  std::shared_ptr<platform::MediaSource> camera;
  std::shared_ptr<platform::MediaSource> photoLibrary;
  // The device's save dialog, which asks where a file the app writes out goes; none counts
  // as not supported.
  std::shared_ptr<platform::SaveDialog> saveDialog;
  // How long a statement waits for a lock another program holds on the working database
  // before the operation fails and the user is told.
  int databaseWaitMs = platform::db::Connection::kBusyTimeoutMs;
  // The device's social-sharing services (Facebook, the Twitter compose sheet, the e-mail
  // composer); none means the platform has no such extension.
  std::shared_ptr<platform::SocialService> social;
  // The wall clock, for the calendar dates of the wear diary (what "today" is) and the time a
  // record is written; empty: the system's. The frame clock never stands in for it.
  std::function<std::time_t()> wallClock;
  // The locale whose monetary conventions prices are typed and shown in; empty: the
  // environment's (LANG, LC_MONETARY).
  std::string moneyLocale;
};

}  // namespace kelmora
