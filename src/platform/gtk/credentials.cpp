/*
 * Decides from the request's origin whether WebKit may show its own credentials dialog, and
 * declines a request without prompting.
 */
#include "platform/gtk/credentials.hpp"

#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "url/url.hpp"

namespace zub::platform::gtk {

bool may_ask_for_credentials(WebKitAuthenticationRequest* request, const UrlCheck& may_show) {
  // With no check given, no dialog is ever allowed; proxy authentication is always refused.
  if (!may_show || webkit_authentication_request_is_for_proxy(request)) return false;
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  if (!origin) return false;
  // WebKit's own text of the origin, "scheme://host[:port]", an IPv6 host in its brackets.
  const Chars text(webkit_security_origin_to_string(origin));
  webkit_security_origin_unref(origin);
  if (!text) return false;
  const auto url = url::Url::parse(std::string(text.get()) + "/");
  return url && may_show(*url);
}

void answer_without_credentials(WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
}

}  // namespace zub::platform::gtk
