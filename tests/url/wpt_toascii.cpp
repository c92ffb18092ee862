// toascii.json: host parsing through a special URL, and through the host and hostname
// setters (a failure leaves the host as it was).
#include "wpt_runner.hpp"

namespace zub::url::wpt {

Tally run_toascii(const nlohmann::json& data) {
  Tally tally;
  for (const auto& entry : data) {
    if (entry.is_string()) continue;  // a comment
    const auto input = entry.at("input").get<std::string>();
    const std::string name = "host \"" + input + "\"";
    const auto& output = entry.at("output");
    bool pass = true;

    const auto url = Url::parse("https://" + input + "/x");
    if (output.is_null()) {
      if (url) {
        std::cerr << name << ": parsed as " << url->serialize() << ", expected failure\n";
        pass = false;
      }
    } else if (!url) {
      std::cerr << name << ": failed (" << url.error() << ")\n";
      pass = false;
    } else {
      const auto host = output.get<std::string>();
      pass = attributes_match(*url,
                              {{"host", host},
                               {"hostname", host},
                               {"pathname", "/x"},
                               {"href", "https://" + host + "/x"}},
                              {"href", "host", "hostname", "pathname"}, name);
    }

    const std::string expected_host = output.is_null() ? "x" : output.get<std::string>();
    for (const bool via_hostname : {false, true}) {
      auto target = Url::parse("https://x/x");
      if (via_hostname) {
        target->set_hostname(input);
      } else {
        target->set_host(input);
      }
      pass = attributes_match(*target, {{"host", expected_host}, {"hostname", expected_host}},
                              {"host", "hostname"},
                              name + (via_hostname ? " (hostname setter)" : " (host setter)")) &&
             pass;
    }
    ++(pass ? tally.passed : tally.failed);
  }
  return tally;
}

}  // namespace zub::url::wpt
