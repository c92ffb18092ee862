// The basic URL parser: the state machine of the URL Standard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace zub::url {

enum class State : std::uint8_t {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Removes tab and newline bytes and replaces invalid UTF-8 with U+FFFD; storage holds the
// result when it differs from input.
std::string_view clean_input(std::string_view input, std::string& storage);

class Parser {
 public:
  // Runs the state machine over cleaned input. Without a state override url is a fresh URL;
  // with one, url is changed in place as the URL interface's setters do, and a failure may
  // leave the parts set before it.
  [[nodiscard]] static std::expected<void, std::string> run(std::string_view input, const Url* base,
                                                            Url& url,
                                                            std::optional<State> state_override);

  static bool includes_credentials(const Url& url);
  static void shorten_path(Url& url);

 private:
  Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override);

  using Result = std::expected<void, std::string>;

  [[nodiscard]] Result parse();
  // One run of the state machine for the code point c (-1 at the end of input). Returning
  // nothing goes on, unless done_ is set; an error stops the parser.
  [[nodiscard]] Result step(int c);
  [[nodiscard]] Result scheme_state(int c);
  [[nodiscard]] Result no_scheme_state(int c);
  void relative_state(int c);
  void relative_slash_state(int c);
  [[nodiscard]] Result authority_state(int c);
  [[nodiscard]] Result host_state(int c);
  [[nodiscard]] Result port_state(int c);
  void file_state(int c);
  void file_slash_state(int c);
  [[nodiscard]] Result file_host_state(int c);
  void path_start_state(int c);
  void path_state(int c);
  void opaque_path_state(int c);

  bool remaining_starts_with(char c) const;
  std::string_view rest() const;
  void set_scheme(std::string scheme);

  std::string_view input_;
  const Url* base_;
  Url& url_;
  std::optional<State> override_;
  State state_;
  std::string buffer_;
  bool special_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  bool done_ = false;
  std::ptrdiff_t pointer_ = 0;
};

}  // namespace zub::url
