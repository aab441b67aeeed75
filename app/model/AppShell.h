#pragma once

#include <string>

#include "app/model/FacebookProfile.h"

namespace kelmora {

// What Model asks of the app around it: the screens built once the device profile is known,
// the start screen, the application started after a registration, a one-line notice, and
// who is logged in. Main implements it.
class AppShell {
 public:
  virtual ~AppShell() = default;

  // The device profile is known: the screens are built, once.
  virtual void createOthers() = 0;
  // The accounts are read: the navigator moves on to the start screen.
  virtual void showStartScreen() = 0;
  // A new user is registered and logged in: the start screen starts the application.
  virtual void startApplication() = 0;
  // Shows `text` in the notice over everything; nothing before the screens are built.
  virtual void showNotice(const std::string& text) = 0;

  // The logged-in user's id, which names the per-user picture folders; a login sets it.
  virtual const std::string& currentUserId() const = 0;
  virtual void setCurrentUserId(const std::string& id) = 0;
  // The Facebook profile of a Facebook login; null for a local user.
  virtual const FacebookProfile* facebookProfile() const = 0;
};

}  // namespace kelmora
