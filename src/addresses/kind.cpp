/*
 * Maps each nearness kind to its JSON name; Internet breaks to the shared return, so any other
 * value also yields "internet".
 */
#include "addresses/kind.hpp"

namespace zub::addresses {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::ThisComputer:
      return "this-computer";
    case Kind::LocalNetwork:
      return "local-network";
    case Kind::PrivateNetwork:
      return "private-network";
    case Kind::Internet:
      break;
  }
  return "internet";
}

}  // namespace zub::addresses
