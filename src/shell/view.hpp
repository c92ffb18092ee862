// What the app's own pages read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "addresses/kind.hpp"
#include "shell/phase.hpp"

namespace zub::shell {

// A Zub that answered at an address and proved a key, before the user has accepted it.
struct Found {
  std::string address{};
  std::string fingerprint{};
  friend bool operator==(const Found&, const Found&) = default;
};

struct AddressView {
  std::string address{};
  addresses::Kind kind{};
  friend bool operator==(const AddressView&, const AddressView&) = default;
};

struct ZubView {
  // Empty when the saved key is not a valid key text.
  std::string fingerprint{};
  std::vector<AddressView> addresses{};
  friend bool operator==(const ZubView&, const ZubView&) = default;
};

struct View {
  Phase phase{};
  std::optional<ZubView> zub{};
  std::optional<Found> from_hub{};
  std::optional<std::string> hub_failure{};
  friend bool operator==(const View&, const View&) = default;
};

}  // namespace zub::shell
