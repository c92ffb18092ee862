/*
 * Reads a Url back through the URL interface's getters as the data files name them, and compares
 * them with an entry's expected values, printing each mismatch to standard error.
 */
#include "wpt_runner.hpp"

#include <stdexcept>

namespace zub::url::wpt {

std::string get_attribute(const Url& url, std::string_view attribute) {
  if (attribute == "href") return url.serialize();
  if (attribute == "protocol") return url.scheme() + ":";
  if (attribute == "username") return url.username();
  if (attribute == "password") return url.password();
  // The host serialization plus :port when port() has a value; empty when there is no host.
  if (attribute == "host") {
    if (!url.host()) return "";
    std::string host = url.host()->serialize();
    if (url.port()) host += ":" + std::to_string(*url.port());
    return host;
  }
  if (attribute == "hostname") return url.host() ? url.host()->serialize() : "";
  if (attribute == "port") return url.port() ? std::to_string(*url.port()) : "";
  if (attribute == "pathname") return url.path();
  // An empty query or fragment reads as the empty string, the same as none, so a lone ? gives
  // search "".
  if (attribute == "search") {
    return url.query() && !url.query()->empty() ? "?" + *url.query() : "";
  }
  if (attribute == "hash") {
    return url.fragment() && !url.fragment()->empty() ? "#" + *url.fragment() : "";
  }
  if (attribute == "origin") return url.origin().serialize();
  throw std::invalid_argument("no such attribute: " + std::string(attribute));
}

bool attributes_match(const Url& url, const nlohmann::json& expected,
                      std::initializer_list<std::string_view> attributes, std::string_view name) {
  bool match = true;
  for (const auto attribute : attributes) {
    const auto key = std::string(attribute);
    // Keys the entry leaves out aren't checked; after a mismatch the loop goes on, so every
    // difference in a case is printed.
    if (!expected.contains(key)) continue;
    const auto want = expected.at(key).get<std::string>();
    const auto got = get_attribute(url, attribute);
    if (got != want) {
      std::cerr << name << ": " << attribute << " is \"" << got << "\", expected \"" << want
                << "\"\n";
      match = false;
    }
  }
  return match;
}

}  // namespace zub::url::wpt
