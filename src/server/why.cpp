/*
 * Maps each reason an address was passed over to the fixed name the pages receive in JSON.
 */
#include "server/why.hpp"

#include <utility>

namespace zub::server {

std::string_view why_name(Why why) {
  switch (why) {
    case Why::Silent:
      return "silent";
    case Why::NotZub:
      return "not-zub";
    case Why::AnotherZub:
      return "another-zub";
    case Why::Plain:
      return "plain";
  }
  std::unreachable();
}

}  // namespace zub::server
