/*
 * Logs in to Facebook through the system browser and uses the token gained for Graph requests and
 * photo uploads; plain picture downloads need no token. A login runs from authenticate(), which
 * opens a loopback listener, through started(), which redirects the browser once, to redirected(),
 * which checks the answer, and exchangeCode(), which fetches the token. HTTP exchanges pass
 * through send() and sent(), and outcomes reach the listener as events in a later clock tick. Work
 * that can outlast the client holds a weak life flag and tests it before using the client.
 */
#include "platform/social/FacebookClient.h"

#include <gio/gio.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <sodium.h>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/Log.h"
#include "platform/io/ImageDecode.h"

namespace platform {

namespace {

// Used both for the handler and for the redirect address sent to Facebook, so the two cannot drift
// apart.
constexpr const char* kCallbackPath = "/callback";
// The one-use address the browser is started with; it redirects to the authorization
// address, which so never appears on a command line.
constexpr const char* kStartPath = "/start";
// reply() hands the pages out without a copy, so they must stay in static storage.
constexpr const char* kBackToAppPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Kelmora</title></head>"
    "<body><p>You can close this page and go back to Kelmora.</p></body></html>";
constexpr const char* kRefusedPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Kelmora</title></head>"
    "<body><p>This page is not part of a Kelmora login.</p></body></html>";

// RFC 4648's URL-safe alphabet without padding, as PKCE and `state` want it.
std::string base64Url(std::span<const unsigned char> bytes) {
  // The length includes the closing NUL: 16 bytes need 22 characters and so 23 places.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // Drops the NUL that libsodium wrote, which would otherwise become part of the token.
  out.resize(out.find('\0'));
  return out;
}

// 16 random bytes give 22 characters; 32 give 43, the least length PKCE allows for a verifier.
std::string randomToken(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  return base64Url(raw);
}

// The hash is taken over the verifier's text, not its raw random bytes, because the text is what
// the server receives and hashes for comparison.
std::string pkceChallenge(const std::string& verifier) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return base64Url(digest);
}

bool sameSecret(const std::string& a, const std::string& b) {
  // The lengths must match before sodium_memcmp, which reads the same count from both and takes
  // the same time wherever they differ. Empty strings do not match, so a cleared secret is not met
  // by a missing parameter.
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string escape(const std::string& s) {
  // The null argument leaves no reserved character unescaped: "a b&c" becomes "a%20b%26c".
  gchar* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
  std::string out(e);
  g_free(e);
  return out;
}

// Names and values are escaped separately, so the '=' and '&' added here stay the only separators:
// a=1 and b="x y" give "a=1&b=x%20y".
std::string query(const SocialService::Parameters& parameters) {
  std::string q;
  for (const auto& [name, value] : parameters) {
    if (!q.empty()) q += '&';
    q += escape(name) + '=' + escape(value);
  }
  return q;
}

// What a peer sends may end up in the log: printable, one line, not too long.
std::string printable(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (out.size() >= 200) break;
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  return out;
}

// A Graph path: segments of letters, digits, '_', '-' and '.', no "..", nothing that would
// leave the path (no '?', '#', '%', no leading '/').
bool plainGraphPath(const std::string& path) {
  // "me/photos" passes; "/me", "me/", "a//b" and "../me" do not. request() relies on this before
  // it appends the path to the Graph address.
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  if (path.find("..") != std::string::npos || path.find("//") != std::string::npos) return false;
  for (const char c : path) {
    if (!g_ascii_isalnum(c) && c != '_' && c != '-' && c != '.' && c != '/') return false;
  }
  return true;
}

// The parsed root object of a JSON answer; null when the text is not a JSON object.
struct JsonDoc {
  JsonParser* parser = json_parser_new();
  // Borrowed from the parser: it and everything read from it by pointer is valid only while this
  // JsonDoc lives.
  JsonObject* root = nullptr;
  explicit JsonDoc(const std::string& text) {
    // Text that does not parse leaves root null, which the member helpers below accept.
    if (!json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), nullptr))
      return;
    JsonNode* node = json_parser_get_root(parser);
    if (node && JSON_NODE_HOLDS_OBJECT(node)) root = json_node_get_object(node);
  }
  ~JsonDoc() { g_object_unref(parser); }
  // A copy would release the same parser twice.
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;
};

// Gives strings as they are and integers as text, so an id sent as 42 reads "42". A missing
// member, a JSON null, a boolean or a nested object gives "".
std::string stringMember(JsonObject* o, const char* name) {
  if (!o || !json_object_has_member(o, name)) return "";
  JsonNode* n = json_object_get_member(o, name);
  if (!JSON_NODE_HOLDS_VALUE(n)) return "";
  if (json_node_get_value_type(n) == G_TYPE_STRING) return json_node_get_string(n);
  if (json_node_get_value_type(n) == G_TYPE_INT64) return std::to_string(json_node_get_int(n));
  return "";
}

// Takes and returns null, so that lookups can be chained: a missing "location" simply ends as an
// empty name in stringMember().
JsonObject* objectMember(JsonObject* o, const char* name) {
  if (!o || !json_object_has_member(o, name)) return nullptr;
  JsonNode* n = json_object_get_member(o, name);
  return JSON_NODE_HOLDS_OBJECT(n) ? json_node_get_object(n) : nullptr;
}

std::optional<SocialProfile> profileOf(JsonObject* o) {
  const std::string id = stringMember(o, "id");
  // A profile without an id is dropped; the other fields may stay empty.
  if (id.empty()) return std::nullopt;
  SocialProfile p;
  p.id = id;
  p.name = stringMember(o, "name");
  p.gender = stringMember(o, "gender");
  p.locationName = stringMember(objectMember(o, "location"), "name");
  p.email = stringMember(o, "email");
  return p;
}

// The profiles an answer carries: the object itself when it names a person (it has a name),
// or the people of its "data" list.
std::vector<SocialProfile> profilesOf(JsonObject* root) {
  std::vector<SocialProfile> out;
  if (!root) return out;
  // A "name" at the top decides first, so an object that has both "name" and "data" counts as one
  // person.
  if (json_object_has_member(root, "name")) {
    if (auto p = profileOf(root)) out.push_back(*p);
    return out;
  }
  if (!json_object_has_member(root, "data")) return out;
  JsonNode* data = json_object_get_member(root, "data");
  if (!JSON_NODE_HOLDS_ARRAY(data)) return out;
  JsonArray* list = json_node_get_array(data);
  for (guint i = 0; i < json_array_get_length(list); ++i) {
    JsonNode* n = json_array_get_element(list, i);
    // Entries that are not objects, or lack a name or an id, are skipped without spoiling the rest
    // of the list.
    if (!JSON_NODE_HOLDS_OBJECT(n)) continue;
    JsonObject* o = json_node_get_object(n);
    if (json_object_has_member(o, "name"))
      if (auto p = profileOf(o)) out.push_back(*p);
  }
  return out;
}

// What a refused Graph call says about itself, else its status.
std::string graphError(int status, const std::string& body) {
  // The body may be HTML or empty. The root is then null, the message comes out empty and the text
  // falls back to, for example, "HTTP status 502".
  JsonDoc doc(body);
  const std::string message = stringMember(objectMember(doc.root, "error"), "message");
  if (!message.empty()) return printable(message);
  return "HTTP status " + std::to_string(status);
}

// The end of one HTTP exchange.
struct Answer {
  int status = 0;
  std::string body;
  // Set when no answer came at all (network, cancelled).
  std::string transportError;
  // The status stays 0 when no answer came; any 2xx status is a success.
  bool ok() const { return transportError.empty() && status >= 200 && status < 300; }
};

}  // namespace

struct FacebookClient::Impl {
  // The C libraries call back into static functions that get this object as a plain pointer, so it
  // must stay at one address; FacebookClient holds it on the heap.
  FrameClock& clock;
  Config config;
  BrowserOpener browser;
  Emit emit;
  std::string appId;
  std::string token;

  SoupSession* session = soup_session_new();
  // Shared by the HTTP exchanges, so that the destructor can stop them together.
  GCancellable* cancellable = g_cancellable_new();
  // Callbacks keep weak references to it. A strong one would keep the flag from expiring and
  // defeat the test.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Raised by send() and decodeOffThread(), lowered when their work reports back; busy() reads it.
  int inFlight = 0;
  SlicedJpegJobs jpegs;

  // The login waiting for the browser.
  SoupServer* listener = nullptr;
  int port = 0;
  std::string state;
  // Kept from the challenge to the token exchange, which must show the same text.
  std::string verifier;
  std::string redirectUri;
  // The start address's random path ("/start/" + token) and the authorization address it
  // sends the browser on to, once.
  std::string startPath;
  std::string authorizationAddress;
  bool startUsed = false;
  // 0 means that no timeout is pending.
  CallId loginTimer = 0;
  bool loginOpen = false;  // no answer taken yet on the listener

  Impl(FrameClock& c, Config cfg, BrowserOpener b, Emit e)
      : clock(c), config(std::move(cfg)), browser(std::move(b)), emit(std::move(e)), jpegs(c) {
    // A repeated set-up answers 1, so only a negative result is a failure. It has to come before
    // the first random token is drawn.
    if (sodium_init() < 0) log::line("Facebook: the random source could not be set up");
    // The timeout is in seconds. The argument list is untyped, so the unsigned suffix and the
    // closing null are needed.
    g_object_set(session, "user-agent", "Kelmora", "timeout", 60u, nullptr);
  }

  ~Impl() {
    *alive = false;
    // The cancelled exchanges still end in sent(), which frees their records and, with the flag
    // expired, leaves this object alone.
    g_cancellable_cancel(cancellable);
    closeListener();
    forgetToken();
    g_object_unref(cancellable);
    g_object_unref(session);
  }

  void forgetToken() {
    // clear() only resets the length, so the characters are overwritten first.
    if (!token.empty()) sodium_memzero(token.data(), token.size());
    token.clear();
  }

  // Hands `e` to the listener in a later tick.
  void post(FacebookEvent e) {
    std::weak_ptr<bool> guard = alive;
    // The delay of 0 keeps the listener from being called inside the method or GLib callback that
    // caused the event, so it may call back into the client.
    clock.delayedCall(0, [this, guard, e = std::move(e)] {
      if (!guard.expired() && emit) emit(e);
    });
  }

  void postLoginFailed(const std::string& why) {
    FacebookEvent e;
    e.type = FacebookEvent::Type::LoginFailed;
    e.errorMessage = why;
    post(std::move(e));
  }

  void postRequestFailed(const std::string& path, const std::string& why) {
    FacebookEvent e;
    e.type = FacebookEvent::Type::RequestFailed;
    e.graphPath = path;
    e.errorMessage = why;
    post(std::move(e));
  }

  // --- HTTP -----------------------------------------------------------------------------

  struct Exchange {
    // May be followed only after `alive` has been tested, since the exchange can outlast the
    // client.
    Impl* impl;
    std::weak_ptr<bool> alive;
    // The exchange owns this reference; sent() releases it.
    SoupMessage* message;
    std::function<void(Answer)> done;
  };

  // Sends `message` (taken over) and hands its answer to `done` on the GLib loop; `done`
  // does not run once the client is gone.
  void send(SoupMessage* message, std::function<void(Answer)> done) {
    // Counted before the call starts and taken down once in sent(), whatever the outcome.
    ++inFlight;
    auto* x = new Exchange{this, alive, message, std::move(done)};
    soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, cancellable, &Impl::sent,
                                     x);
  }

  // Runs for success, failure and cancellation alike, and frees the exchange in each case, even
  // when the client is gone.
  static void sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* x = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    Answer a;
    if (error) {
      a.transportError = printable(error->message);
      g_error_free(error);
    } else {
      // The status is read only when the exchange went through; otherwise it stays 0 and
      // transportError tells why.
      a.status = static_cast<int>(soup_message_get_status(x->message));
      gsize size = 0;
      const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
      // An empty body may come as a null pointer, which must not reach assign().
      if (bytes) a.body.assign(bytes, size);
    }
    if (body) g_bytes_unref(body);
    g_object_unref(x->message);
    if (!x->alive.expired()) {
      // Lowered before `done`, which may start the next step and raise the count again.
      --x->impl->inFlight;
      if (x->done) x->done(std::move(a));
    }
    delete x;
  }

  SoupMessage* graphMessage(const char* method, const std::string& address) {
    // Null when the address cannot be parsed, which the caller has to test. The token travels in a
    // header, which keeps it out of the address.
    SoupMessage* m = soup_message_new(method, address.c_str());
    if (m && !token.empty())
      soup_message_headers_replace(soup_message_get_request_headers(m), "Authorization",
                                   ("Bearer " + token).c_str());
    return m;
  }

  // --- login ----------------------------------------------------------------------------

  void closeListener() {
    // Can be called with no login under way. The timer goes first, so that a timeout from this
    // login cannot strike a later one.
    if (loginTimer) clock.cancel(loginTimer);
    loginTimer = 0;
    loginOpen = false;
    port = 0;
    if (!listener) return;
    // No new connection is accepted from here on; the object is released afterwards and the null
    // pointer lets busy() drop the login.
    soup_server_disconnect(listener);
    g_object_unref(listener);
    listener = nullptr;
    // Once the listener is gone its secrets have no use, and empty ones cannot match in
    // sameSecret().
    if (!state.empty()) sodium_memzero(state.data(), state.size());
    state.clear();
    forget(startPath);
    forget(authorizationAddress);
    startUsed = false;
  }

  static void forget(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
  }

  // Ends the login waiting for the browser with LoginFailed(`why`); the listener closes once
  // the answer in hand is out.
  void abortLogin(const std::string& why) {
    // From here the handlers refuse what still comes in, and answered() may close the listener.
    // Closing it here would cut off the reply being sent.
    loginOpen = false;
    if (loginTimer) clock.cancel(loginTimer);
    loginTimer = 0;
    log::line("The login was stopped: " + why);
    postLoginFailed("the login was stopped: " + why);
  }

  void authenticate(const std::string& permissions) {
    // A new login replaces one still waiting, for which no event is posted.
    closeListener();
    if (appId.empty()) {
      postLoginFailed("no Facebook application id is set");
      return;
    }
    if (!browser.available()) {
      postLoginFailed("no browser can open the login page on this device");
      return;
    }
    listener = soup_server_new("server-header", "Kelmora", nullptr);
    soup_server_add_handler(listener, kCallbackPath, &Impl::redirected, this, nullptr);
    // libsoup also gives a handler the paths below its own, so "/start/" with the random part
    // arrives here; started() compares the whole path.
    soup_server_add_handler(listener, kStartPath, &Impl::started, this, nullptr);
    // Emitted when a response is finished, the moment at which answered() can judge whether the
    // listener is still needed.
    g_signal_connect(listener, "request-finished", G_CALLBACK(&Impl::answered), this);
    // Bound to the loopback address, so other machines cannot reach the listener. Port 0 lets the
    // system choose a free one.
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* where = g_inet_socket_address_new(loopback, 0);
    GError* error = nullptr;
    const bool listening =
        soup_server_listen(listener, where, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(where);
    g_object_unref(loopback);
    if (listening) {
      // The chosen port is learnt only from the listener's own address. The list and its entries
      // belong to the caller and are freed here.
      GSList* uris = soup_server_get_uris(listener);
      if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    if (!listening || port <= 0) {
      // The text is copied before the error is cleared. It is null when listening worked but no
      // port was found.
      const std::string why = error ? printable(error->message) : "no port";
      g_clear_error(&error);
      closeListener();
      postLoginFailed("the login listener could not be opened: " + why);
      return;
    }
    // Drawn anew for each login: an answer that carries the state of an earlier one is refused.
    state = randomToken(16);
    if (!verifier.empty()) sodium_memzero(verifier.data(), verifier.size());
    verifier = randomToken(32);
    // Kept because the token exchange must repeat exactly the address used in the authorization.
    redirectUri = "http://127.0.0.1:" + std::to_string(port) + kCallbackPath;
    // Only the challenge, the verifier's hash, goes out here; the verifier itself follows with the
    // code, so an intercepted code is not enough to get a token.
    authorizationAddress = config.loginBase + "/dialog/oauth?" +
                           query({{"client_id", appId},
                                  {"redirect_uri", redirectUri},
                                  {"state", state},
                                  {"response_type", "code"},
                                  {"scope", permissions},
                                  {"code_challenge", pkceChallenge(verifier)},
                                  {"code_challenge_method", "S256"}});
    // The browser is given only the loopback start address: whoever reads the browser's
    // command line learns a path that works once, and using it first ends the login.
    startPath = std::string(kStartPath) + "/" + randomToken(16);
    startUsed = false;
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + startPath;
    // Set before the browser is launched, since the handlers refuse requests while it is false.
    loginOpen = true;
    std::weak_ptr<bool> guard = alive;
    loginTimer = clock.delayedCall(config.loginTimeoutMs, [this, guard] {
      if (guard.expired()) return;
      // Cleared first, as the call is already running and closeListener() should not cancel it.
      loginTimer = 0;
      // An answer was taken or the login was stopped, and its outcome is reported elsewhere.
      if (!loginOpen) return;
      closeListener();
      postLoginFailed("the browser did not come back from the login within " +
                      std::to_string(static_cast<long>(config.loginTimeoutMs / 1000)) + " seconds");
    });
    // Without this the user would wait for the whole timeout although no browser was started.
    if (!browser.open(address)) {
      closeListener();
      postLoginFailed("the login page could not be opened in a browser");
    }
  }

  // `page` is not copied, so only text that lives as long as the program may be passed.
  static void reply(SoupServerMessage* msg, unsigned status, const char* page) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_STATIC, page,
                                     std::char_traits<char>::length(page));
  }

  // A request without a query has no table at all; that and a missing name both read as "".
  static std::string field(GHashTable* q, const char* name) {
    if (!q) return "";
    const auto* v = static_cast<const char*>(g_hash_table_lookup(q, name));
    return v ? v : "";
  }

  // The start address: the first GET of it is sent on to the authorization address; a
  // second one means someone else has it too (or took it first), and ends the login.
  static void started(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                      gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Needs an open login, a GET and the exact random path. A miss is refused but leaves the login
    // waiting, so a stray request does not end it.
    if (!self->loginOpen || g_strcmp0(soup_server_message_get_method(msg), "GET") != 0 ||
        !sameSecret(path ? path : "", self->startPath)) {
      reply(msg, SOUP_STATUS_BAD_REQUEST, kRefusedPage);
      log::line("The login listener refused a request that does not belong to the login.");
      return;
    }
    if (self->startUsed) {
      reply(msg, SOUP_STATUS_BAD_REQUEST, kRefusedPage);
      self->abortLogin(
          "the login page was asked for a second time, so another program may have seen it");
      return;
    }
    self->startUsed = true;
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // The redirect holds the login's state: it must not stay in the browser's cache, and the
    // one-use address must not be passed on as a referrer.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
    soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, self->authorizationAddress.c_str());
  }

  static void redirected(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* q,
                         gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Tested before the state, because even a matching answer is suspect when the browser was not
    // yet sent on. A request with neither a code nor an error falls to the plain refusal below.
    if (self->loginOpen && !self->startUsed &&
        (!field(q, "code").empty() || !field(q, "error").empty())) {
      // The browser has not even been sent to the login page: this answer is not its own.
      reply(msg, SOUP_STATUS_BAD_REQUEST, kRefusedPage);
      self->abortLogin("an answer came back before the browser had opened the login page");
      return;
    }
    // The state ties the answer to this login. One that does not match is refused while the real
    // answer can still come.
    if (!self->loginOpen || g_strcmp0(soup_server_message_get_method(msg), "GET") != 0 ||
        !sameSecret(field(q, "state"), self->state)) {
      reply(msg, SOUP_STATUS_BAD_REQUEST, kRefusedPage);
      log::line("The login listener refused a request that does not belong to the login.");
      return;
    }
    // One answer per login: what follows is the browser's, not the user's.
    self->loginOpen = false;
    // Otherwise the timeout could post a second outcome for the same login.
    if (self->loginTimer) self->clock.cancel(self->loginTimer);
    self->loginTimer = 0;
    // The page is the same for success, refusal and cancellation; the app tells the user the
    // outcome.
    reply(msg, SOUP_STATUS_OK, kBackToAppPage);
    const std::string error = field(q, "error");
    const std::string code = field(q, "code");
    // OAuth's code for a user who declined, reported as a cancellation and not as a failure.
    if (error == "access_denied") {
      FacebookEvent e;
      e.type = FacebookEvent::Type::LoginCancelled;
      self->post(std::move(e));
    } else if (!error.empty() || code.empty()) {
      // The description is preferred, then the error code, then "no code": an answer with only
      // error=server_error gives "Facebook refused the login: server_error".
      const std::string why = field(q, "error_description");
      self->postLoginFailed("Facebook refused the login: " +
                            printable(why.empty() ? (error.empty() ? "no code" : error) : why));
    } else {
      self->exchangeCode(code);
    }
  }

  // The redirect's page is out: the listener has done its work.
  static void answered(SoupServer*, SoupServerMessage*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The start address's redirect ends here too, but the login is still open then and the
    // listener must stay for the answer.
    if (self->loginOpen || !self->listener) return;
    std::weak_ptr<bool> guard = self->alive;
    // Not inside the server's own signal: closed from the loop right after.
    g_idle_add_once(
        [](gpointer p) {
          auto* box = static_cast<std::pair<Impl*, std::weak_ptr<bool>>*>(p);
          // Tested again because authenticate() may have begun a new login before the idle call
          // ran, and its listener must not be closed.
          if (!box->second.expired() && !box->first->loginOpen) box->first->closeListener();
          delete box;
        },
        new std::pair<Impl*, std::weak_ptr<bool>>(self, guard));
  }

  // Trades the one-use code for the access token. The verifier proves that the request comes from
  // the one that started the login, and no application secret is sent.
  void exchangeCode(const std::string& code) {
    const std::string address = config.graphBase + "/oauth/access_token?" +
                                query({{"client_id", appId},
                                       {"redirect_uri", redirectUri},
                                       {"code_verifier", verifier},
                                       {"code", code}});
    SoupMessage* m = soup_message_new("GET", address.c_str());
    // The address already carries a copy, and a verifier serves a single exchange.
    sodium_memzero(verifier.data(), verifier.size());
    verifier.clear();
    if (!m) {
      postLoginFailed("the Graph address is not usable");
      return;
    }
    // Capturing `this` is enough here, since sent() does not call `done` once the client is gone.
    send(m, [this](Answer a) {
      if (!a.transportError.empty()) {
        postLoginFailed("the token exchange did not go through: " + a.transportError);
        return;
      }
      if (!a.ok()) {
        postLoginFailed("the token exchange was refused: " + graphError(a.status, a.body));
        return;
      }
      JsonDoc doc(a.body);
      std::string t = stringMember(doc.root, "access_token");
      // Also the way out for an answer that is not JSON, as its root is null.
      if (t.empty()) {
        postLoginFailed("the token exchange gave no access token");
        return;
      }
      // The earlier token is dropped only now, so a failed new login leaves the existing session
      // as it was.
      forgetToken();
      token = std::move(t);
      FacebookEvent e;
      e.type = FacebookEvent::Type::LoggedIn;
      post(std::move(e));
    });
  }

  // --- Graph ----------------------------------------------------------------------------

  void answerRequest(const std::string& path, const Answer& a) {
    // Shared by request() and postPhoto(); whichever way it leaves, it posts exactly one event
    // under the given path.
    if (!a.transportError.empty()) {
      postRequestFailed(path, a.transportError);
      return;
    }
    if (!a.ok()) {
      postRequestFailed(path, graphError(a.status, a.body));
      return;
    }
    JsonDoc doc(a.body);
    if (!doc.root) {
      postRequestFailed(path, "the answer is not a JSON object");
      return;
    }
    FacebookEvent e;
    e.type = FacebookEvent::Type::RequestResponse;
    e.graphPath = path;
    // May be empty for a valid answer that names no person; the full text goes along in rawJson.
    e.profiles = profilesOf(doc.root);
    e.rawJson = a.body;
    post(std::move(e));
  }

  void request(const std::string& path, const SocialService::Parameters& parameters) {
    // Failures found before sending are posted like those of the network, so callers have one
    // place to handle them.
    if (token.empty()) {
      postRequestFailed(path, "not logged in");
      return;
    }
    // The path is appended unescaped, so a '?' or ".." in it could turn the call into a different
    // one.
    if (!plainGraphPath(path)) {
      postRequestFailed(path, "not a Graph path");
      return;
    }
    std::string address = config.graphBase + "/" + path;
    if (!parameters.empty()) address += "?" + query(parameters);
    SoupMessage* m = graphMessage("GET", address);
    if (!m) {
      postRequestFailed(path, "the Graph address is not usable");
      return;
    }
    send(m, [this, path](Answer a) { answerRequest(path, a); });
  }

  void postPhoto(const std::string& message, const PixelBufferPtr& picture) {
    // The same text is the upload's address and the path by which the listener recognises its
    // event.
    const std::string path = "me/photos";
    if (token.empty()) {
      postRequestFailed(path, "not logged in");
      return;
    }
    std::weak_ptr<bool> guard = alive;
    jpegs.start(picture, [this, guard, path, message](std::vector<uint8_t> jpeg) {
      if (guard.expired()) return;
      if (jpeg.empty()) {
        postRequestFailed(path, "the picture could not be encoded");
        return;
      }
      // The encoding takes time and the user may have logged out meanwhile.
      if (token.empty()) {
        postRequestFailed(path, "not logged in");
        return;
      }
      SoupMultipart* form = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
      soup_multipart_append_form_string(form, "message", message.c_str());
      // Copies the JPEG, which ends with this callback while the upload goes on.
      GBytes* file = g_bytes_new(jpeg.data(), jpeg.size());
      soup_multipart_append_form_file(form, "source", "outfit.jpg", "image/jpeg", file);
      g_bytes_unref(file);
      const std::string address = config.graphBase + "/" + path;
      SoupMessage* m = soup_message_new_from_multipart(address.c_str(), form);
      soup_multipart_free(form);
      if (!m) {
        postRequestFailed(path, "the Graph address is not usable");
        return;
      }
      // The message was built from the form and not by graphMessage(), so the token has to be
      // added here.
      soup_message_headers_replace(soup_message_get_request_headers(m), "Authorization",
                                   ("Bearer " + token).c_str());
      send(m, [this, path](Answer a) { answerRequest(path, a); });
    });
  }

  // --- pictures -------------------------------------------------------------------------

  struct Decode {
    // The worker reads these bytes and fills in either `pixels` or `error`; the loop reads them
    // after the task has returned.
    std::string bytes;
    PixelBufferPtr pixels;
    std::string error;
  };

  void fetchPicture(const std::string& address, std::function<void(PixelBufferPtr)> done) {
    std::weak_ptr<bool> guard = alive;
    // Success and failure both go through here, so `done` runs in a later tick and not inside
    // fetchPicture() itself.
    auto finish = [this, guard, done](PixelBufferPtr pixels) {
      clock.delayedCall(0, [guard, done, pixels] {
        if (!guard.expired() && done) done(pixels);
      });
    };
    // Built without graphMessage() on purpose of the address: it may name any host, and the access
    // token must not go there.
    SoupMessage* m = nullptr;
    if (address.starts_with("https://") || address.starts_with("http://"))
      m = soup_message_new("GET", address.c_str());
    if (!m) {
      log::line("The picture address is not a web address.");
      finish(nullptr);
      return;
    }
    send(m, [this, finish](Answer a) {
      // Any status outside 200 to 299 counts as a failure, even when it comes with a body.
      if (!a.ok()) {
        log::line("The picture could not be fetched: " +
                  (a.transportError.empty() ? "HTTP status " + std::to_string(a.status)
                                            : a.transportError));
        finish(nullptr);
        return;
      }
      decodeOffThread(std::move(a.body), finish);
    });
  }

  // Decodes on a worker thread; `finish` runs back on the GLib loop.
  void decodeOffThread(std::string bytes, std::function<void(PixelBufferPtr)> finish) {
    struct Job {
      Decode decode;
      std::function<void(PixelBufferPtr)> finish;
      std::weak_ptr<bool> alive;
      Impl* impl;
    };
    // The download's own count was taken down before this ran, so the decoding needs one of its
    // own to keep busy() true.
    ++inFlight;
    auto* job = new Job{{std::move(bytes), nullptr, ""}, std::move(finish), alive, this};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* j = static_cast<Job*>(data);
          (void)result;
          // The client may have gone during the decoding. The result is then dropped, and the job
          // is still freed below.
          if (!j->alive.expired()) {
            --j->impl->inFlight;
            if (!j->decode.pixels)
              log::line("The picture could not be decoded: " + j->decode.error);
            j->finish(j->decode.pixels);
          }
          delete j;
        },
        job);
    // No destroy function is given: the completion callback deletes the job, and a second owner
    // would free it twice.
    g_task_set_task_data(task, job, nullptr);
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
      // The worker touches this part of the job alone; the client, its counter and the log belong
      // to the loop's side.
      auto* d = &static_cast<Job*>(data)->decode;
      const auto* p = reinterpret_cast<const uint8_t*>(d->bytes.data());
      DecodedImage image = decodeImage(std::span<const uint8_t>(p, d->bytes.size()));
      if (image.ok()) {
        d->pixels = image.pixels;
      } else {
        d->error = image.error;
      }
      // Must come last, because the completion callback may run at once on the other thread and
      // delete the job.
      g_task_return_boolean(t, TRUE);
    });
    // The running task holds its own reference, so ours can go now.
    g_object_unref(task);
  }
};

FacebookClient::FacebookClient(FrameClock& clock, Config config, BrowserOpener browser, Emit emit)
    : _impl(std::make_unique<Impl>(clock, std::move(config), std::move(browser), std::move(emit))) {
}

FacebookClient::~FacebookClient() = default;

void FacebookClient::setAppId(std::string appId) {
  _impl->appId = std::move(appId);
}

bool FacebookClient::hasAppId() const {
  return !_impl->appId.empty();
}

// Tells that a token is held, not that Facebook still accepts it; an expired one shows up as a
// failed request.
bool FacebookClient::authenticated() const {
  return !_impl->token.empty();
}

void FacebookClient::authenticate(const std::string& permissions) {
  _impl->authenticate(permissions);
}

// Ends a login still waiting for the browser as well, with no LoginFailed event. LoggedOut is
// posted even when no token was held.
void FacebookClient::logout() {
  _impl->closeListener();
  _impl->forgetToken();
  FacebookEvent e;
  e.type = FacebookEvent::Type::LoggedOut;
  _impl->post(std::move(e));
}

void FacebookClient::request(const std::string& graphPath,
                             const SocialService::Parameters& parameters) {
  _impl->request(graphPath, parameters);
}

void FacebookClient::postPhoto(const std::string& message, const PixelBufferPtr& picture) {
  _impl->postPhoto(message, picture);
}

void FacebookClient::fetchPicture(const std::string& address,
                                  std::function<void(PixelBufferPtr)> done) {
  _impl->fetchPicture(address, std::move(done));
}

// The listener is part of this because the browser's requests are served by the GLib loop, which
// must keep running while a login waits.
bool FacebookClient::busy() const {
  return _impl->listener != nullptr || _impl->inFlight > 0 || _impl->jpegs.running() > 0;
}

int FacebookClient::listenerPort() const {
  return _impl->port;
}

}  // namespace platform
