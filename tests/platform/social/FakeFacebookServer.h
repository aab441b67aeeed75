#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sodium.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A stand-in for Facebook's login dialog and Graph API on 127.0.0.1 at a port the system
// picks, served on the thread's default GLib context. It checks what a real server checks
// (the app id, the redirect address, the code, the PKCE verifier against the challenge of the
// dialog, the bearer token) and records every request, so tests can look at what the client
// sent. The test plays the browser with follow(): it fetches the authorization address, whose
// answer redirects to the app's loopback listener.
class FakeFacebookServer {
 public:
  static constexpr const char* kAppId = "4242";
  static constexpr const char* kCode = "code-from-the-dialog";
  // A distinctive text that no other answer contains, so tests can search logs and events for it.
  static constexpr const char* kToken = "EAAB-secret-token-9d8c7b";
  // The location is an object with an id and a name of its own, so a client has to take the inner
  // name and not the outer one.
  static constexpr const char* kProfile =
      "{\"id\":\"10203040\",\"name\":\"Ann Example\",\"gender\":\"female\","
      "\"location\":{\"id\":\"77\",\"name\":\"Oslo, Norway\"},\"email\":\"ann@example.org\"}";

  // What the dialog does when the browser arrives.
  enum class Dialog { Approve, Deny };
  // What the token exchange does with a good code.
  enum class Exchange { Grant, Refuse };

  // The query is kept as text and parsed only when asked for. The authorization is the whole
  // header value, including "Bearer ", and is empty when the header was absent.
  struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::string authorization;
  };

  // The file name and content type stay empty when the part's headers do not give them.
  struct Part {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string bytes;
  };

  // The port stays 0 unless listening succeeds, and this is what tests check to see whether the
  // server is up.
  FakeFacebookServer() {
    // A repeated call returns 1, so only a negative result is a failure. The library is needed for
    // the hash and base64 work below.
    if (sodium_init() < 0) return;
    _server = soup_server_new(nullptr, nullptr);
    // The null path registers one handler for all paths, so unknown ones are recorded too.
    soup_server_add_handler(_server, nullptr, &FakeFacebookServer::handle, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free one, so test programs can run side by side. The chosen
    // number is read back from the server's address list.
    GSocketAddress* where = g_inet_socket_address_new(loopback, 0);
    if (soup_server_listen(_server, where, static_cast<SoupServerListenOptions>(0), nullptr)) {
      GSList* uris = soup_server_get_uris(_server);
      if (uris) _port = g_uri_get_port(static_cast<GUri*>(uris->data));
      // The list and its addresses both belong to the caller, so both are freed here.
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    g_object_unref(where);
    g_object_unref(loopback);
    _browser = soup_session_new();
  }

  ~FakeFacebookServer() {
    g_object_unref(_browser);
    if (_server) {
      // Closes the listening socket and open connections before the reference is dropped.
      soup_server_disconnect(_server);
      g_object_unref(_server);
    }
  }

  // The handler is registered with this object's address and the destructor releases both
  // pointers, so a copy would release them a second time.
  FakeFacebookServer(const FakeFacebookServer&) = delete;
  FakeFacebookServer& operator=(const FakeFacebookServer&) = delete;

  int port() const { return _port; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(_port); }
  std::string loginBase() const { return base() + "/login"; }
  std::string graphBase() const { return base() + "/graph"; }

  Dialog dialog = Dialog::Approve;
  Exchange exchange = Exchange::Grant;
  // When set, a request for this Graph path (e.g. "/graph/me") gets its answer's head and
  // part of its body, and then the connection is cut.
  std::string cutHalfWay;
  // The bytes of the user's Graph picture (at /10203040/picture); none when empty.
  std::string picture;

  const std::vector<Request>& requests() const { return _requests; }
  // The query fields of the last request to `path`.
  std::map<std::string, std::string> lastQuery(const std::string& path) const {
    // Goes from the newest request to the oldest. For a path that was never requested the map is
    // empty, so at() on the result throws.
    for (auto it = _requests.rbegin(); it != _requests.rend(); ++it)
      if (it->path == path) return parseQuery(it->query);
    return {};
  }
  // The parts of the last multipart upload.
  const std::vector<Part>& uploadedParts() const { return _parts; }
  std::optional<Part> uploadedPart(const std::string& name) const {
    // The first part with the name wins, and an empty result means that the upload had no such
    // part.
    for (const Part& p : _parts)
      if (p.name == name) return p;
    return std::nullopt;
  }
  // Whether the last token exchange carried the verifier of the dialog's challenge.
  bool verifierMatched() const { return _verifierMatched; }

  // Plays the browser: fetches `address` and follows its redirects; `page` gets the status
  // of the last answer and its body (status 0 when nothing answered) on the GLib loop.
  void follow(const std::string& address) {
    ++_browserPending;
    SoupMessage* m = soup_message_new("GET", address.c_str());
    soup_session_send_and_read_async(
        _browser, m, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<FakeFacebookServer*>(data);
          GError* error = nullptr;
          GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
          SoupMessage* msg = soup_session_get_async_result_message(SOUP_SESSION(source), result);
          self->browserStatus = error ? 0 : static_cast<int>(soup_message_get_status(msg));
          self->browserPage.clear();
          if (body) {
            gsize size = 0;
            const auto* p = static_cast<const char*>(g_bytes_get_data(body, &size));
            if (p) self->browserPage.assign(p, size);
            g_bytes_unref(body);
          }
          g_clear_error(&error);
          g_object_unref(msg);
          --self->_browserPending;
        },
        this);
  }
  bool browserBusy() const { return _browserPending > 0; }

  // One GET of `address` by a client of its own (its own connection), without following a
  // redirect: what another program on the machine could do with an address it has seen.
  struct Fetch {
    bool done = false;
    int status = -1;  // 0 when nothing answered
    std::string location;
  };
  std::shared_ptr<Fetch> fetchOnce(const std::string& address) {
    auto fetch = std::make_shared<Fetch>();
    SoupSession* session = soup_session_new();
    SoupMessage* m = soup_message_new("GET", address.c_str());
    soup_message_set_flags(m, SOUP_MESSAGE_NO_REDIRECT);
    auto* box = new std::shared_ptr<Fetch>(fetch);
    soup_session_send_and_read_async(
        session, m, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* f = static_cast<std::shared_ptr<Fetch>*>(data);
          GError* error = nullptr;
          GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
          SoupMessage* msg = soup_session_get_async_result_message(SOUP_SESSION(source), result);
          (*f)->status = error ? 0 : static_cast<int>(soup_message_get_status(msg));
          if (!error) {
            const char* location =
                soup_message_headers_get_one(soup_message_get_response_headers(msg), "Location");
            if (location) (*f)->location = location;
          }
          if (body) g_bytes_unref(body);
          g_clear_error(&error);
          g_object_unref(msg);
          (*f)->done = true;
          delete f;
          g_object_unref(source);
        },
        box);
    return fetch;
  }
  int browserStatus = -1;
  std::string browserPage;

  static std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    if (query.empty()) return out;
    // Names and values come out decoded: "code=a%20b&state=x" gives "a b" and "x". A '+' stays a
    // '+', and text that cannot be parsed gives an empty map.
    GHashTable* t = g_uri_parse_params(query.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (!t) return out;
    GHashTableIter it;
    gpointer k = nullptr, v = nullptr;
    g_hash_table_iter_init(&it, t);
    while (g_hash_table_iter_next(&it, &k, &v))
      out[static_cast<const char*>(k)] = static_cast<const char*>(v);
    g_hash_table_unref(t);
    return out;
  }

  static std::string base64Url(const unsigned char* bytes, size_t size) {
    // The length includes the closing zero byte: 44 for a digest of 32 bytes. Cutting at that zero
    // leaves the 43 characters that the challenge has.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                    '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
  }

 private:
  static void json(SoupServerMessage* msg, unsigned status, const std::string& body) {
    soup_server_message_set_status(msg, status, nullptr);
    // The bytes are copied because the body is often a temporary string, gone before the loop
    // sends the answer.
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, body.data(),
                                     body.size());
  }

  // Builds the error object that the client reads its message from. The text goes in unescaped, so
  // it must hold no quotes or backslashes.
  static void graphError(SoupServerMessage* msg, unsigned status, const std::string& message) {
    json(msg, status,
         "{\"error\":{\"message\":\"" + message + "\",\"type\":\"OAuthException\",\"code\":100}}");
  }

  static std::string escape(const std::string& s) {
    // With no characters exempted, '&', '=' and '+' are encoded as well, so a value cannot break
    // up the query it is put into.
    gchar* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
    std::string out(e);
    g_free(e);
    return out;
  }

  // The order of the checks matters. Recording comes first, then the cut, then the paths that need
  // no token (picture, dialog and exchange), and only after the bearer check the Graph paths.
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<FakeFacebookServer*>(data);
    GUri* uri = soup_server_message_get_uri(msg);
    // Null when the address has no '?', which is recorded as an empty query.
    const char* q = g_uri_get_query(uri);
    const char* auth =
        soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Authorization");
    Request r;
    r.method = soup_server_message_get_method(msg);
    r.path = path;
    r.query = q ? q : "";
    r.authorization = auth ? auth : "";
    self->_requests.push_back(r);
    const auto fields = parseQuery(r.query);
    // A missing field reads as empty, so the exchange refuses it through the same comparisons as a
    // wrong one.
    auto field = [&](const char* name) {
      auto it = fields.find(name);
      return it == fields.end() ? std::string() : it->second;
    };

    // Checked after recording, so a request that gets cut still shows up in requests().
    if (r.path == self->cutHalfWay) {
      self->cut(msg);
      return;
    }
    // Answered before the bearer check, as a picture needs no token. While no picture is set, the
    // request falls through and is refused for its missing token.
    if (r.path == "/10203040/picture" && !self->picture.empty()) {
      soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
      soup_server_message_set_response(msg, "image/jpeg", SOUP_MEMORY_COPY, self->picture.data(),
                                       self->picture.size());
      return;
    }
    if (r.path == "/login/dialog/oauth") {
      // Kept for the token exchange, which must name the same redirect address and prove knowledge
      // of the value behind this challenge.
      self->_redirectUri = field("redirect_uri");
      self->_challenge = field("code_challenge");
      std::string location = self->_redirectUri + "?";
      if (self->dialog == Dialog::Approve)
        location += std::string("code=") + kCode;
      else
        location += "error=access_denied&error_code=200&error_reason=user_denied";
      // field() gave the state decoded, so it is encoded again to reach the listener unchanged. It
      // is sent with a refusal too, since the client needs it to recognise its own login.
      location += "&state=" + escape(field("state"));
      soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, location.c_str());
      return;
    }
    if (r.path == "/graph/oauth/access_token") {
      unsigned char digest[crypto_hash_sha256_BYTES];
      const std::string verifier = field("code_verifier");
      // The hash covers the verifier's characters as sent, not decoded bytes, as the S256 method
      // of PKCE requires.
      crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()),
                         verifier.size());
      // Set before the exchange can be refused, so verifierMatched() also tells the truth about a
      // refused login.
      self->_verifierMatched =
          !verifier.empty() && base64Url(digest, sizeof digest) == self->_challenge;
      // One answer for all causes: a test that sees this message has to look at the recorded
      // request to tell them apart.
      if (self->exchange == Exchange::Refuse || field("client_id") != kAppId ||
          field("code") != kCode || field("redirect_uri") != self->_redirectUri ||
          !self->_verifierMatched) {
        graphError(msg, SOUP_STATUS_BAD_REQUEST, "Invalid verification code format.");
        return;
      }
      json(msg, SOUP_STATUS_OK,
           std::string("{\"access_token\":\"") + kToken +
               "\",\"token_type\":\"bearer\",\"expires_in\":5183944}");
      return;
    }
    // The whole header is compared, so a missing header, another scheme or a different token all
    // end in 401.
    if (r.authorization != std::string("Bearer ") + kToken) {
      graphError(msg, SOUP_STATUS_UNAUTHORIZED, "An active access token must be used.");
      return;
    }
    if (r.path == "/graph/me" && r.method == "GET") {
      json(msg, SOUP_STATUS_OK, kProfile);
      return;
    }
    if (r.path == "/graph/me/photos" && r.method == "POST") {
      self->readParts(msg);
      json(msg, SOUP_STATUS_OK, "{\"id\":\"555\",\"post_id\":\"10203040_555\"}");
      return;
    }
    // Reached only with the right token. An unknown path without one gets 401 and not 404.
    graphError(msg, SOUP_STATUS_NOT_FOUND, "Unknown path components");
  }

  void readParts(SoupServerMessage* msg) {
    // Emptied first, so the parts always belong to the latest upload, even when its body cannot be
    // parsed.
    _parts.clear();
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    // The boundary between the parts stands in the request's Content-Type header, so the parser
    // needs the headers as well as the body.
    SoupMultipart* form =
        soup_multipart_new_from_message(soup_server_message_get_request_headers(msg), body);
    g_bytes_unref(body);
    if (!form) return;
    for (int i = 0; i < soup_multipart_get_length(form); ++i) {
      SoupMessageHeaders* headers = nullptr;
      GBytes* bytes = nullptr;
      // The headers and bytes still belong to the form, so they are copied into the part and not
      // released here.
      if (!soup_multipart_get_part(form, i, &headers, &bytes)) continue;
      Part p;
      char* disposition = nullptr;
      GHashTable* params = nullptr;
      // Both results belong to the caller when the header was found, so they are freed inside this
      // branch after the names are copied.
      if (soup_message_headers_get_content_disposition(headers, &disposition, &params)) {
        if (const auto* n = static_cast<const char*>(g_hash_table_lookup(params, "name")))
          p.name = n;
        if (const auto* f = static_cast<const char*>(g_hash_table_lookup(params, "filename")))
          p.filename = f;
        g_free(disposition);
        g_hash_table_destroy(params);
      }
      // Gives the bare type without its parameters, which is why a test can compare it with
      // "image/jpeg" exactly.
      if (const char* type = soup_message_headers_get_content_type(headers, nullptr))
        p.contentType = type;
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      if (data) p.bytes.assign(data, size);
      _parts.push_back(std::move(p));
    }
    soup_multipart_free(form);
  }

  // Takes the connection from the server, sends the head of an answer and a piece of its
  // body, and closes it.
  void cut(SoupServerMessage* msg) {
    // From here on the server no longer writes to or closes this connection, so both are left to
    // this method.
    GIOStream* io = soup_server_message_steal_connection(msg);
    if (!io) return;
    // The head promises 400 bytes but only 11 of the body follow, so the client can tell that the
    // answer is incomplete.
    static constexpr char kHalf[] =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
        "{\"id\":\"1020";
    GOutputStream* out = g_io_stream_get_output_stream(io);
    // One byte less than the array's size leaves out the closing zero of the literal.
    g_output_stream_write_all(out, kHalf, sizeof kHalf - 1, nullptr, nullptr, nullptr);
    g_io_stream_close(io, nullptr, nullptr);
    g_object_unref(io);
  }

  SoupServer* _server = nullptr;
  SoupSession* _browser = nullptr;
  int _port = 0;
  int _browserPending = 0;
  std::vector<Request> _requests;
  std::vector<Part> _parts;
  // Filled by the latest dialog visit together with the challenge, so a second login replaces the
  // values of the first.
  std::string _redirectUri;
  std::string _challenge;
  bool _verifierMatched = false;
};

}  // namespace testing_support
