// A page's request for credentials (HTTP authentication): WebKit asks the user with a dialog of
// its own, before the window has decided anything about the page that asks.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/window_options.hpp"

namespace zub::platform::gtk {

// Whether WebKit may ask the user for the request's credentials: only for an origin the window
// may show. One that does not parse, or a proxy's, may not.
bool may_ask_for_credentials(WebKitAuthenticationRequest* request, const UrlCheck& may_show);

// Goes on without credentials, so that the page or the frame that asked gets its answer (a 401)
// and no dialog shows.
void answer_without_credentials(WebKitAuthenticationRequest* request);

}  // namespace zub::platform::gtk
