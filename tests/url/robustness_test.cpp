// Mutated web-platform-tests inputs: whatever the parser and the setters are given, they
// return, and every href they produce is ASCII and parses back to itself.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace zub::url {
namespace {

std::vector<std::string> wpt_inputs() {
  std::vector<std::string> inputs;
  const auto urltestdata = wpt::load("urltestdata.json");
  for (const auto& entry : urltestdata) {
    if (entry.is_string()) continue;
    inputs.push_back(entry.at("input").get<std::string>());
    if (entry.at("base").is_string()) inputs.push_back(entry.at("base").get<std::string>());
  }
  const auto setters = wpt::load("setters_tests.json");
  for (const auto& [setter, entries] : setters.items()) {
    for (const auto& entry : entries) {
      if (!entry.is_object()) continue;  // the comment's lines
      inputs.push_back(entry.at("href").get<std::string>());
      inputs.push_back(entry.at("new_value").get<std::string>());
    }
  }
  const auto toascii = wpt::load("toascii.json");
  for (const auto& entry : toascii) {
    if (entry.is_object()) inputs.push_back("https://" + entry.at("input").get<std::string>());
  }
  return inputs;
}

// Pieces that steer the parser into its corners.
constexpr std::array<std::string_view, 44> kPieces = {
    ":",
    "/",
    "\\",
    "?",
    "#",
    "@",
    "[",
    "]",
    "%",
    "%2e",
    ".",
    "..",
    "%zz",
    "0x",
    "::",
    "\t",
    " ",
    std::string_view("\0", 1),
    "\x7f",
    "\xC3\xA9",
    "\xFF",
    "\xE2\x80",
    "xn--",
    "\xC3\x9F",
    "\xE2\x80\x8D",
    "\xD9\xA1",
    "file:",
    "http:",
    "sc:",
    "//",
    "1",
    "255",
    "65536",
    "0",
    "a",
    "Z",
    "|",
    "c:",
    "%40",
    "\xEF\xBC\x8E",
    "[::1]",
    "1.2.3.4",
};

// Mutates seed inputs deterministically: the Mersenne Twister has a fixed seed, so every run sees
// the same sequence and a failure reproduces.
class Mutator {
 public:
  explicit Mutator(const std::vector<std::string>& inputs) : inputs_(inputs) {}

  std::string next() {
    std::string text = pick_input();
    // The remainder is 0, 1 or 2, so one to three mutations.
    const int mutations = 1 + static_cast<int>(random_() % 3);
    for (int i = 0; i < mutations; ++i) mutate(text);
    return text;
  }

  std::uint32_t number() { return random_(); }

 private:
  const std::string& pick_input() { return inputs_[random_() % inputs_.size()]; }

  // Any index from 0 to the size inclusive, so an insertion can also land at the end.
  std::size_t position(const std::string& text) { return random_() % (text.size() + 1); }

  // Six kinds of change, chosen by remainder: insert a piece, erase up to four bytes, overwrite a
  // byte, copy a slice of up to seven bytes elsewhere, join this text's head to another input's
  // tail, or insert one arbitrary byte.
  void mutate(std::string& text) {
    switch (random_() % 6) {
      case 0:
        text.insert(position(text), kPieces[random_() % kPieces.size()]);
        break;
      case 1:
        // erase stops at the end of the string, so a count reaching past it is fine.
        if (!text.empty()) text.erase(random_() % text.size(), 1 + random_() % 4);
        break;
      case 2:
        if (!text.empty()) text[random_() % text.size()] = static_cast<char>(random_() % 256);
        break;
      case 3: {
        const auto start = position(text);
        // substr takes at most what remains; a start equal to the size gives an empty slice.
        const auto slice = text.substr(start, random_() % 8);
        text.insert(position(text), slice);
        break;
      }
      case 4: {
        const auto& other = pick_input();
        // The bound of size + 1 lets the other input's tail be empty as well.
        text = text.substr(0, position(text)) + other.substr(random_() % (other.size() + 1));
        break;
      }
      default:
        text.insert(position(text), 1, static_cast<char>(random_() % 256));
        break;
    }
  }

  // Held by reference, so the vector must outlive the Mutator; pick_input needs it non-empty,
  // which the test asserts.
  const std::vector<std::string>& inputs_;
  std::mt19937 random_{20261213};
};

// Returns a description of what is wrong with the URL, or nothing.
std::string check_stable(const Url& url) {
  // A URL passes when every href byte lies in 0x20..0x7E, computing its origin returns, and the
  // href reparses to exactly itself.
  const auto href = url.serialize();
  for (const char c : href) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      return "href is not printable ASCII: " + href;
    }
  }
  // The result is discarded; the call only makes origin serialization run on every URL.
  static_cast<void>(url.origin().serialize());
  const auto again = Url::parse(href);
  if (!again) return "href " + href + " does not parse: " + again.error();
  if (again->serialize() != href) return "href " + href + " reads back as " + again->serialize();
  return {};
}

void apply_setter(Url& url, std::uint32_t which, std::string_view value) {
  switch (which % 6) {
    case 0:
      url.set_host(value);
      break;
    case 1:
      url.set_hostname(value);
      break;
    case 2:
      url.set_port(value);
      break;
    case 3:
      url.set_pathname(value);
      break;
    case 4:
      url.set_search(value);
      break;
    default:
      url.set_hash(value);
      break;
  }
}

// Mutated inputs are parsed against no base or one of five bases, then one setter is applied to
// each URL that parses.
TEST(UrlRobustness, MutatedInputsParseToStableHrefs) {
  const auto inputs = wpt_inputs();
  ASSERT_GT(inputs.size(), 1000u);
  std::vector<Url> bases;
  for (const auto* base : {"http://example.org/foo/bar?q#f", "file:///C:/dir/file", "sc://h/p/q",
                           "sc:opaque", "https://[::1]:8443/"}) {
    bases.push_back(*Url::parse(base));
  }
  Mutator mutator(inputs);
  int parsed = 0;
  int problems = 0;
  constexpr int kRounds = 30000;
  // Stops after 20 problems so a broken parser does not flood the output.
  for (int round = 0; round < kRounds && problems < 20; ++round) {
    const auto input = mutator.next();
    const std::uint32_t choice = mutator.number();
    // When choice % 3 is 0 there is no base; otherwise the same number picks one of the five
    // bases.
    const Url* base = choice % 3 == 0 ? nullptr : &bases[choice % bases.size()];
    auto url = Url::parse(input, base);
    if (!url) {
      // A refused input must still come with a description.
      EXPECT_FALSE(url.error().empty()) << input;
      continue;
    }
    ++parsed;
    if (const auto problem = check_stable(*url); !problem.empty()) {
      ADD_FAILURE() << "input \"" << input << "\": " << problem;
      ++problems;
      continue;
    }
    // Empty values take the setters' own paths (removing a query or fragment, or the port).
    const auto value = choice % 8 == 1 ? std::string() : mutator.next();
    const auto before = url->serialize();
    // choice / 7 modulo 6 picks the setter; the failure message below works out the same index.
    apply_setter(*url, choice / 7, value);
    if (const auto problem = check_stable(*url); !problem.empty()) {
      ADD_FAILURE() << "setter " << (choice / 7) % 6 << " with \"" << value << "\" on " << before
                    << ": " << problem;
      ++problems;
    }
  }
  // The mutations must leave enough parsable inputs for the check to mean something.
  EXPECT_GT(parsed, kRounds / 4);
}

}  // namespace
}  // namespace zub::url
