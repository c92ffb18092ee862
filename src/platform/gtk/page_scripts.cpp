#include "platform/gtk/page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace zub::platform::gtk {
namespace {

std::string literal(std::string_view text) {
  return nlohmann::json(text).dump();
}

}  // namespace

std::string bridge_script() {
  return std::string(R"js((() => {
  const handler = window.webkit.messageHandlers.)js") +
         kBridgeHandler + R"js(;
  document.addEventListener("zub:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    handler.postMessage(JSON.stringify({ page: location.href, call: event.detail })).then((answer) => {
      if (typeof answer === "string") {
        document.dispatchEvent(new CustomEvent("zub:answer", { detail: answer }));
      }
    });
  });
})();
)js";
}

std::string page_shell_script(std::string_view app_scheme, std::string_view app_host,
                              std::string_view label) {
  return "(() => {\n  if (location.protocol !== " + literal(std::string(app_scheme) + ":") +
         " || location.host !== " + literal(app_host) +
         ") return;\n  const label = " + literal(label) + ";" + R"js(
  const waiting = new Map();
  let next = 0;
  document.addEventListener("zub:answer", (event) => {
    let answer;
    try {
      answer = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = answer && waiting.get(answer.id);
    if (!call) return;
    waiting.delete(answer.id);
    if ("ok" in answer) call.resolve(answer.ok);
    else call.reject(answer.error);
  });
  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = ++next;
      const call = JSON.stringify({ id, cmd, args: args === undefined ? {} : args });
      waiting.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("zub:invoke", { detail: call }));
    });
  Object.defineProperty(window, "__ZUB_SHELL__", { value: Object.freeze({ invoke, label }) });
})();
)js";
}

}  // namespace zub::platform::gtk
