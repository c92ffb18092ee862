/*
 * Runs the URL Standard's basic URL parser as a byte-level state machine. Url::parse trims and
 * cleans the text, then Parser::run builds a Parser. Its parse loop feeds one byte at a time, or
 * -1 at the end, to step, which dispatches on state_. States share buffer_ for text gathered so
 * far and move pointer_ back to have a byte, or a whole span, reread by the next state. A state
 * override starts the machine mid-way for setters, keeps '?' and '#' out of the query and fragment
 * transitions, and sets done_ to stop once its component is written.
 */
#include "url/parser.hpp"

#include <algorithm>
#include <utility>

#include "url/percent_encoding.hpp"
#include "url/scheme.hpp"
#include "url/utf8.hpp"

namespace zub::url {
namespace {

// -1 never equals a byte, because bytes are read as unsigned char (0 to 255).
constexpr int kEof = -1;

bool is_ascii_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}
bool is_tab_or_newline(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

// Accepts '|' as well as ':' after the letter; the normalized form below accepts only ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  // The drive letter must end the text or be followed by a path, query or fragment delimiter:
  // "C:/x" and "C:" qualify, "C:x" does not.
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// lower must already be lowercase; only a is folded.
bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// Dot segments may be percent-encoded in any case, so ".%2E" counts as "..".
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

}  // namespace

// The stripped copy is built in storage only when a tab or newline occurs. The repair counts as a
// change when repair_utf8 returns a view of other memory, and the repaired copy then moves into
// storage. The returned view points into input or into storage, so storage must outlive it.
std::string_view clean_input(std::string_view input, std::string& storage) {
  std::string_view text = input;
  if (std::any_of(input.begin(), input.end(), is_tab_or_newline)) {
    storage.clear();
    for (const char c : input) {
      if (!is_tab_or_newline(c)) storage += c;
    }
    text = storage;
  }
  std::string repaired;
  if (repair_utf8(text, repaired).data() != text.data()) {
    storage = std::move(repaired);
    return storage;
  }
  return text;
}

std::expected<Url, std::string> Url::parse(std::string_view input, const Url* base) {
  // Bytes up to 0x20 are C0 controls and space. The cast keeps bytes 0x80 and above from counting
  // as negative chars.
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  // Declared here so it outlives the run, because the cleaned view may point into it.
  std::string storage;
  Url url;
  const auto result = Parser::run(clean_input(input, storage), base, url, std::nullopt);
  if (!result) return std::unexpected(result.error());
  return url;
}

// special_ is read from url, so an override on an existing URL starts with that URL's scheme kind.
Parser::Parser(std::string_view input, const Url* base, Url& url,
               std::optional<State> state_override)
    : input_(input),
      base_(base),
      url_(url),
      override_(state_override),
      state_(state_override.value_or(State::scheme_start)),
      special_(url.is_special()) {}

std::expected<void, std::string> Parser::run(std::string_view input, const Url* base, Url& url,
                                             std::optional<State> state_override) {
  return Parser(input, base, url, state_override).parse();
}

bool Parser::includes_credentials(const Url& url) {
  return !url.username_.empty() || !url.password_.empty();
}

void Parser::shorten_path(Url& url) {
  if (url.scheme_ == "file" && url.path_.size() == 1 &&
      is_normalized_windows_drive_letter(url.path_[0])) {
    return;
  }
  if (!url.path_.empty()) url.path_.pop_back();
}

bool Parser::remaining_starts_with(char c) const {
  const auto next = static_cast<std::size_t>(pointer_ + 1);
  return next < input_.size() && input_[next] == c;
}

std::string_view Parser::rest() const {
  // The clamp gives an empty view when pointer_ is at or past the end; a pointer of -1 converts to
  // the largest size_t and is clamped too.
  return input_.substr(std::min(static_cast<std::size_t>(pointer_), input_.size()));
}

void Parser::set_scheme(std::string scheme) {
  url_.scheme_ = std::move(scheme);
  // special_ must follow every scheme change, since later states branch on it.
  special_ = is_special_scheme(url_.scheme_);
}

Parser::Result Parser::parse() {
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  while (true) {
    const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
    // A state that decrements pointer_ makes the ++ below land on the same byte, handing it to the
    // new state. At the end of input, the end marker is delivered again in the same way. The loop
    // stops only when done_ is set or a step leaves pointer_ at or past the end.
    if (auto result = step(c); !result) return result;
    if (done_ || pointer_ >= size) return {};
    ++pointer_;
  }
}

Parser::Result Parser::step(int c) {
  switch (state_) {
    case State::scheme_start:
      if (is_ascii_alpha(c)) {
        buffer_ += ascii_lower(c);
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        // No byte is consumed; the same byte is reread in no_scheme.
        --pointer_;
      }
      return {};
    case State::scheme:
      return scheme_state(c);
    case State::no_scheme:
      return no_scheme_state(c);
    case State::special_relative_or_authority:
      // "//" after a special scheme matching the base starts an authority; anything else is
      // relative to the base.
      if (c == '/' && remaining_starts_with('/')) {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
      } else {
        state_ = State::relative;
        --pointer_;
      }
      return {};
    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        --pointer_;
      }
      return {};
    case State::relative:
      relative_state(c);
      return {};
    case State::relative_slash:
      relative_slash_state(c);
      return {};
    case State::special_authority_slashes:
      state_ = State::special_authority_ignore_slashes;
      if (c == '/' && remaining_starts_with('/')) {
        ++pointer_;
      } else {
        --pointer_;
      }
      return {};
    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        --pointer_;
      }
      return {};
    case State::authority:
      return authority_state(c);
    case State::host:
    case State::hostname:
      return host_state(c);
    case State::port:
      return port_state(c);
    case State::file:
      file_state(c);
      return {};
    case State::file_slash:
      file_slash_state(c);
      return {};
    case State::file_host:
      return file_host_state(c);
    case State::path_start:
      path_start_state(c);
      return {};
    case State::path:
      path_state(c);
      return {};
    case State::opaque_path:
      opaque_path_state(c);
      return {};
    case State::query:
      // With an override, a '#' stays in the query and is encoded by the query set.
      if (!override_ && c == '#') {
        url_.fragment_.emplace();
        state_ = State::fragment;
      } else if (c != kEof) {
        // Special schemes also encode the apostrophe in queries.
        append_percent_encoded(*url_.query_, static_cast<char>(c),
                               special_ ? EncodeSet::special_query : EncodeSet::query);
      }
      return {};
    case State::fragment:
      if (c != kEof)
        append_percent_encoded(*url_.fragment_, static_cast<char>(c), EncodeSet::fragment);
      return {};
  }
  return {};
}

Parser::Result Parser::scheme_state(int c) {
  if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += ascii_lower(c);
    return {};
  }
  if (c != ':') {
    // Not a scheme after all: read the whole input again as a relative URL.
    buffer_.clear();
    state_ = State::no_scheme;
    // Set to -1 because the loop increments before reading, so the next byte read is input_[0].
    pointer_ = -1;
    return {};
  }
  // std::exchange leaves buffer_ empty for later states.
  set_scheme(std::exchange(buffer_, {}));
  if (url_.scheme_ == "file") {
    state_ = State::file;
  } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
    state_ = State::special_relative_or_authority;
  } else if (special_) {
    state_ = State::special_authority_slashes;
  } else if (remaining_starts_with('/')) {
    state_ = State::path_or_authority;
    ++pointer_;
  } else {
    url_.opaque_path_.emplace();
    state_ = State::opaque_path;
  }
  return {};
}

Parser::Result Parser::no_scheme_state(int c) {
  // Only a fragment-only reference such as "#x" can resolve against a base with an opaque path.
  if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
    return std::unexpected("relative URL without a base");
  }
  if (base_->has_opaque_path()) {
    set_scheme(base_->scheme_);
    url_.opaque_path_ = base_->opaque_path_;
    url_.query_ = base_->query_;
    // pointer_ is not moved back, so the '#' is consumed here and the fragment starts at the next
    // byte.
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else {
    state_ = base_->scheme_ == "file" ? State::file : State::relative;
    --pointer_;
  }
  return {};
}

void Parser::relative_state(int c) {
  set_scheme(base_->scheme_);
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::relative_slash;
    return;
  }
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  if (c == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (c != kEof) {
    url_.query_.reset();
    shorten_path(url_);
    state_ = State::path;
    --pointer_;
  }
}

void Parser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = State::authority;
  } else {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
    state_ = State::path;
    --pointer_;
  }
}

Parser::Result Parser::authority_state(int c) {
  if (c == '@') {
    // A later '@' makes the earlier one part of the userinfo: "a@b@c" gives username "a%40b" and
    // host "c", since '%' is outside the userinfo set.
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (const char b : buffer_) {
      // Only the first ':' splits username from password; later colons are encoded into the
      // password.
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_, b,
                             EncodeSet::userinfo);
    }
    buffer_.clear();
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
    if (at_sign_seen_ && buffer_.empty()) return std::unexpected("empty host");
    // Rewinds to the first byte of the host text. At the '/' of "user@host/", the buffer holds
    // "host", so pointer_ drops by 5 and the loop's ++ lands on 'h'. Without an '@', the whole
    // buffer, port included, is reread.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::host;
  } else {
    buffer_ += static_cast<char>(c);
  }
  return {};
}

Parser::Result Parser::host_state(int c) {
  if (override_ && url_.scheme_ == "file") {
    --pointer_;
    state_ = State::file_host;
    return {};
  }
  // Colons inside brackets belong to an IPv6 literal, not to a port.
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return std::unexpected("empty host");
    if (override_ == State::hostname) return std::unexpected("a port in a host name");
    auto host = parse_host(buffer_, !special_);
    if (!host) return std::unexpected(std::move(host.error()));
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::port;
    return {};
  }
  if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
    // The delimiter is reread by path_start.
    --pointer_;
    if (special_ && buffer_.empty()) return std::unexpected("empty host");
    if (override_ && buffer_.empty() && (includes_credentials(url_) || url_.port_)) {
      return std::unexpected("an empty host with credentials or a port");
    }
    auto host = parse_host(buffer_, !special_);
    if (!host) return std::unexpected(std::move(host.error()));
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::path_start;
    // Setters that override the host stop here.
    done_ = override_.has_value();
    return {};
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_ += static_cast<char>(c);
  return {};
}

Parser::Result Parser::port_state(int c) {
  if (is_ascii_digit(c)) {
    buffer_ += static_cast<char>(c);
    return {};
  }
  // With an override, any other byte also ends the port, so a setter keeps only the leading
  // digits.
  if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\') || override_) {
    if (!buffer_.empty()) {
      std::uint32_t port = 0;
      for (const char digit : buffer_) {
        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
        // The check runs per digit, so the value stays below 655360 and cannot wrap.
        if (port > 65535) return std::unexpected("invalid port number");
      }
      const auto value = static_cast<std::uint16_t>(port);
      if (default_port(url_.scheme_) == value) {
        url_.port_.reset();
      } else {
        url_.port_ = value;
      }
      buffer_.clear();
      if (override_) {
        done_ = true;
        return {};
      }
    }
    // With an override, an empty port is an error.
    if (override_) return std::unexpected("invalid port number");
    state_ = State::path_start;
    --pointer_;
    return {};
  }
  // A byte that is neither a digit nor a delimiter, as in "h:8a", is an error.
  return std::unexpected("invalid port number");
}

void Parser::file_state(int c) {
  set_scheme("file");
  url_.host_.emplace();
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
    return;
  }
  if (base_ == nullptr || base_->scheme_ != "file") {
    state_ = State::path;
    --pointer_;
    return;
  }
  url_.host_ = base_->host_;
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  if (c == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (c != kEof) {
    url_.query_.reset();
    // A reference that starts with a drive letter replaces the base path rather than shortening
    // it.
    if (!starts_with_windows_drive_letter(rest())) {
      shorten_path(url_);
    } else {
      url_.path_.clear();
    }
    state_ = State::path;
    --pointer_;
  }
}

void Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    return;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    if (!starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
        is_normalized_windows_drive_letter(base_->path_[0])) {
      url_.path_.push_back(base_->path_[0]);
    }
  }
  state_ = State::path;
  --pointer_;
}

Parser::Result Parser::file_host_state(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_ += static_cast<char>(c);
    return {};
  }
  --pointer_;
  if (!override_ && is_windows_drive_letter(buffer_)) {
    // The drive letter is the path's first segment, not a host; the buffer carries it there.
    state_ = State::path;
    return {};
  }
  if (buffer_.empty()) {
    url_.host_.emplace();
  } else {
    auto host = parse_host(buffer_, !special_);
    if (!host) return std::unexpected(std::move(host.error()));
    // "localhost" becomes the same Host{} the empty-buffer branch stores.
    if (host->kind == HostKind::domain && host->name == "localhost") *host = Host{};
    url_.host_ = std::move(*host);
    buffer_.clear();
  }
  done_ = override_.has_value();
  state_ = State::path_start;
  return {};
}

void Parser::path_start_state(int c) {
  if (special_) {
    state_ = State::path;
    // A leading slash is consumed; any other byte is reread as the first byte of the path.
    if (c != '/' && c != '\\') --pointer_;
  } else if (!override_ && c == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (!override_ && c == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (c != kEof) {
    state_ = State::path;
    if (c != '/') --pointer_;
  } else if (override_ && !url_.host_) {
    url_.path_.emplace_back();
  }
}

void Parser::path_state(int c) {
  const bool slash = c == '/' || (special_ && c == '\\');
  // In override mode, '?' and '#' belong to the path and are percent-encoded.
  if (c != kEof && !slash && (override_ || (c != '?' && c != '#'))) {
    append_percent_encoded(buffer_, static_cast<char>(c), EncodeSet::path);
    return;
  }
  // For "/a/b/..", ".." at the end shortens the path to ["a"] and adds an empty segment, which
  // serializes as "/a/". Before a slash, no segment is added.
  if (is_double_dot_segment(buffer_)) {
    shorten_path(url_);
    if (!slash) url_.path_.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) url_.path_.emplace_back();
  } else {
    if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
      // Normalizes "C|" to "C:" in the first segment of a file path.
      buffer_[1] = ':';
    }
    url_.path_.push_back(std::move(buffer_));
  }
  // The moved-from buffer_ has an unspecified value, so it is cleared before reuse.
  buffer_.clear();
  if (c == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  }
}

void Parser::opaque_path_state(int c) {
  if (c == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (c == ' ') {
    // A space just before the query or fragment is encoded, so that it survives serializing.
    *url_.opaque_path_ += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
  } else if (c != kEof) {
    // Only controls and non-ASCII bytes are encoded in opaque paths.
    append_percent_encoded(*url_.opaque_path_, static_cast<char>(c), EncodeSet::c0_control);
  }
}

}  // namespace zub::url
