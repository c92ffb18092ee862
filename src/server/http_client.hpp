// An HTTP client on libcurl: whole-request time-out, redirects returned rather than
// followed, certificate and host checks always on. Copies share their connections, and one
// client serves any number of threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zub::server {

struct Header {
  std::string name;
  std::string value;

  friend bool operator==(const Header&, const Header&) = default;
};

enum class Method { Get, Post };

// Every answer the app reads names a bound of its own; this one is for tests and tools.
inline constexpr std::size_t kUnboundedBody = std::numeric_limits<std::size_t>::max();

struct Request {
  Method method = Method::Get;
  std::string url{};
  std::vector<Header> headers{};
  std::string body{};
  // The longest answer body the use takes. A longer one ends the transfer as soon as it
  // passes the bound, as a failure in the body.
  std::size_t max_body = kUnboundedBody;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // of the final answer, in the order received
  std::string body;
};

struct HttpFailure {
  enum class When {
    BeforeHead,  // nothing came back before the answer's status line and headers
    InBody,      // the head came, and the body could not be read in full
  };
  When when = When::BeforeHead;
  std::string message;
  long status = 0;  // the answer's status, once its head came
};

class HttpClient {
 public:
  struct Settings {
    std::chrono::milliseconds timeout{};  // bounds a whole request, sending to the body's end
    bool proxy = true;                    // the environment's proxy variables, or always direct
  };

  [[nodiscard]] static std::expected<HttpClient, std::string> build(const Settings& settings);

  [[nodiscard]] std::expected<Response, HttpFailure> send(const Request& request) const;

  // The same request with the answer's body written to the open file rather than kept, for
  // bodies too large to hold; the request's max_body bounds it all the same. The answer comes
  // back with an empty body.
  std::expected<Response, HttpFailure> send_to_file(const Request& request, int file) const;

 private:
  struct Shared;
  struct Sink;
  explicit HttpClient(std::shared_ptr<Shared> shared);

  // Performs the request, the body going to the sink; the answer comes back without it.
  std::expected<Response, HttpFailure> perform(const Request& request, Sink& sink) const;

  std::shared_ptr<Shared> shared_;
};

}  // namespace zub::server
