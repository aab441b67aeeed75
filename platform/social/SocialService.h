#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/PixelBuffer.h"

namespace platform {

// A person's own social profile, as the service reads it.
struct SocialProfile {
  std::string id;
  std::string name;
  std::string gender;
  std::string locationName;
  std::string email;
};

// What the service reports about Facebook. Every event arrives on the UI thread, inside a
// later tick of the frame clock (never inside the call that caused it).
struct FacebookEvent {
  enum class Type {
    LoggedIn,
    LoggedOut,
    LoginCancelled,
    LoginFailed,      // errorMessage, shouldNotify, userMessage
    RequestFailed,    // graphPath, errorMessage
    RequestResponse,  // graphPath, profiles (when the answer carries profiles), rawJson
    DialogCancelled,
    DialogFailed,
    DialogFinished,
  };
  Type type = Type::LoggedIn;
  std::string errorMessage;
  bool shouldNotify = false;
  std::string userMessage;
  std::string graphPath;
  std::vector<SocialProfile> profiles;
  std::string rawJson;
};

// A message for the e-mail composer. Plain text unless `html`.
struct EmailMessage {
  std::string subject;
  std::string recipient;
  std::string body;
  bool html = false;
  // Attached as a JPEG when set.
  PixelBufferPtr picture;
};

// How a share ended: whether its composer was started with everything it needs (the
// picture written first), and when not, one line saying why.
struct ShareOutcome {
  bool started = false;
  std::string error;
};

// The device's social-sharing services: a Facebook account, a compose sheet for Twitter and
// the e-mail composer. Kept narrow so that each platform can put its own behind it. No
// method blocks: what takes time (a browser, a network request, writing the picture) runs
// off the frame and reports through the listener where there is something to report.
// Access tokens stay inside the service; none is ever logged, stored or shown.
class SocialService {
 public:
  using FacebookListener = std::function<void(const FacebookEvent&)>;
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  virtual ~SocialService() = default;

  // --- Facebook ---
  // Whether this device can log in with Facebook at all.
  virtual bool facebookSupported() const = 0;
  // Whether a login can start now: Facebook is supported here and the service has what a
  // login needs (an application id, where the service asks Facebook itself).
  virtual bool facebookLoginReady() const { return facebookSupported(); }
  // Sets the application id (and a second, platform-specific parameter, empty here).
  virtual void initFacebook(const std::string& appId, const std::string& urlSchemeSuffix) = 0;
  // Where the events go; replaces an earlier listener. An empty one stops them.
  virtual void setFacebookListener(FacebookListener listener) = 0;
  virtual bool facebookAuthenticated() const = 0;
  // Starts a login asking for `permissions` (comma separated); ends in LoggedIn,
  // LoginCancelled or LoginFailed.
  virtual void authenticateFacebook(const std::string& permissions) = 0;
  // Forgets the login; ends in LoggedOut.
  virtual void logoutFacebook() = 0;
  // A Graph request; ends in RequestResponse or RequestFailed for `graphPath`.
  virtual void requestFacebook(const std::string& graphPath, const Parameters& parameters) = 0;
  // Posts `picture` with `message` as a photo of the logged-in user.
  virtual void postFacebookPhoto(const std::string& message, const PixelBufferPtr& picture) = 0;
  // Fetches the picture at a web address (a Facebook user's Graph picture) and decodes it,
  // both off the UI thread; `done` gets the pixels, or null when that failed (one log line),
  // on the UI thread in a later tick. False, and `done` never runs, when this service cannot
  // fetch pictures at all.
  using PictureCallback = std::function<void(PixelBufferPtr)>;
  virtual bool fetchPicture(const std::string& address, PictureCallback done) {
    (void)address;
    (void)done;
    return false;
  }

  // --- Twitter ---
  virtual bool twitterAvailable() const = 0;
  // Opens the compose sheet with `message`, the picture ready to attach.
  virtual void composeTweet(const std::string& message, const PixelBufferPtr& picture) = 0;

  // --- e-mail ---
  virtual bool emailAvailable() const = 0;
  // Opens the composer with `message`; what the user then does is not followed.
  virtual void composeEmail(const EmailMessage& message) = 0;
  // The same, and `done` hears whether the composer was started (its attachment written
  // first) or why not, on the UI thread, once, unless the service goes first. A service
  // that cannot tell answers at once that it was started.
  using ShareDone = std::function<void(const ShareOutcome&)>;
  virtual void composeEmail(const EmailMessage& message, ShareDone done) {
    composeEmail(message);
    if (done) done(ShareOutcome{true, ""});
  }
};

}  // namespace platform
