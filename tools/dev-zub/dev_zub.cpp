/*
 * Implements the development Zub behind DevZub: a cpp-httplib server, plain or TLS, whose routes
 * all go through serve(). serve() records the request, looks up any misbehaviour set for its path,
 * and then calls the proper handler. The shared state lives in Impl under one mutex, which the
 * public setters take as well: inbox, addresses, sessions, misbehaviours, proof tweaks, the seen
 * list and the stopping flag. start() loads or makes the key, builds the server, adds the routes,
 * binds, widens the backlog and waits for the listener thread to run. Destroying Impl sets
 * stopping, which lets held and paused requests go, then stops and joins the server.
 */
#include "dev-zub/dev_zub.hpp"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "dev-zub/key_pair.hpp"
#include "dev-zub/proof_answer.hpp"
#include "keys/keys.hpp"

namespace zub::dev_zub {
namespace {

// Browsers accept a cookie with the __Host- prefix only if it is Secure, has Path=/ and has no
// Domain, which is what kCookieAttributes supplies.
constexpr std::string_view kCookieName = "__Host-zub";
constexpr std::string_view kCookieAttributes = "; Secure; HttpOnly; SameSite=Strict; Path=/";
const std::set<std::string, std::less<>> kServerNotes = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR",
                                                         "LOCAL_PORT"};

// Cuts spaces and tabs from both ends, so "  a=b\t" becomes "a=b"; text that is all blank gives an
// empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of the sign-in cookie among the request's cookies.
std::optional<std::string> sign_in_cookie(const httplib::Request& request) {
  // A request may carry several Cookie headers; each is scanned in turn, and the first matching
  // pair wins.
  const auto [first, last] = request.headers.equal_range("Cookie");
  for (auto header = first; header != last; ++header) {
    std::string_view rest = header->second;
    while (!rest.empty()) {
      // find gives npos when no ';' is left, so min clamps end to the size and the last pair runs
      // to the end of the text.
      const auto end = std::min(rest.find(';'), rest.size());
      const std::string_view pair = trimmed(rest.substr(0, end));
      // end + 1 skips the ';', and the clamp empties rest after the last pair, which ends the
      // loop. For "a=1; __Host-zub=xyz" the first pair is "a=1", the rest is " __Host-zub=xyz",
      // and trimming it yields "xyz".
      rest.remove_prefix(std::min(end + 1, rest.size()));
      const auto equals = pair.find('=');
      // The name must match exactly, case included; a pair without '=' is passed over.
      if (equals != std::string_view::npos && pair.substr(0, equals) == kCookieName) {
        return std::string(pair.substr(equals + 1));
      }
    }
  }
  return std::nullopt;
}

// 32 random bytes from libsodium, encoded as base64url, make the session token.
std::string new_session() {
  std::array<std::uint8_t, 32> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  return keys::encode_base64url(bytes);
}

// A present inbox means signed in, and the page shows the count and a sign-out button; an absent
// inbox shows the sign-in form instead.
std::string page(std::string_view fingerprint, std::optional<std::uint32_t> inbox) {
  std::string html =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Development Zub</title></head><body><h1>Development Zub</h1><p>Key fingerprint: ";
  html += fingerprint;
  html += "</p>";
  if (inbox) {
    html += "<p>You are signed in. " + std::to_string(*inbox) +
            " waiting in your inbox.</p><button type=\"button\" onclick=\"fetch('/auth/sign-out', "
            "{method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'})"
            ".then(() => location.reload())\">Sign out</button>";
  } else {
    html +=
        "<form method=\"post\" action=\"/auth/sign-in\"><button type=\"submit\">Sign in</button>"
        "</form>";
  }
  return html + "</body></html>";
}

// cpp-httplib listens with a backlog of 5, so a burst of connections (a look proves every
// address at once) overflows it and the kernel drops the rest until they retry a second later.
template <typename Base>
class WideBacklog : public Base {
 public:
  using Base::Base;
  // Calling listen again on the socket that is already bound and listening resets its backlog to
  // SOMAXCONN. svr_sock_ is the base class's protected socket, so this only works after binding.
  bool widen_backlog() { return ::listen(this->svr_sock_, SOMAXCONN) == 0; }
};

// SO_REUSEADDR alone, in place of the library's SO_REUSEPORT: a fixed port then binds while
// connections another server closed on it wait out their time, and never beside a live listener.
void reuse_address(socket_t socket) {
  const int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// set_header adds a second header of the name; a misbehaviour's takes the proper one's place.
void replace_header(httplib::Response& response, const char* name, const std::string& value) {
  // erase removes every header of the name, so exactly one remains afterwards.
  response.headers.erase(name);
  response.set_header(name, value);
}

void answer_json(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

}  // namespace

std::optional<std::string> SeenRequest::header(std::string_view name) const {
  const auto same = [&](const auto& header) {
    // ranges::equal also requires equal lengths, so a name that is only a prefix of another does
    // not match.
    return std::ranges::equal(header.first, name, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  // Headers are searched in their stored order, and the first match is returned.
  const auto found = std::ranges::find_if(headers, same);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

struct DevZub::Impl {
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  Options options;
  KeyPair keys;
  std::string key;
  std::string fingerprint;
  std::unique_ptr<httplib::Server> server;
  std::thread listener;
  std::uint16_t port = 0;

  mutable std::mutex mutex;
  std::condition_variable stop_signal;
  bool stopping = false;
  std::uint32_t inbox = 0;
  std::vector<std::string> addresses;
  std::map<std::string, Misbehaviour, std::less<>> misbehaviours;
  ProofTweaks tweaks;
  std::set<std::string, std::less<>> sessions;
  std::vector<SeenRequest> seen;

  // Members are initialized in declaration order. key comes after keys, so encode_key reads the
  // pair that was moved in, and inbox and addresses come after options, so they copy the moved-in
  // options. If keys::fingerprint gives no value, the fingerprint is left empty.
  Impl(Options given, KeyPair pair)
      : options(std::move(given)),
        keys(std::move(pair)),
        key(keys::encode_key(keys.public_key())),
        fingerprint(keys::fingerprint(key).value_or("")),
        inbox(options.inbox),
        addresses(options.addresses) {}

  // stopping is set under the lock before the notify, so a waiter cannot check the flag and then
  // sleep through the wake-up. The released handlers are what let server->stop() and the join
  // finish.
  ~Impl() {
    {
      std::scoped_lock lock(mutex);
      stopping = true;
    }
    stop_signal.notify_all();
    // The listener is not joinable when start() failed before creating the thread.
    if (listener.joinable()) {
      server->stop();
      listener.join();
    }
  }

  // Waits until the time has passed or the server stops.
  void pause(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex);
    // The predicate guards against spurious wake-ups and returns at once if stopping is already
    // set.
    stop_signal.wait_for(lock, time, [&] { return stopping; });
  }

  bool signed_in(const httplib::Request& request) const {
    // The cookie is parsed before the lock is taken, and a request without the cookie is never
    // signed in.
    const auto cookie = sign_in_cookie(request);
    std::scoped_lock lock(mutex);
    return cookie && sessions.contains(*cookie);
  }

  void route(const std::string& path, bool post, Handler proper) {
    // The route pattern is captured by value so that serve() can use it as the fallback key when
    // looking up misbehaviours.
    auto handler = [this, path, proper = std::move(proper)](const httplib::Request& request,
                                                            httplib::Response& response) {
      serve(path, request, response, proper);
    };
    if (post) {
      server->Post(path, handler);
    } else {
      server->Get(path, handler);
    }
  }

  void serve(const std::string& path, const httplib::Request& request, httplib::Response& response,
             const Handler& proper) {
    Misbehaviour misbehaviour;
    {
      std::scoped_lock lock(mutex);
      // The request is recorded before any misbehaviour or handler runs, so even a request held
      // forever shows up in seen().
      SeenRequest& entry = seen.emplace_back(request.method, request.path);
      for (const auto& [name, value] : request.headers) {
        // cpp-httplib files the peer's and its own address among the headers.
        if (!kServerNotes.contains(name)) entry.headers.emplace_back(name, value);
      }
      entry.body = request.body;
      // A path the Zub does not know may stray too, as the request's own path.
      auto found = misbehaviours.find(request.path);
      // The exact request path takes precedence over the route pattern. A misbehaviour set for
      // "/missing" therefore reaches a request for "/missing" through the ".*" route, and one set
      // for ".*" applies to every unknown path.
      if (found == misbehaviours.end()) found = misbehaviours.find(path);
      // The misbehaviour is copied under the lock, so a later misbehave() or behave() cannot
      // change it mid-request; a default Misbehaviour changes nothing.
      if (found != misbehaviours.end()) misbehaviour = found->second;
    }
    if (misbehaviour.never_answer) {
      std::unique_lock lock(mutex);
      // Waits with no time limit until the destructor sets stopping, and leaves the response
      // untouched.
      stop_signal.wait(lock, [&] { return stopping; });
      return;
    }
    if (misbehaviour.delay.count() > 0) pause(misbehaviour.delay);
    // The proper handler runs first, and its answer is then overwritten piece by piece, so any
    // knob left unset keeps the proper value.
    proper(request, response);
    if (misbehaviour.status) response.status = *misbehaviour.status;
    if (misbehaviour.location) replace_header(response, "Location", *misbehaviour.location);
    if (misbehaviour.body) response.body = *misbehaviour.body;
    if (misbehaviour.content_type) {
      replace_header(response, "Content-Type", *misbehaviour.content_type);
    }
    if (misbehaviour.authenticate) {
      replace_header(response, "WWW-Authenticate", *misbehaviour.authenticate);
    }
    if (misbehaviour.attachment) {
      replace_header(response, "Content-Disposition",
                     "attachment; filename=\"" + *misbehaviour.attachment + "\"");
    }
    // Splitting comes last, so the body that gets split is the one after any override.
    if (misbehaviour.cut_body || misbehaviour.body_stall.count() > 0) {
      send_in_halves(response, misbehaviour);
    }
  }

  // Announces the whole body but sends its first half, then hangs up or stalls.
  void send_in_halves(httplib::Response& response, const Misbehaviour& misbehaviour) {
    // The body is held in a shared_ptr because the provider lambda keeps a copy and runs after
    // serve() has returned.
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    // Content-Type is taken out and passed to set_content_provider, which sets it again, so the
    // header is not doubled.
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    response.set_content_provider(
        body->size(), type,
        [this, body, misbehaviour](std::size_t, std::size_t, httplib::DataSink& sink) {
          // A 9-byte body sends 4 bytes and then the remaining 5. With cut_body, returning false
          // after the first half ends the response short of the announced length.
          const std::size_t half = body->size() / 2;
          if (!sink.write(body->data(), half) || misbehaviour.cut_body) return false;
          // pause() returns early if the server stops, so a stalled body does not hold up the
          // destructor.
          pause(misbehaviour.body_stall);
          return sink.write(body->data() + half, body->size() - half);
        });
  }

  void add_routes() {
    route("/identity/proof", true, [this](const auto& request, auto& response) {
      // The tweaks are copied under the lock so that proof_answer runs without holding it.
      ProofTweaks current;
      {
        std::scoped_lock lock(mutex);
        current = tweaks;
      }
      const auto body = proof_answer(keys, request.body, current);
      // answer_json returns void, so this return ends the handler after the 400.
      if (!body) return answer_json(response, 400, {{"error", "Send a challenge and an address."}});
      response.set_content(*body, "application/json");
    });
    route("/trpc/identity", false, [this](const auto& request, auto& response) {
      if (!signed_in(request)) return answer_json(response, 401, {{"error", "Sign in first."}});
      // The lock stays held while the JSON is built, so set_addresses cannot change the list
      // midway.
      std::scoped_lock lock(mutex);
      answer_json(response, 200, {{"result", {{"data", {{"addresses", addresses}}}}}});
    });
    route("/trpc/status", false, [this](const auto& request, auto& response) {
      if (!signed_in(request)) return answer_json(response, 401, {{"error", "Sign in first."}});
      std::scoped_lock lock(mutex);
      answer_json(response, 200, {{"result", {{"data", {{"inbox", inbox}}}}}});
    });
    route("/auth/sign-out", true, [this](const auto& request, auto& response) {
      if (const auto cookie = sign_in_cookie(request)) {
        std::scoped_lock lock(mutex);
        sessions.erase(*cookie);
      }
      // Max-Age=0, under the same name and attributes, tells the browser to drop the cookie; the
      // answer is 200 whether or not a cookie came.
      response.set_header("Set-Cookie", std::string(kCookieName) + "=" +
                                            std::string(kCookieAttributes) + "; Max-Age=0");
      answer_json(response, 200, nlohmann::json::object());
    });
    route("/auth/sign-in", true, [this](const auto&, auto& response) {
      response.set_header("Set-Cookie", std::string(kCookieName) + "=" + sign_in_session() +
                                            std::string(kCookieAttributes));
      // A 303 makes the browser follow with a GET of "/", which then shows the signed-in page.
      response.set_redirect("/", 303);
    });
    route("/", false, [this](const auto& request, auto& response) {
      std::optional<std::uint32_t> shown;
      if (signed_in(request)) {
        std::scoped_lock lock(mutex);
        shown = inbox;
      }
      response.set_content(page(fingerprint, shown), "text/html; charset=utf-8");
    });
    // Matched last: a GET or POST of any other path is not found, and is still seen, so that a
    // test learns of every request that came, not only of those the Zub knows.
    for (const bool post : {false, true}) {
      // cpp-httplib reads the pattern as a regular expression, so ".*" matches any path.
      route(".*", post, [](const auto&, auto& response) {
        answer_json(response, 404, {{"error", "Not found."}});
      });
    }
  }

  std::string sign_in_session() {
    std::string session = new_session();
    std::scoped_lock lock(mutex);
    sessions.insert(session);
    return session;
  }
};

DevZub::DevZub(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// These are defaulted here, where Impl is a complete type, as unique_ptr<Impl> requires for moving
// and destroying it.
DevZub::DevZub(DevZub&&) noexcept = default;
DevZub& DevZub::operator=(DevZub&&) noexcept = default;
DevZub::~DevZub() = default;

std::expected<DevZub, std::string> DevZub::start(Options options) {
  // With key_file set, the key is loaded from that file or made and saved there; otherwise it
  // lasts for this run only.
  auto keys = options.key_file ? KeyPair::kept_in(*options.key_file) : KeyPair::fresh();
  if (!keys) return std::unexpected(keys.error());
  auto impl = std::make_unique<Impl>(std::move(options), std::move(*keys));
  // This refers to the options now inside impl, because the parameter has been moved from.
  const Options& chosen = impl->options;

  // widen_backlog is captured while the concrete WideBacklog type is still known; afterwards the
  // server is held only as an httplib::Server pointer.
  std::function<bool()> widen_backlog;
  if (chosen.tls) {
    auto server = std::make_unique<WideBacklog<httplib::SSLServer>>(
        chosen.tls->certificate.c_str(), chosen.tls->private_key.c_str());
    widen_backlog = [raw = server.get()] { return raw->widen_backlog(); };
    impl->server = std::move(server);
  } else {
    auto server = std::make_unique<WideBacklog<httplib::Server>>();
    widen_backlog = [raw = server.get()] { return raw->widen_backlog(); };
    impl->server = std::move(server);
  }
  // An SSLServer whose certificate or key failed to load reports itself as not valid.
  if (!impl->server->is_valid()) {
    return std::unexpected("the certificate or its private key could not be loaded");
  }
  // This is set before binding, because the socket options apply when the listening socket is
  // created.
  impl->server->set_socket_options(reuse_address);
  // One request per connection, so that stopping never waits for an idle connection.
  impl->server->set_keep_alive_max_count(1);
  // Routes are added before the listener thread starts taking requests.
  impl->add_routes();

  // bind_to_any_port returns the chosen port, or a negative value on failure; bind_to_port returns
  // a bool, which is turned into the fixed port or -1.
  const int port = chosen.port == 0 ? impl->server->bind_to_any_port(chosen.bind_address)
                   : impl->server->bind_to_port(chosen.bind_address, chosen.port) ? chosen.port
                                                                                  : -1;
  if (port <= 0 || !widen_backlog()) {
    // The error names the port that was asked for, which is 0 when any port was requested.
    return std::unexpected("could not listen on " + chosen.bind_address + " port " +
                           std::to_string(chosen.port));
  }
  impl->port = static_cast<std::uint16_t>(port);
  httplib::Server* server = impl->server.get();
  // The thread holds its own copy of the flag, which is set once listen_after_bind returns, for
  // example when listening fails at once.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  impl->listener = std::thread([server, ended] {
    server->listen_after_bind();
    *ended = true;
  });
  // stop() only takes effect once the server runs.
  while (!server->is_running() && !*ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Returning here destroys impl, whose destructor stops the server and joins the finished thread.
  if (*ended) return std::unexpected("the server stopped as it started");
  return DevZub(std::move(impl));
}

std::uint16_t DevZub::port() const {
  return impl_->port;
}

std::string DevZub::address() const {
  const Options& options = impl_->options;
  const bool https = options.tls.has_value();
  std::string host = options.bind_address;
  // An IPv6 literal is bracketed, so "::1" becomes "[::1]".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string address = (https ? "https://" : "http://") + host;
  if (impl_->port != (https ? 443 : 80)) address += ":" + std::to_string(impl_->port);
  return address;
}

const std::string& DevZub::key() const {
  return impl_->key;
}
const std::string& DevZub::fingerprint() const {
  return impl_->fingerprint;
}

void DevZub::set_inbox(std::uint32_t inbox) {
  // The setters take the same mutex that serve() and the handlers use, so each change is seen
  // whole by the requests that follow.
  std::scoped_lock lock(impl_->mutex);
  impl_->inbox = inbox;
}

void DevZub::set_addresses(std::vector<std::string> addresses) {
  std::scoped_lock lock(impl_->mutex);
  impl_->addresses = std::move(addresses);
}

void DevZub::misbehave(std::string path, Misbehaviour misbehaviour) {
  std::scoped_lock lock(impl_->mutex);
  // Each path holds one misbehaviour, and a second call replaces the first. The path is matched
  // exactly against either the request path or the route pattern.
  impl_->misbehaviours[std::move(path)] = std::move(misbehaviour);
}

void DevZub::tweak_proof(ProofTweaks tweaks) {
  std::scoped_lock lock(impl_->mutex);
  impl_->tweaks = std::move(tweaks);
}

// Only misbehaviours and proof tweaks are reset; inbox, addresses, sessions and seen requests are
// kept.
void DevZub::behave() {
  std::scoped_lock lock(impl_->mutex);
  impl_->misbehaviours.clear();
  impl_->tweaks = {};
}

std::string DevZub::sign_in() {
  // This does what the sign-in route does, but no request is recorded in seen().
  return impl_->sign_in_session();
}

std::vector<SeenRequest> DevZub::seen() const {
  std::scoped_lock lock(impl_->mutex);
  // Returns a copy taken under the lock, so the caller's list does not change as further requests
  // arrive.
  return impl_->seen;
}

}  // namespace zub::dev_zub
