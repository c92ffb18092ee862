/*
 * Turns one JSON message from a page into a checked command call. handle_message first classes the
 * page as local or remote by comparing its origin with home, and asks the authority whether the
 * window takes calls at all. Only then does it parse the message under the size and depth limits
 * through read_call. A second authority check covers the named command, and the handler then gets
 * a CommandCall whose resolve and reject closures format the answer with the call's id. A failure
 * before the id is known answers "null"; a later one answers with an error object.
 */
#include "platform/gtk/bridge.hpp"

#include <nlohmann/json.hpp>

#include "json/strict_json.hpp"
#include "url/url.hpp"

namespace zub::platform::gtk {
namespace {

using Json = nlohmann::json;

struct PageCall {
  Json id;
  std::string command;
  Json arguments;
};

// Yields nothing unless the text is an object with an integer "id" and a string "cmd"; a missing
// "args" becomes an empty object, so {"id":1,"cmd":"x"} reads as a call with arguments {}.
std::optional<PageCall> read_call(std::string_view text) {
  auto read = json::read_json(text, {.max_bytes = kMaxCallBytes, .max_depth = kMaxCallDepth});
  if (!read || !read->is_object()) return std::nullopt;
  auto& call = *read;
  const auto id = call.find("id");
  const auto command = call.find("cmd");
  if (id == call.end() || !id->is_number_integer() || command == call.end() ||
      !command->is_string()) {
    return std::nullopt;
  }
  const auto arguments = call.find("args");
  return PageCall{*id, command->get<std::string>(),
                  arguments == call.end() ? Json::object() : std::move(*arguments)};
}

std::string error_answer(const Json& id, const Json& error) {
  // The replace handler turns invalid UTF-8 in strings into replacement characters rather than
  // throwing from dump.
  return Json{{"id", id}, {"error", error}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

bool is_app_page(std::string_view home, std::string_view page) {
  const auto home_url = url::Url::parse(home);
  const auto page_url = url::Url::parse(page);
  // The path is ignored: only the scheme, host and port must match, so every page of home's origin
  // counts as local.
  return home_url && page_url && page_url->scheme() == home_url->scheme() &&
         page_url->host() == home_url->host() && page_url->port() == home_url->port();
}

void handle_message(const BridgeWindow& window, std::string_view page, std::string_view message,
                    Reply reply) {
  const auto origin =
      is_app_page(window.home, page) ? manifest::PageOrigin::local : manifest::PageOrigin::remote;
  // The size is checked before anything is parsed, so over-long text is never handed to the JSON
  // reader.
  if (!window.authority.admits(window.label, window.label, origin) ||
      message.size() > kMaxCallBytes) {
    reply("null");
    return;
  }
  auto call = read_call(message);
  if (!call) {
    reply("null");
    return;
  }
  const auto allowed = window.authority.check(manifest::Call{
      .command = call->command,
      .window = window.label,
      .webview = window.label,
      .origin = origin,
  });
  if (!allowed) {
    reply(error_answer(call->id, allowed.error()));
    return;
  }
  CommandCall command{
      .name = call->command,
      .arguments = std::move(call->arguments),
      // The result is JSON text already, so it goes into the answer as it is.
      .resolve = [reply, id = call->id.dump()](
                     std::string result) { reply("{\"id\":" + id + ",\"ok\":" + result + "}"); },
      .reject = [reply, id = call->id](Json error) { reply(error_answer(id, error)); },
  };
  // A missing handler, or one that returns false, rejects with "Command <name> not found", so
  // every admitted call gets an answer.
  if (!window.on_command || !window.on_command(command)) {
    command.reject(Json("Command " + command.name + " not found"));
  }
}

}  // namespace zub::platform::gtk
