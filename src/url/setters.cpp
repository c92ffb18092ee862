// The setters of the URL interface and the app's own ways to change a parsed URL.
#include "url/parser.hpp"

namespace zub::url {
namespace {

// A setter keeps whatever the URL had when the new value does not parse, so a failure is
// deliberately dropped here.
void run_setter(Url& url, std::string_view value, State state) {
  std::string storage;
  static_cast<void>(Parser::run(clean_input(value, storage), nullptr, url, state));
}

}  // namespace

void Url::set_host(std::string_view value) {
  if (has_opaque_path()) return;
  run_setter(*this, value, State::host);
}

void Url::set_hostname(std::string_view value) {
  if (has_opaque_path()) return;
  run_setter(*this, value, State::hostname);
}

void Url::set_port(std::string_view value) {
  if (!host_ || host_->kind == HostKind::empty || scheme_ == "file") return;
  if (value.empty()) {
    port_.reset();
    return;
  }
  run_setter(*this, value, State::port);
}

void Url::set_pathname(std::string_view value) {
  if (has_opaque_path()) return;
  path_.clear();
  run_setter(*this, value, State::path_start);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    query_.reset();
    return;
  }
  if (value.starts_with('?')) value.remove_prefix(1);
  query_.emplace();
  run_setter(*this, value, State::query);
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment_.reset();
    return;
  }
  if (value.starts_with('#')) value.remove_prefix(1);
  fragment_.emplace();
  run_setter(*this, value, State::fragment);
}

bool Url::replace_host(const Host& host) {
  if (has_opaque_path()) return false;
  if (is_special() && (host.kind == HostKind::empty || host.kind == HostKind::opaque)) {
    return false;
  }
  if (host.kind == HostKind::empty && (Parser::includes_credentials(*this) || port_)) {
    return false;
  }
  host_ = host;
  return true;
}

void Url::set_path_and_query_of(const Url& other) {
  if (has_opaque_path() != other.has_opaque_path()) return;
  path_ = other.path_;
  opaque_path_ = other.opaque_path_;
  // A special URL's path always has a segment: "https://h" reads back as "https://h/".
  if (is_special() && path_.empty()) path_.emplace_back();
  query_ = other.query_;
}

}  // namespace zub::url
