// A plain server of the tests' own that answers 200 to anything and notes each request's method,
// target and the peer's port. It refuses to open tunnels, so as a proxy it shows what it was
// asked without passing anything on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zub::test_support {

class Recorder {
 public:
  // keep_alive: connections stay open between requests (stopping then waits for idle ones).
  explicit Recorder(bool keep_alive);
  ~Recorder();

  std::string address() const;
  std::vector<std::string> seen() const;  // "METHOD target", in order of arrival
  std::size_t connections() const;        // how many connections the requests came over

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zub::test_support
