// One call of a command by a page, as the shell hands it to the command handler.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace zub::platform {

struct CommandCall {
  std::string name;
  // The arguments object the page sent ({} for a command without arguments).
  nlohmann::json arguments;
  // The answer to the page; exactly one of the two is called, once. resolve takes the result
  // as JSON text, reject the rejection as a JSON value.
  std::move_only_function<void(std::string)> resolve;
  std::move_only_function<void(nlohmann::json)> reject;
};

}  // namespace zub::platform
