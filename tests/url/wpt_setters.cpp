// setters_tests.json, for the setters Url has: host, hostname, port, pathname, search, hash.
#include "wpt_runner.hpp"

namespace zub::url::wpt {
namespace {

// At most one branch matches; any other setter name leaves the URL unchanged.
void apply(Url& url, std::string_view setter, std::string_view value) {
  if (setter == "host") url.set_host(value);
  if (setter == "hostname") url.set_hostname(value);
  if (setter == "port") url.set_port(value);
  if (setter == "pathname") url.set_pathname(value);
  if (setter == "search") url.set_search(value);
  if (setter == "hash") url.set_hash(value);
}

}  // namespace

// Reads the six setter groups in a fixed order; other groups in the file are not read, and a
// missing group throws from data.at.
Tally run_setters(const nlohmann::json& data) {
  Tally tally;
  for (const std::string_view setter : {"host", "hostname", "port", "pathname", "search", "hash"}) {
    for (const auto& entry : data.at(std::string(setter))) {
      const auto href = entry.at("href").get<std::string>();
      const auto value = entry.at("new_value").get<std::string>();
      const std::string name = std::string(setter) + " = \"" + value + "\" on " + href;
      auto url = Url::parse(href);
      bool pass = false;
      // An href that does not parse counts as a failure instead of ending the run.
      if (!url) {
        std::cerr << name << ": the URL does not parse (" << url.error() << ")\n";
      } else {
        apply(*url, setter, value);
        // The ten listed attributes are compared; origin is not.
        pass = attributes_match(*url, entry.at("expected"),
                                {"href", "protocol", "username", "password", "host", "hostname",
                                 "port", "pathname", "search", "hash"},
                                name);
      }
      // Increments whichever counter pass selects.
      ++(pass ? tally.passed : tally.failed);
    }
  }
  return tally;
}

}  // namespace zub::url::wpt
