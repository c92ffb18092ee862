/*
 * Serves the app's own pages through a custom WebKit URI scheme. register_asset_scheme gives
 * WebKit the answer callback together with a heap Source that points at the caller's assets and
 * policy, and WebKit deletes that Source through the destroy function it is handed. Each request
 * goes through a URL check, then a serve_page lookup, then a response whose body is kept alive by
 * GBytes and whose headers come from response_headers. A URL off kAppHost, one with a port, or a
 * path serve_page does not find ends in a not-found error.
 */
#include "platform/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include "manifest/serve_page.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "url/url.hpp"

namespace zub::platform::gtk {
namespace {

// Holds references, not copies, so the assets and the policy must stay alive as long as the scheme
// is registered.
struct Source {
  const manifest::PageAssets& assets;
  const std::string& policy;
};

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* source = static_cast<const Source*>(data);
  const auto url = url::Url::parse(webkit_uri_scheme_request_get_uri(request));
  if (!url || !url->host() || url->host()->serialize() != kAppHost || url->port()) {
    fail(request, G_IO_ERROR_NOT_FOUND, "no such page");
    return;
  }
  auto page = manifest::serve_page(source->assets, source->policy, url->path());
  if (!page) {
    fail(request, G_IO_ERROR_NOT_FOUND, "no such page");
    return;
  }
  // The body is moved to the heap so that GBytes can point at it without a copy; the free function
  // deletes the vector when the last reference to the bytes goes.
  auto* body = new std::vector<std::uint8_t>(std::move(page->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer held) { delete static_cast<std::vector<std::uint8_t>*>(held); }, body);
  const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  // The memory stream keeps its own reference to the bytes, so dropping this one leaves the body
  // alive until the stream is freed; the size is read before for that reason.
  g_bytes_unref(bytes);
  const auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), page->content_type.c_str());
  // Every response built here is a 200, because a missing page has already failed above.
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), response_headers(*page));
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// Only a page with a security policy gets a header; for any other page the header set is empty.
SoupMessageHeaders* response_headers(const manifest::ServedPage& page) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (page.content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                page.content_security_policy->c_str());
  }
  return headers;
}

void register_asset_scheme(WebKitWebContext* context, const manifest::PageAssets& assets,
                           const std::string& policy) {
  const std::string scheme(kAppScheme);
  // From here WebKit owns the Source and deletes it through the lambda.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), answer, new Source{assets, policy},
      [](gpointer source) { delete static_cast<Source*>(source); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zub::platform::gtk
