#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/social/BrowserOpener.h"
#include "platform/social/DesktopMail.h"
#include "platform/social/FacebookClient.h"
#include "platform/social/SlicedJpegJobs.h"
#include "platform/social/SocialService.h"
#include "platform/time/FrameClock.h"

namespace platform {

// The social services of a Linux desktop, each through its real channel:
//   e-mail    the desktop's mail composer through `xdg-email` (DesktopMail);
//   Twitter   the web compose page in the default browser, the picture saved to the user's
//             Pictures folder under "Kelmora" for attaching;
//   Facebook  the login in the system browser and the Graph API (FacebookClient).
// The GLib work (HTTP, the login listener, child processes) runs on the thread's default
// GLib context: the back end must serve it while busy() answers true. Everything else runs
// on the UI thread; events arrive in later ticks of the clock.
class DesktopSocialService : public SocialService {
 public:
  struct Config {
    // Where the e-mail's picture is written (the user's cache folder for the app).
    std::filesystem::path attachmentDir;
    // The user's Pictures folder; the tweet's picture goes to its "Kelmora" folder.
    std::filesystem::path picturesDir;
    std::string mailProgram = "xdg-email";
    // The web compose page; "?text=" and the message follow.
    std::string tweetAddress;
    FacebookClient::Config facebook;
  };

  // The user's folders for the two pictures: $XDG_CACHE_HOME/kelmora/share and the XDG
  // Pictures folder (else ~/Pictures).
  static std::filesystem::path defaultAttachmentDir();
  static std::filesystem::path defaultPicturesDir();

  // `clock` must outlive the service; `browser` opens the tweet page and the login page.
  DesktopSocialService(FrameClock& clock, Config config, BrowserOpener browser = BrowserOpener());
  ~DesktopSocialService() override;

  bool facebookSupported() const override;
  // Supported, and initialised with an application id.
  bool facebookLoginReady() const override;
  void initFacebook(const std::string& appId, const std::string& urlSchemeSuffix) override;
  void setFacebookListener(FacebookListener listener) override;
  bool facebookAuthenticated() const override;
  void authenticateFacebook(const std::string& permissions) override;
  void logoutFacebook() override;
  void requestFacebook(const std::string& graphPath, const Parameters& parameters) override;
  void postFacebookPhoto(const std::string& message, const PixelBufferPtr& picture) override;
  bool fetchPicture(const std::string& address, PictureCallback done) override;

  bool twitterAvailable() const override;
  void composeTweet(const std::string& message, const PixelBufferPtr& picture) override;

  bool emailAvailable() const override;
  void composeEmail(const EmailMessage& message) override;
  void composeEmail(const EmailMessage& message, ShareDone done) override;

  // Whether GLib work (a picture's write among it) or a picture encoding is under way.
  bool busy() const;
  // The tweet page's address for `message`.
  std::string tweetAddress(const std::string& message) const;
  // The login listener's port while a login waits for the browser, else 0.
  int loginListenerPort() const { return _facebook.listenerPort(); }

 private:
  void openTweet(const std::string& message);

  Config _config;
  BrowserOpener _browser;
  DesktopMail _mail;
  SlicedJpegJobs _tweetPictures;
  // The tweet pictures being written.
  std::set<std::filesystem::path> _tweetWrites;
  FacebookListener _listener;
  FacebookClient _facebook;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
