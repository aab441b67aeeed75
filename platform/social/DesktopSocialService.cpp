/*
 * Hands sharing requests to their channels: mail and Facebook calls go straight to their helpers,
 * while a tweet is put together here. A tweet with a picture passes through JPEG encoding, a
 * background file write and then the opening of the compose page; a failed encoding or write still
 * opens the page. The set of files being written ties these steps together, as it keeps file names
 * distinct and busy() true until the write reports back. The tweet callbacks run later, so they
 * test a weak life flag before touching members.
 */
#include "platform/social/DesktopSocialService.h"

#include <glib.h>

#include <set>
#include <utility>

#include "platform/Log.h"
#include "platform/social/BackgroundWrite.h"

namespace platform {

namespace {

// A name for the tweet's picture that no earlier one has, nor one still being written: the
// local time, then a number.
std::filesystem::path freshPicturePath(const std::filesystem::path& folder,
                                       const std::set<std::filesystem::path>& writing) {
  GDateTime* now = g_date_time_new_now_local();
  // Fifteen characters: eight for the date, a hyphen and six for the time. Two pictures within one
  // second get the same stamp, hence the counter below.
  gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
  const std::string base = std::string("outfit-") + stamp;
  g_free(stamp);
  g_date_time_unref(now);
  std::filesystem::path p = folder / (base + ".jpg");
  // With an error code exists() does not throw; a folder that is not there yet simply counts as a
  // free name.
  std::error_code ec;
  // The first name has no number, the next are "-2", "-3" and so on. The set is asked too because
  // a file whose write has just been started may not be on disk yet.
  for (int n = 2; (std::filesystem::exists(p, ec) || writing.contains(p)) && n < 1000; ++n)
    p = folder / (base + "-" + std::to_string(n) + ".jpg");
  return p;
}

}  // namespace

std::filesystem::path DesktopSocialService::defaultAttachmentDir() {
  return std::filesystem::path(g_get_user_cache_dir()) / "kelmora" / "share";
}

std::filesystem::path DesktopSocialService::defaultPicturesDir() {
  // GLib gives null when no Pictures folder is configured. The string belongs to GLib and is not
  // freed here.
  if (const gchar* dir = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) return dir;
  return std::filesystem::path(g_get_home_dir()) / "Pictures";
}

// Members are built in the order of their declaration, so _config and _browser are ready before
// _mail and _facebook read them. The arguments have been moved from by then, hence the use of the
// members.
DesktopSocialService::DesktopSocialService(FrameClock& clock, Config config, BrowserOpener browser)
    : _config(std::move(config)),
      _browser(std::move(browser)),
      _mail(clock, _config.attachmentDir, _config.mailProgram),
      _tweetPictures(clock),
      _facebook(clock, _config.facebook, _browser, [this](const FacebookEvent& e) {
        // The listener is looked up at the time of the event: one set or replaced after
        // construction gets the later events, and without one they are dropped.
        if (_listener) _listener(e);
      }) {}

DesktopSocialService::~DesktopSocialService() = default;

bool DesktopSocialService::busy() const {
  // The write set is a term of its own because the encoding job is over once the file is being
  // written.
  return _mail.busy() || _tweetPictures.running() > 0 || !_tweetWrites.empty() || _facebook.busy();
}

// --- Facebook ------------------------------------------------------------------------------

bool DesktopSocialService::facebookLoginReady() const {
  return facebookSupported() && _facebook.hasAppId();
}

bool DesktopSocialService::facebookSupported() const {
  return _browser.available();
}

// Call this before authenticateFacebook(), which answers an empty id with a LoginFailed event.
void DesktopSocialService::initFacebook(const std::string& appId, const std::string&) {
  _facebook.setAppId(appId);
}

void DesktopSocialService::setFacebookListener(FacebookListener listener) {
  _listener = std::move(listener);
}

bool DesktopSocialService::facebookAuthenticated() const {
  return _facebook.authenticated();
}

void DesktopSocialService::authenticateFacebook(const std::string& permissions) {
  _facebook.authenticate(permissions);
}

void DesktopSocialService::logoutFacebook() {
  _facebook.logout();
}

void DesktopSocialService::requestFacebook(const std::string& graphPath,
                                           const Parameters& parameters) {
  _facebook.request(graphPath, parameters);
}

void DesktopSocialService::postFacebookPhoto(const std::string& message,
                                             const PixelBufferPtr& picture) {
  _facebook.postPhoto(message, picture);
}

// True means the request was taken on; a failure comes later, as a null picture handed to `done`.
bool DesktopSocialService::fetchPicture(const std::string& address, PictureCallback done) {
  _facebook.fetchPicture(address, std::move(done));
  return true;
}

// --- Twitter -------------------------------------------------------------------------------

bool DesktopSocialService::twitterAvailable() const {
  return !_config.tweetAddress.empty() && _browser.available();
}

std::string DesktopSocialService::tweetAddress(const std::string& message) const {
  // Reserved characters are escaped as well, so the message cannot start a new parameter: "a & b"
  // becomes "a%20%26%20b".
  gchar* text = g_uri_escape_string(message.c_str(), nullptr, FALSE);
  std::string address = _config.tweetAddress + "?text=" + text;
  g_free(text);
  return address;
}

void DesktopSocialService::openTweet(const std::string& message) {
  if (!_browser.open(tweetAddress(message)))
    log::line("The Twitter compose page could not be opened.");
}

void DesktopSocialService::composeTweet(const std::string& message, const PixelBufferPtr& picture) {
  if (!picture) {
    openTweet(message);
    return;
  }
  // The page cannot take a file from the app: the picture waits in the Pictures folder for
  // the user to attach it, and the page opens once it is there.
  std::weak_ptr<bool> alive = _alive;
  _tweetPictures.start(picture, [this, alive, message](std::vector<uint8_t> jpeg) {
    if (alive.expired()) return;
    // An empty result stands for a failed encoding; the user still gets the page with the text.
    if (jpeg.empty()) {
      log::line("The picture for the tweet could not be encoded.");
      openTweet(message);
      return;
    }
    const std::filesystem::path file =
        freshPicturePath(_config.picturesDir / "Kelmora", _tweetWrites);
    // Entered before the write starts, so that another tweet finishing its encoding meanwhile
    // picks a different name.
    _tweetWrites.insert(file);
    writeFileInBackground(file, std::move(jpeg), [this, alive, message, file](bool written) {
      if (alive.expired()) return;
      // The entry goes whether or not the write worked, else busy() would stay true.
      _tweetWrites.erase(file);
      if (written)
        log::line("The picture for the tweet is saved as " + file.string());
      else
        log::line("The picture for the tweet could not be saved.");
      openTweet(message);
    });
  });
}

// --- e-mail --------------------------------------------------------------------------------

bool DesktopSocialService::emailAvailable() const {
  return _mail.available();
}

void DesktopSocialService::composeEmail(const EmailMessage& message) {
  _mail.compose(message);
}

void DesktopSocialService::composeEmail(const EmailMessage& message, ShareDone done) {
  _mail.compose(message, std::move(done));
}

}  // namespace platform
