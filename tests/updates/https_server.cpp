#include "https_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zub::updates::testing {

TestAuthority::TestAuthority() {
  const auto in = [&](const char* name) { return (folder_.path() / name).string(); };
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes"};
  std::vector<std::string> ca = {"openssl", "req", "-x509"};
  ca.insert(ca.end(), ec.begin(), ec.end());
  ca.insert(ca.end(), {"-keyout", in("ca.key"), "-out", in("ca.crt"), "-days", "2", "-subj",
                       "/CN=Zub update test authority"});
  run(ca);

  std::vector<std::string> request = {"openssl", "req"};
  request.insert(request.end(), ec.begin(), ec.end());
  request.insert(request.end(),
                 {"-keyout", in("server.key"), "-out", in("server.csr"), "-subj", "/CN=127.0.0.1"});
  run(request);

  std::ofstream(in("server.ext")) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
  run({"openssl", "x509", "-req", "-in", in("server.csr"), "-CA", in("ca.crt"), "-CAkey",
       in("ca.key"), "-CAcreateserial", "-out", in("server.crt"), "-days", "2", "-extfile",
       in("server.ext")});
}

namespace {

void serve_file(httplib::Response& response, const std::filesystem::path& path) {
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  response.set_content_provider(
      std::filesystem::file_size(path), "application/octet-stream",
      [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::array<char, 64 * 1024> piece;
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(piece.data(), static_cast<std::streamsize>(std::min(length, piece.size())));
        return file->gcount() > 0 &&
               sink.write(piece.data(), static_cast<std::size_t>(file->gcount()));
      });
}

}  // namespace

TestServer::TestServer(const TestAuthority* authority) {
  if (authority) {
    server_ = std::make_unique<httplib::SSLServer>(authority->certificate().c_str(),
                                                   authority->key().c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("the test server cannot start");
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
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
                                              static const std::string chunk(64 * 1024, 'z');
                                              return sink.write(chunk.data(), chunk.size());
                                            });
    } else if (!answer->second.file.empty()) {
      serve_file(response, answer->second.file);
    } else {
      response.set_content(answer->second.body, "application/octet-stream");
    }
  });
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("the test server cannot bind");
  origin_ = std::string(authority ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TestServer::~TestServer() {
  server_->stop();
  thread_.join();
}

void TestServer::put(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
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
  return origin_ + path;
}

std::string closed_https_url() {
  // Bind a port without listening, then free it: connections to it are refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot find a free port");
  }
  ::close(fd);
  return "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/desktop/update.json";
}

}  // namespace zub::updates::testing
