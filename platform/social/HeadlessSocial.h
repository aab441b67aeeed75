#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/social/SocialService.h"

namespace platform {

class FrameClock;

// The social services of a headless run: nothing leaves the machine. Every request the app
// makes is kept, in order, for tests to read (requests()), and written as one log line that
// starts with "social: " (no token is ever made, so none can show). Scripts and tests answer
// the Facebook login, as the user in the browser would: logIn(), cancelLogin() or
// failLogin(), given while the login is open or ahead of it (first given, first used).
//
// Facebook is supported, and the Twitter compose sheet and the e-mail composer are
// available, unless a test says otherwise. A login is answered whether or not an
// application id was given, so that a scripted Facebook login runs on any build; appId()
// tells what the app gave. The own profile ("me") is answered with the profile of the last
// login; a photo post and the other Graph requests are answered with a small JSON body.
// Every answer arrives on a later tick of `clock`, as on a device.
class HeadlessSocial : public SocialService {
 public:
  // One request of the app, as it reached the service.
  struct Request {
    enum class Kind { InitFacebook, Login, Logout, Graph, PhotoPost, Tweet, Email, Picture };
    Kind kind = Kind::InitFacebook;
    std::string appId;        // InitFacebook
    std::string permissions;  // Login
    std::string graphPath;    // Graph
    std::string address;      // Picture
    Parameters parameters;    // Graph
    // PhotoPost and Tweet: the message; Email: the body.
    std::string message;
    std::string subject;    // Email
    std::string recipient;  // Email
    bool html = false;      // Email
    // The picture's size; 0 x 0 when none came with the request.
    int pictureWidth = 0;
    int pictureHeight = 0;
  };

  // The clock must outlive the answers it delivers.
  explicit HeadlessSocial(FrameClock& clock);
  ~HeadlessSocial() override;

  // --- SocialService ---
  bool facebookSupported() const override { return _facebookSupported; }
  void initFacebook(const std::string& appId, const std::string& urlSchemeSuffix) override;
  void setFacebookListener(FacebookListener listener) override;
  bool facebookAuthenticated() const override { return _authenticated.has_value(); }
  void authenticateFacebook(const std::string& permissions) override;
  void logoutFacebook() override;
  void requestFacebook(const std::string& graphPath, const Parameters& parameters) override;
  void postFacebookPhoto(const std::string& message, const PixelBufferPtr& picture) override;
  // Answered with the picture a test gave (setPictureAnswer); without one, with none.
  bool fetchPicture(const std::string& address, PictureCallback done) override;
  bool twitterAvailable() const override { return _twitterAvailable; }
  void composeTweet(const std::string& message, const PixelBufferPtr& picture) override;
  bool emailAvailable() const override { return _emailAvailable; }
  void composeEmail(const EmailMessage& message) override;
  // Recorded as the one above; `done` hears on the next tick that the composer started, or
  // the failure a test set (failNextEmail).
  void composeEmail(const EmailMessage& message, ShareDone done) override;

  // --- what the device offers (before the app asks) ---
  void setFacebookSupported(bool supported) { _facebookSupported = supported; }
  void setTwitterAvailable(bool available) { _twitterAvailable = available; }
  void setEmailAvailable(bool available) { _emailAvailable = available; }
  // A login kept from an earlier run: authenticated from the start, as `profile`.
  void keepLogin(const SocialProfile& profile) { _authenticated = profile; }
  // What picture fetches are answered with (none: they fail, as with no network).
  void setPictureAnswer(PixelBufferPtr picture) { _pictureAnswer = std::move(picture); }
  // The next Graph request fails with `message` instead of being answered.
  void failNextRequest(const std::string& message) { _failNext = message; }
  // The next e-mail's composer does not start (a full cache folder, say): its ShareDone
  // hears `why`.
  void failNextEmail(const std::string& why) { _failNextEmail = why; }

  // --- the user's answers to a login ---
  void logIn(const SocialProfile& profile);
  void cancelLogin();
  void failLogin(const std::string& message);

  // --- what the app did ---
  const std::vector<Request>& requests() const { return _requests; }
  // The requests of one kind, oldest first.
  std::vector<Request> requests(Request::Kind kind) const;
  void clearRequests() { _requests.clear(); }
  // The application id the app initialised Facebook with; "" when it did not.
  const std::string& appId() const { return _appId; }
  bool hasFacebookListener() const { return static_cast<bool>(_listener); }
  // A login asked for and not answered yet.
  bool loginOpen() const { return _loginOpen; }
  // Login answers given ahead, waiting for a login.
  size_t queuedAnswers() const { return _answers.size(); }

  // The log line of a request, as record() writes it.
  static std::string describe(const Request& request);

 private:
  struct Answer {
    enum class Kind { LogIn, Cancel, Fail };
    Kind kind = Kind::LogIn;
    SocialProfile profile;
    std::string message;
  };

  void record(Request request);
  void answerLogin(Answer answer);
  void give(const Answer& answer);
  // Delivers `event` on the next tick to the listener set then.
  void deliver(FacebookEvent event);

  FrameClock& _clock;
  FacebookListener _listener;
  std::vector<Request> _requests;
  std::deque<Answer> _answers;
  std::optional<SocialProfile> _authenticated;
  std::optional<std::string> _failNext;
  std::optional<std::string> _failNextEmail;
  PixelBufferPtr _pictureAnswer;
  std::string _appId;
  bool _facebookSupported = true;
  bool _twitterAvailable = true;
  bool _emailAvailable = true;
  bool _loginOpen = false;
  int _posts = 0;
  // Answers on the clock hold it weakly: a service that is gone delivers nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
