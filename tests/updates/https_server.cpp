/*
 * Serves whatever tests put for a path over the loopback: https when given an authority, plain
 * http otherwise. One catch-all GET handler counts requests per path under the mutex. It then
 * answers with 404 when nothing was put, an endless chunked stream, a file streamed in pieces, or
 * a fixed body. put, put_file and put_endless replace what a path answers, and requests() reads
 * the count.
 */
#include "https_server.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zub::updates::testing {

namespace {

void serve_file(httplib::Response& response, const std::filesystem::path& path) {
  // Shared, so every copy of the provider reads from one open stream across its calls.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  response.set_content_provider(
      std::filesystem::file_size(path), "application/octet-stream",
      [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::array<char, 64 * 1024> piece;
        // Each call seeks to its offset, so the pieces need not be asked for in order.
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(piece.data(), static_cast<std::streamsize>(std::min(length, piece.size())));
        // Reading nothing returns false, which ends the response.
        return file->gcount() > 0 &&
               sink.write(piece.data(), static_cast<std::size_t>(file->gcount()));
      });
}

}  // namespace

TestServer::TestServer(const TestAuthority* authority) {
  server_ = authority ? std::make_unique<test_support::LoopbackServer>(authority->server())
                      : std::make_unique<test_support::LoopbackServer>();
  server_->server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests answered with 404 count too.
    ++requests_[request.path];
    const auto answer = answers_.find(request.path);
    if (answer == answers_.end()) {
      response.status = 404;
      return;
    }
    response.status = answer->second.status;
    if (answer->second.endless) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [](std::size_t, httplib::DataSink& sink) {
                                              // The same 64 KiB of 'z' each time; the stream goes
                                              // on for as long as writes succeed.
                                              static const std::string chunk(64 * 1024, 'z');
                                              return sink.write(chunk.data(), chunk.size());
                                            });
    } else if (!answer->second.file.empty()) {
      serve_file(response, answer->second.file);
    } else {
      response.set_content(answer->second.body, "application/octet-stream");
    }
  });
  server_->start();
}

void TestServer::put(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  // Any file or endless setting put for the path before is replaced as well.
  answers_.insert_or_assign(path, Answer{status, std::move(body)});
}

void TestServer::put_file(const std::string& path, const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(path, Answer{.status = 200, .body = {}, .file = file});
}

void TestServer::put_endless(const std::string& path) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(path, Answer{.status = 200, .body = {}, .endless = true});
}

int TestServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = requests_.find(path);
  return found == requests_.end() ? 0 : found->second;
}

std::string TestServer::url(const std::string& path) const {
  return server_->origin() + path;
}

std::string closed_https_url() {
  // Nothing listens on this port, so a request to this URL is refused.
  return "https://127.0.0.1:" + std::to_string(test_support::closed_port()) +
         "/desktop/update.json";
}

}  // namespace zub::updates::testing
