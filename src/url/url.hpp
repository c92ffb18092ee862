// A URL parser that follows the WHATWG URL Standard: parsing with and without a base,
// host parsing (IDNA through libidn2, IPv4 shorthands, IPv6), origins and serialization.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::url {

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

struct Host {
  HostKind kind = HostKind::empty;
  // The domain (ASCII, lower case) or the opaque host's text; empty for the other kinds.
  std::string name;
  std::uint32_t ipv4 = 0;
  std::array<std::uint16_t, 8> ipv6{};

  // The host serializer: a domain or opaque host as is, dotted IPv4, bracketed compressed IPv6.
  std::string serialize() const;
  friend bool operator==(const Host&, const Host&) = default;
};

// Parses a host string as the host parser does for a special (is_opaque false) or
// non-special URL. Fails with the parser's description of the problem.
[[nodiscard]] std::expected<Host, std::string> parse_host(std::string_view input, bool is_opaque);

struct Origin {
  bool opaque = true;
  std::string scheme;
  Host host;
  std::optional<std::uint16_t> port;

  // The ASCII serialization: "null" for an opaque origin.
  std::string serialize() const;
  friend bool operator==(const Origin&, const Origin&) = default;
};

class Url {
 public:
  // Parses input against an optional base. A failure carries a short English description.
  [[nodiscard]] static std::expected<Url, std::string> parse(std::string_view input,
                                                             const Url* base = nullptr);

  const std::string& scheme() const { return scheme_; }
  bool is_special() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<Host>& host() const { return host_; }
  // The explicit port; a scheme's default port is never kept.
  [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  // The serialized path ("/a/b", or the opaque path's text).
  std::string path() const;
  // Query and fragment without their leading "?" and "#"; nullopt when absent.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  Origin origin() const;
  // The URL serializer (href).
  std::string serialize(bool exclude_fragment = false) const;

  // Replaces the host with an already parsed one, keeping everything else. Refused (false)
  // when the URL has an opaque path, when the URL is special and the host is empty or opaque,
  // or when the host is empty and the URL has credentials or a port.
  bool replace_host(const Host& host);
  // The setters of the URL interface: "host", "hostname", "port", "pathname", "search" and
  // "hash". They change nothing where the standard says they return early.
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);
  // Copies the path and the query of another URL as they are (already encoded). Changes
  // nothing when exactly one of the two URLs has an opaque path.
  void set_path_and_query_of(const Url& other);

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class Parser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace zub::url
