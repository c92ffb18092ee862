// A plain server of the tests' own whose every answer is 200 with a body of spaces that never
// ends: it sends until the client hangs up. Should the client read a great deal (kEnough) it
// stops and notes that, so a test learns whether the client stopped reading by itself, without
// timing anything.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zub::test_support {

class EndlessServer {
 public:
  static constexpr std::size_t kEnough = 64 * 1024 * 1024;

  EndlessServer();
  ~EndlessServer();
  EndlessServer(const EndlessServer&) = delete;
  EndlessServer& operator=(const EndlessServer&) = delete;

  std::string address() const;
  // Whether some client took kEnough bytes of a body.
  bool read_enough() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zub::test_support
