/*
 * Wraps libcurl for the app's requests. build initialises libcurl once and makes a Shared block
 * holding the settings, the trust-store overrides from the environment and a pool of idle easy
 * handles, and copies of the client share that block. send and send_to_file each build a Sink and
 * call perform, which checks the headers, borrows a handle, sets its options, runs the transfer
 * and returns the handle to the pool. on_header gathers the final answer's status and headers into
 * a Transfer, while Sink::on_body keeps or writes the body under the request's bound.
 */
#include "server/http_client.hpp"

#include <curl/curl.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "runtime/file_io.hpp"

namespace zub::server {
namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// Idle handles kept per client; each keeps its own open connections.
constexpr std::size_t kMaxIdle = 16;

bool curl_ready() {
  // A function-local static, so curl_global_init runs once, on the first call, even with threads
  // racing; a failure is remembered and never retried.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Drops spaces and tabs at both ends: "  a b\t" gives "a b".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A header text that could end the header line early and smuggle in another.
bool breaks_line(std::string_view text) {
  // The explicit length 3 makes the NUL byte part of the set; the plain literal would end before
  // it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What the callbacks gather during one transfer.
struct Transfer {
  Response response;
  // Set only by the blank line that closes a final (status 200 or more) head; it decides whether a
  // failure is BeforeHead or InBody.
  bool head_complete = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new head begins; the headers of an interim 1xx answer are not the answer's.
    transfer.response.headers.clear();
    transfer.response.status = 0;
    transfer.head_complete = false;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // For "HTTP/1.1 204 No Content" the space is at 8 and the code is "204"; when no digits
      // follow, from_chars leaves the status at 0.
      const auto code = line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), transfer.response.status);
    }
  } else if (line.empty()) {
    // An interim "100 Continue" head ends with a blank line too, but its status below 200 keeps
    // the head incomplete.
    transfer.head_complete = transfer.response.status >= 200;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Other lines without a colon are ignored.
    transfer.response.headers.push_back({std::string(trimmed(line.substr(0, colon))),
                                         std::string(trimmed(line.substr(colon + 1)))});
  }
  // Returning the full count keeps the transfer going; any other count would make libcurl abort
  // it.
  return size * count;
}

}  // namespace

// Where a transfer's body goes, and why it stopped taking it.
struct HttpClient::Sink {
  std::size_t max_body;
  std::string* text = nullptr;  // the body kept, or
  int file = -1;                // the body written here
  // Bytes accepted so far; never above max_body.
  std::size_t taken = 0;
  bool too_long = false;
  // The errno of the failed write, 0 when no write failed.
  int write_error = 0;

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t length = size * count;
    // Comparing with the room left cannot overflow, because taken never exceeds max_body: with a
    // bound of 16384, 16000 taken and a 500-byte chunk, 500 > 384 stops the transfer.
    if (length > sink.max_body - sink.taken) {
      sink.too_long = true;
      return 0;  // a short count makes libcurl end the transfer at once
    }
    if (sink.text) {
      sink.text->append(data, length);
    } else if (!runtime::write_all(sink.file, std::string_view(data, length))) {
      // Saved at once, before anything else can overwrite errno.
      sink.write_error = errno;
      return 0;
    }
    sink.taken += length;
    return length;
  }
};

struct HttpClient::Shared {
  Settings settings;
  // OpenSSL's own overrides of its default trust store. libcurl names its build-time bundle
  // explicitly, which would pass over them, so they are handed on here.
  std::optional<std::string> ca_file = environment("SSL_CERT_FILE");
  std::optional<std::string> ca_dir = environment("SSL_CERT_DIR");

  // Guards idle only; the settings and CA paths are never changed after build.
  std::mutex mutex;
  std::vector<Easy> idle;

  Easy take() {
    {
      std::scoped_lock lock(mutex);
      if (!idle.empty()) {
        Easy handle = std::move(idle.back());
        idle.pop_back();
        return handle;
      }
    }
    // Made outside the lock; it may be null, which perform turns into a failure.
    return Easy(curl_easy_init());
  }

  void give_back(Easy handle) {
    std::scoped_lock lock(mutex);
    // A handle beyond kMaxIdle is destroyed here with its connections.
    if (idle.size() < kMaxIdle) idle.push_back(std::move(handle));
  }
};

HttpClient::HttpClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::expected<HttpClient, std::string> HttpClient::build(const Settings& settings) {
  if (!curl_ready()) return std::unexpected("libcurl could not be initialised");
  auto shared = std::make_shared<Shared>();
  shared->settings = settings;
  // A handle is made once at build, so a libcurl that cannot make handles fails here rather than
  // at a later send, and the pooled handle serves the first request.
  Easy first(curl_easy_init());
  if (!first) return std::unexpected("libcurl could not make a transfer handle");
  shared->give_back(std::move(first));
  return HttpClient(std::move(shared));
}

std::expected<Response, HttpFailure> HttpClient::send(const Request& request) const {
  std::string body;
  Sink sink{.max_body = request.max_body, .text = &body};
  auto response = perform(request, sink);
  // Only a successful transfer gets the body; a partial one is dropped.
  if (response) response->body = std::move(body);
  return response;
}

std::expected<Response, HttpFailure> HttpClient::send_to_file(const Request& request,
                                                              int file) const {
  // text stays null, so on_body writes each chunk to file instead.
  Sink sink{.max_body = request.max_body, .file = file};
  return perform(request, sink);
}

std::expected<Response, HttpFailure> HttpClient::perform(const Request& request, Sink& sink) const {
  const auto fail = [](std::string message) {
    return std::unexpected(HttpFailure{HttpFailure::When::BeforeHead, std::move(message)});
  };

  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    // A colon in the name would move the split between name and value.
    if (name.empty() || breaks_line(name) || breaks_line(value) ||
        name.find(':') != std::string::npos) {
      // Fails before any handle is borrowed, so nothing is sent.
      return fail("the header \"" + name + "\" cannot be sent");
    }
    // "Name;" is libcurl's way to send a header whose value is empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* head = curl_slist_append(headers.get(), line.c_str());
    if (head == nullptr) return fail("out of memory");
    // The list now starts at head, which owns the old head: release, not free.
    (void)headers.release();
    headers.reset(head);
  }

  Easy handle = shared_->take();
  if (!handle) return fail("libcurl could not make a transfer handle");
  CURL* easy = handle.get();

  Transfer transfer;
  // Starts empty so the failure below can tell whether libcurl wrote a message into it.
  char error[CURL_ERROR_SIZE] = "";
  CURLcode result = CURLE_OK;
  // After the first option that fails, the rest are skipped and result keeps that first error.
  const auto set = [&](CURLoption option, auto value) {
    if (result == CURLE_OK) result = curl_easy_setopt(easy, option, value);
  };
  const Settings& settings = shared_->settings;
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_ERRORBUFFER, error);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &Sink::on_body);
  set(CURLOPT_WRITEDATA, &sink);
  if (headers) set(CURLOPT_HTTPHEADER, headers.get());
  // "*" makes every host go direct, the proxy environment variables included.
  if (!settings.proxy) set(CURLOPT_NOPROXY, "*");
  if (shared_->ca_file) set(CURLOPT_CAINFO, shared_->ca_file->c_str());
  if (shared_->ca_dir) set(CURLOPT_CAPATH, shared_->ca_dir->c_str());
  // POSTFIELDS points into request.body without copying it, which holds because request outlives
  // the transfer; the explicit size sends NUL bytes in full.
  if (request.method == Method::Post) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  // The transfer runs only when every option was taken.
  if (result == CURLE_OK) result = curl_easy_perform(easy);

  std::expected<Response, HttpFailure> outcome;
  if (result == CURLE_OK) {
    // The final status is taken from libcurl, replacing the one parsed in on_header.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    outcome = std::move(transfer.response);
  } else {
    // The sink's own reasons come first, since libcurl reports a refused chunk only as a generic
    // write error; then libcurl's message, then its text for the code.
    HttpFailure failure{
        transfer.head_complete ? HttpFailure::When::InBody : HttpFailure::When::BeforeHead,
        sink.too_long
            ? "the answer's body is longer than " + std::to_string(request.max_body) + " bytes"
        : sink.write_error != 0
            ? "cannot write the answer's body: " + std::generic_category().message(sink.write_error)
        : *error != '\0' ? error
                         : curl_easy_strerror(result)};
    // Without a complete head the status stays 0.
    if (transfer.head_complete) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &failure.status);
    outcome = std::unexpected(std::move(failure));
  }
  // Drop the pointers into this call's locals; the open connections stay with the handle.
  curl_easy_reset(easy);
  shared_->give_back(std::move(handle));
  return outcome;
}

}  // namespace zub::server
