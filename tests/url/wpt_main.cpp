// url_wpt [urltestdata|setters|toascii]: prints "<test>: N passed, M failed" and exits 1 when
// any case failed.
#include <iostream>
#include <string_view>

#include "wpt_runner.hpp"

int main(int argc, char** argv) {
  using namespace zub::url::wpt;
  // Without an argument the urltestdata suite runs.
  const std::string_view suite = argc > 1 ? argv[1] : "urltestdata";
  Tally tally;
  std::string_view label;
  try {
    if (suite == "urltestdata") {
      tally = run_urltestdata(load("urltestdata.json"));
      label = "url_wpt";
    } else if (suite == "setters") {
      tally = run_setters(load("setters_tests.json"));
      label = "url_wpt_setters";
    } else if (suite == "toascii") {
      tally = run_toascii(load("toascii.json"));
      label = "url_wpt_toascii";
    } else {
      std::cerr << "unknown suite " << suite << "\n";
      // Exit code 2 marks a usage or data error, apart from 1 for failed cases.
      return 2;
    }
  } catch (const std::exception& error) {
    // A file that cannot be loaded ends the run before any count is printed.
    std::cerr << suite << ": " << error.what() << "\n";
    return 2;
  }
  std::cout << label << ": " << tally.passed << " passed, " << tally.failed << " failed\n";
  return tally.failed == 0 ? 0 : 1;
}
