/*
 * Stands in for the social services by answering each request inside the process. Each request
 * method fills in a Request and hands it to record(), then schedules whatever answer it has on the
 * clock with no delay, so callers see the same asynchronous order as with a real service. Logins
 * pair up with scripted answers from either side: an answer given early waits in a queue, and a
 * login with no answer waiting stays open until one comes. The profile kept by a successful login
 * decides how later Graph requests and photo posts are answered.
 */
#include "platform/social/HeadlessSocial.h"

#include <cstdio>
#include <utility>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"

namespace platform {

namespace {

// `text` in double quotes, with quotes, backslashes and control characters escaped, so that
// a request stays on its one log line.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass for
    // a control character in the range test below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7F) {
      // Four characters and the terminator fit: byte 0x1B becomes \x1B.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The same for a JSON string value.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The result starts with a space because describe() appends it straight after another field, as in
// " picture=640x480".
std::string pictureSize(const HeadlessSocial::Request& r) {
  if (r.pictureWidth <= 0 || r.pictureHeight <= 0) return " picture=none";
  return " picture=" + std::to_string(r.pictureWidth) + "x" + std::to_string(r.pictureHeight);
}

// Only the size is kept, not the pixels. A null picture leaves the request's 0 x 0 as it was.
void takeSize(const PixelBufferPtr& picture, HeadlessSocial::Request& r) {
  if (!picture) return;
  r.pictureWidth = picture->width();
  r.pictureHeight = picture->height();
}

// Empty fields are written as empty strings, not left out.
std::string profileJson(const SocialProfile& p) {
  return "{\"id\":" + jsonString(p.id) + ",\"name\":" + jsonString(p.name) +
         ",\"gender\":" + jsonString(p.gender) +
         ",\"location\":{\"name\":" + jsonString(p.locationName) +
         "},\"email\":" + jsonString(p.email) + "}";
}

}  // namespace

HeadlessSocial::HeadlessSocial(FrameClock& clock) : _clock(clock) {}

HeadlessSocial::~HeadlessSocial() = default;

std::string HeadlessSocial::describe(const Request& r) {
  using K = Request::Kind;
  switch (r.kind) {
    case K::InitFacebook:
      return "social: facebook init app=" + quoted(r.appId);
    case K::Login:
      return "social: facebook login permissions=" + quoted(r.permissions);
    case K::Logout:
      return "social: facebook logout";
    case K::Graph: {
      std::string line = "social: facebook request " + quoted(r.graphPath);
      // Parameters keep the caller's order; one pair fields and id,name adds fields="id,name" to
      // the line.
      for (const auto& [key, value] : r.parameters) line += " " + key + "=" + quoted(value);
      return line;
    }
    case K::PhotoPost:
      return "social: facebook photo message=" + quoted(r.message) + pictureSize(r);
    case K::Tweet:
      return "social: twitter compose message=" + quoted(r.message) + pictureSize(r);
    case K::Picture:
      return "social: picture " + quoted(r.address);
    case K::Email:
      return "social: email to=" + quoted(r.recipient) + " subject=" + quoted(r.subject) +
             " body=" + quoted(r.message) + (r.html ? " html" : " plain") + pictureSize(r);
  }
  // Reached only when the kind holds a value outside the enumerators, since each of them returns
  // above.
  return "social: ?";
}

void HeadlessSocial::record(Request request) {
  // The line is written first, because the move below empties the request.
  log::line(describe(request));
  _requests.push_back(std::move(request));
}

std::vector<HeadlessSocial::Request> HeadlessSocial::requests(Request::Kind kind) const {
  std::vector<Request> out;
  for (const Request& r : _requests)
    if (r.kind == kind) out.push_back(r);
  return out;
}

void HeadlessSocial::deliver(FacebookEvent event) {
  // The weak pointer is tested before any member is touched, since `this` may be gone by then. The
  // listener is looked up at delivery, so an event with no listener set at that moment is dropped.
  _clock.delayedCall(0, [this, alive = std::weak_ptr<bool>(_alive), event = std::move(event)] {
    if (alive.expired() || !_listener) return;
    // A copy: the listener may replace itself while it runs.
    const FacebookListener listener = _listener;
    listener(event);
  });
}

void HeadlessSocial::initFacebook(const std::string& appId, const std::string&) {
  _appId = appId;
  Request r;
  r.kind = Request::Kind::InitFacebook;
  r.appId = appId;
  record(std::move(r));
}

void HeadlessSocial::setFacebookListener(FacebookListener listener) {
  _listener = std::move(listener);
}

void HeadlessSocial::authenticateFacebook(const std::string& permissions) {
  Request r;
  r.kind = Request::Kind::Login;
  r.permissions = permissions;
  record(std::move(r));
  // Set before the queue is looked at: with no answer waiting, this flag makes answerLogin()
  // answer at once later.
  _loginOpen = true;
  if (_answers.empty()) return;
  // Moved out before the pop, which destroys the queue's element; give() needs the answer to
  // outlive it.
  const Answer next = std::move(_answers.front());
  _answers.pop_front();
  give(next);
}

void HeadlessSocial::give(const Answer& answer) {
  _loginOpen = false;
  FacebookEvent e;
  switch (answer.kind) {
    case Answer::Kind::LogIn:
      // The login counts from here, before the LoggedIn event arrives. Cancel and Fail leave an
      // earlier login in place.
      _authenticated = answer.profile;
      e.type = FacebookEvent::Type::LoggedIn;
      break;
    case Answer::Kind::Cancel:
      e.type = FacebookEvent::Type::LoginCancelled;
      break;
    case Answer::Kind::Fail:
      e.type = FacebookEvent::Type::LoginFailed;
      e.errorMessage = answer.message;
      e.shouldNotify = false;
      break;
  }
  deliver(std::move(e));
}

void HeadlessSocial::answerLogin(Answer answer) {
  if (_loginOpen) {
    give(answer);
  } else {
    _answers.push_back(std::move(answer));
  }
}

void HeadlessSocial::logIn(const SocialProfile& profile) {
  Answer a;
  a.kind = Answer::Kind::LogIn;
  a.profile = profile;
  answerLogin(std::move(a));
}

void HeadlessSocial::cancelLogin() {
  Answer a;
  a.kind = Answer::Kind::Cancel;
  answerLogin(std::move(a));
}

void HeadlessSocial::failLogin(const std::string& message) {
  Answer a;
  a.kind = Answer::Kind::Fail;
  a.message = message;
  answerLogin(std::move(a));
}

void HeadlessSocial::logoutFacebook() {
  Request r;
  r.kind = Request::Kind::Logout;
  record(std::move(r));
  // Takes effect at once, so a request made before LoggedOut arrives already fails. Queued login
  // answers are kept.
  _authenticated.reset();
  FacebookEvent e;
  e.type = FacebookEvent::Type::LoggedOut;
  deliver(std::move(e));
}

void HeadlessSocial::requestFacebook(const std::string& graphPath, const Parameters& parameters) {
  Request r;
  r.kind = Request::Kind::Graph;
  r.graphPath = graphPath;
  r.parameters = parameters;
  record(std::move(r));
  FacebookEvent e;
  e.graphPath = graphPath;
  // A failure set by a test comes first, even when logged out, and is used up by this one request.
  if (_failNext || !_authenticated) {
    e.type = FacebookEvent::Type::RequestFailed;
    e.errorMessage = _failNext ? *_failNext : "not logged in";
    _failNext.reset();
  } else if (graphPath == "me") {
    e.type = FacebookEvent::Type::RequestResponse;
    e.profiles.push_back(*_authenticated);
    e.rawJson = profileJson(*_authenticated);
  } else {
    // Any path other than exactly "me", such as "me/friends", gets an empty list.
    e.type = FacebookEvent::Type::RequestResponse;
    e.rawJson = "{\"data\":[]}";
  }
  deliver(std::move(e));
}

void HeadlessSocial::postFacebookPhoto(const std::string& message, const PixelBufferPtr& picture) {
  Request r;
  r.kind = Request::Kind::PhotoPost;
  r.message = message;
  takeSize(picture, r);
  record(std::move(r));
  FacebookEvent e;
  e.graphPath = "me/photos";
  if (!_authenticated) {
    e.type = FacebookEvent::Type::RequestFailed;
    e.errorMessage = "not logged in";
  } else {
    e.type = FacebookEvent::Type::RequestResponse;
    // Only successful posts take a number, so the first gives {"id":"1"} and the next {"id":"2"}.
    e.rawJson = "{\"id\":\"" + std::to_string(++_posts) + "\"}";
  }
  deliver(std::move(e));
}

bool HeadlessSocial::fetchPicture(const std::string& address, PictureCallback done) {
  Request r;
  r.kind = Request::Kind::Picture;
  r.address = address;
  record(std::move(r));
  _clock.delayedCall(
      0, [alive = std::weak_ptr<bool>(_alive), picture = _pictureAnswer, done = std::move(done)] {
        if (alive.expired() || !done) return;
        if (!picture) log::line("social: no picture to answer with");
        done(picture);
      });
  // True even with no picture set, because the callback still runs and gets null.
  return true;
}

// Recorded only; no event follows.
void HeadlessSocial::composeTweet(const std::string& message, const PixelBufferPtr& picture) {
  Request r;
  r.kind = Request::Kind::Tweet;
  r.message = message;
  takeSize(picture, r);
  record(std::move(r));
}

void HeadlessSocial::composeEmail(const EmailMessage& message) {
  Request r;
  r.kind = Request::Kind::Email;
  r.subject = message.subject;
  r.recipient = message.recipient;
  r.message = message.body;
  r.html = message.html;
  takeSize(message.picture, r);
  record(std::move(r));
}

void HeadlessSocial::composeEmail(const EmailMessage& message, ShareDone done) {
  composeEmail(message);
  ShareOutcome outcome{true, ""};
  // The failure is used up even when `done` is empty, and only by this overload; the one without
  // `done` leaves it set.
  if (_failNextEmail) {
    outcome = ShareOutcome{false, *_failNextEmail};
    _failNextEmail.reset();
  }
  if (!done) return;
  _clock.delayedCall(0, [alive = std::weak_ptr<bool>(_alive), done = std::move(done), outcome] {
    if (!alive.expired()) done(outcome);
  });
}

}  // namespace platform
