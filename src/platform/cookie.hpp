// A cookie as a web view keeps it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zub::platform {

enum class SameSite { None, Lax, Strict };

struct Cookie {
  std::string name{};
  std::string value{};
  std::string domain{};
  std::string path{};
  bool secure = false;
  bool http_only = false;
  std::optional<SameSite> same_site{};
  bool partitioned = false;
  // The expiry date; none for a session cookie.
  std::optional<std::chrono::system_clock::time_point> expires{};
  // Seconds to live, for a cookie being set without an expiry date.
  std::optional<std::int64_t> max_age{};

  friend bool operator==(const Cookie&, const Cookie&) = default;
};

}  // namespace zub::platform
