// urltestdata.json: parsing with and without a base, every getter, and the origin.
#include "wpt_runner.hpp"

namespace zub::url::wpt {

Tally run_urltestdata(const nlohmann::json& data) {
  Tally tally;
  for (const auto& entry : data) {
    if (entry.is_string()) continue;  // a comment
    const auto input = entry.at("input").get<std::string>();
    const std::string name = "input \"" + input + "\"";
    std::optional<Url> base;
    bool base_failed = false;
    if (!entry.at("base").is_null()) {
      auto parsed = Url::parse(entry.at("base").get<std::string>());
      base_failed = !parsed;
      if (parsed) base = std::move(*parsed);
    }
    const auto url = base_failed ? std::unexpected(std::string("invalid base"))
                                 : Url::parse(input, base ? &*base : nullptr);
    bool pass = false;
    if (entry.value("failure", false)) {
      pass = !url;
      if (!pass) std::cerr << name << ": parsed as " << url->serialize() << ", expected failure\n";
    } else if (!url) {
      std::cerr << name << ": failed (" << url.error() << ")\n";
    } else {
      pass = attributes_match(*url, entry,
                              {"href", "protocol", "username", "password", "host", "hostname",
                               "port", "pathname", "search", "hash", "origin"},
                              name);
    }
    ++(pass ? tally.passed : tally.failed);
  }
  return tally;
}

}  // namespace zub::url::wpt
