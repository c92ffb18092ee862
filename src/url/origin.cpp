// The origin of a URL and its ASCII serialization.
#include "url/url.hpp"

namespace zub::url {

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL's origin is that of the URL in its path, when that is an http(s) URL.
    const auto inner = Url::parse(path());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return Origin{};
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    return Origin{
        .opaque = false, .scheme = scheme_, .host = host_.value_or(Host{}), .port = port_};
  }
  return Origin{};
}

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme;
  out += "://";
  out += host.serialize();
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

}  // namespace zub::url
