#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/social/BrowserOpener.h"
#include "platform/social/SlicedJpegJobs.h"
#include "platform/social/SocialService.h"
#include "platform/time/FrameClock.h"

namespace platform {

// Facebook from a desktop: the login in the system browser by the OAuth authorization-code
// flow for native apps, and the Graph API, over libsoup 3 on the thread's default GLib
// context (which the desktop back end pumps while busy() answers true).
//
// Login: a listener on 127.0.0.1 at a port the system picks takes the browser's redirect
// (`redirect_uri` http://127.0.0.1:PORT/callback). The browser is started with a one-use
// address on that listener, http://127.0.0.1:PORT/start/<random>, which redirects (302) to
// the authorization address, so that the authorization address (state, challenge, port) is
// never on a command line that other local users can read. A second request of the start
// address, or an answer at the callback before the start address was used, ends the login
// with LoginFailed saying why. The authorization address carries a
// random `state`, compared in constant time with the one that comes back, and a PKCE
// challenge (S256) whose verifier goes only with the token exchange. The listener answers the
// redirect with a page that sends the user back to the app and then closes; it also closes
// when no redirect has come within the time limit. Requests on it that do not carry the
// state are refused and do not end the login.
//
// The access token stays in this object's memory: it goes to the Graph API in an
// Authorization header and nowhere else: not into an address, the log, a file or an event.
//
// Every outcome is an event, delivered through the clock in a later tick. A login ends in
// LoggedIn, LoginCancelled (the user said no in the browser) or LoginFailed (refused,
// network, a bad answer, no answer in time); a Graph request or photo post in
// RequestResponse or RequestFailed.
class FacebookClient {
 public:
  using Emit = std::function<void(const FacebookEvent&)>;

  struct Config {
    // The login dialog's base, e.g. https://www.facebook.com/v19.0 ("/dialog/oauth" follows).
    std::string loginBase;
    // The Graph API's base, e.g. https://graph.facebook.com/v19.0.
    std::string graphBase;
    // How long the listener waits for the browser to come back.
    double loginTimeoutMs = 5 * 60 * 1000;
  };

  // `clock` must outlive the client; `browser` opens the login's start address.
  FacebookClient(FrameClock& clock, Config config, BrowserOpener browser, Emit emit);
  ~FacebookClient();
  FacebookClient(const FacebookClient&) = delete;
  FacebookClient& operator=(const FacebookClient&) = delete;

  void setAppId(std::string appId);
  bool hasAppId() const;
  bool authenticated() const;
  // A login already under way is given up for the new one.
  void authenticate(const std::string& permissions);
  void logout();
  void request(const std::string& graphPath, const SocialService::Parameters& parameters);
  void postPhoto(const std::string& message, const PixelBufferPtr& picture);
  // Fetches and decodes a picture at a web address (no token goes with it); `done` gets the
  // pixels, or null after one log line, in a later tick.
  void fetchPicture(const std::string& address, std::function<void(PixelBufferPtr)> done);

  // Whether anything is under way on the GLib loop (the listener, a request, a decode) or
  // in the clock's slices (the photo's JPEG).
  bool busy() const;
  // The listener's port while a login waits for the browser, else 0.
  int listenerPort() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace platform
