// Completing a sign-in through the hub, once the hub has sent the main window to a return URL.
#pragma once

#include <memory>
#include <string>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace zub::shell {

// The hub task: asks the hub which Zub it lists under zub_id, requires the listed address to be
// exactly the origin the hub sent the window to, proves it with the listed key, and delivers
// the outcome only while no Zub is paired and the sign-in is still pending.
void finish_hub_sign_in(std::string zub_id, url::Url return_url, std::shared_ptr<Shell> shell);

}  // namespace zub::shell
