#include "platform/gtk/credentials.hpp"

#include <string>
#include <string_view>

#include "url/url.hpp"

namespace zub::platform::gtk {
namespace {

// The origin as a URL: "scheme://host[:port]/"; WebKit gives an IPv6 host without its brackets.
std::string origin_text(WebKitSecurityOrigin* origin) {
  const char* scheme = webkit_security_origin_get_protocol(origin);
  const char* host = webkit_security_origin_get_host(origin);
  if (!scheme || !host) return {};
  const std::string_view name(host);
  std::string text = std::string(scheme) + "://" +
                     (name.find(':') != std::string_view::npos ? "[" + std::string(name) + "]"
                                                               : std::string(name));
  if (const guint16 port = webkit_security_origin_get_port(origin)) {
    text += ":" + std::to_string(port);
  }
  return text + "/";
}

}  // namespace

bool may_ask_for_credentials(WebKitAuthenticationRequest* request, const UrlCheck& may_show) {
  if (!may_show || webkit_authentication_request_is_for_proxy(request)) return false;
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  if (!origin) return false;
  const auto url = url::Url::parse(origin_text(origin));
  webkit_security_origin_unref(origin);
  return url && may_show(*url);
}

void answer_without_credentials(WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
}

}  // namespace zub::platform::gtk
