/*
 * Builds the three page scripts as JavaScript text, each an immediately invoked function so that
 * its names stay out of the page's globals. Constants from the C++ side are written in as
 * literals. The page shell script and the bridge script speak only through the document's
 * "zub:invoke" and "zub:answer" events, whose details are JSON text carrying an id that the answer
 * repeats.
 */
#include "platform/gtk/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include "manifest/authority.hpp"
#include "platform/gtk/bridge.hpp"
#include "platform/gtk/frame_navigations.hpp"

namespace zub::platform::gtk {
namespace {

// A JSON string literal, which JavaScript reads as the same string: quotes and backslashes come
// out escaped, so a"b gives "a\"b". Text that is not valid UTF-8 makes dump throw.
std::string literal(std::string_view text) {
  return nlohmann::json(text).dump();
}

// A script expression: whether the page is of the app's own origin.
std::string is_app_page_expression(std::string_view app_scheme, std::string_view app_host) {
  // The protocol carries a trailing colon, hence the one added; with scheme "zub" and host "app"
  // this reads location.protocol === "zub:" && location.host === "app". The host includes any
  // non-default port.
  return "location.protocol === " + literal(std::string(app_scheme) + ":") +
         " && location.host === " + literal(app_host);
}

}  // namespace

// On the app's pages, appPage being fixed once at document start, each string call is posted
// unread and only a string reply returns as "zub:answer". Elsewhere, a call over the limit, not
// JSON, or lacking an integer id and a string cmd gets no answer; any other is answered with its
// id and an error of the refusal words around its cmd.
std::string bridge_script(std::string_view app_scheme, std::string_view app_host) {
  return "(() => {\n  const appPage = " + is_app_page_expression(app_scheme, app_host) +
         ";\n  const handler = window.webkit.messageHandlers." + kBridgeHandler +
         ";\n  const longest = " + std::to_string(kMaxCallBytes) +
         ";\n  const refusal = (cmd) => " + literal(manifest::kRefusalBefore) + " + cmd + " +
         literal(manifest::kRefusalAfter) + ";" + R"js(
  const answer = (text) => document.dispatchEvent(new CustomEvent("zub:answer", { detail: text }));
  document.addEventListener("zub:invoke", (event) => {
    const call = event.detail;
    if (typeof call !== "string") return;
    if (appPage) {
      handler.postMessage(call).then((reply) => {
        if (typeof reply === "string") answer(reply);
      });
      return;
    }
    if (call.length > longest) return;
    let read;
    try {
      read = JSON.parse(call);
    } catch {
      return;
    }
    if (read === null || !Number.isInteger(read.id) || typeof read.cmd !== "string") return;
    answer(JSON.stringify({ id: read.id, error: refusal(read.cmd) }));
  });
})();
)js";
}

// Returns at once in the top frame. In a sub-frame, bubbling window listeners announce a left
// click on a link with an href, no download attribute and a target naming this frame, as "GET
// href"; and a submission of a form whose method is not dialog and whose target is this frame, the
// submitter's formmethod, formtarget and formaction winning over the form's. A GET form goes to
// its action with the fields as the query; other methods to the action alone.
std::string frame_script() {
  // formEncoded writes only ASCII: space as +, all but letters, digits and *-._ as upper-case %XX,
  // so a field named "a b&" gives a+b%26; other characters are left to resolved.
  return std::string("(() => {\n  if (window === window.top) return;") +
         "\n  const handler = window.webkit.messageHandlers." + kFrameHandler + ";" +
         "\n  const unseenClick = " + literal(kUnseenClick) + ";" + R"js(
  const announce = (method, url) => handler.postMessage(method + " " + url);
  // Where a link or a form without a target of its own goes: the base element's target. A
  // frame's own name is case-sensitive, the keywords are not.
  const thisFrame = (target) => {
    const base = document.querySelector("base[target]");
    const name = target || (base ? base.target : "");
    const keyword = name.toLowerCase();
    return keyword === "" || keyword === "_self" || name === window.name;
  };
  // A URL as the document resolves it, with its base and its encoding, which a query's
  // characters are written in: what WebKit navigates to.
  const resolved = (text) => {
    const anchor = document.createElement("a");
    anchor.setAttribute("href", text);
    return anchor.href;
  };
  const linkOf = (node) => {
    if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) {
      return node.hasAttribute("href") ? { href: node.href, target: node.target, node } : null;
    }
    if (node instanceof SVGAElement) {
      const href = node.href.baseVal;
      return node.hasAttribute("href") || node.hasAttributeNS("http://www.w3.org/1999/xlink", "href")
        ? { href: resolved(href), target: node.target.baseVal, node }
        : null;
    }
    return null;
  };
  // The elements a shadow root may be attached to: a custom one, or one of these.
  const shadowHosts = new Set(["ARTICLE", "ASIDE", "BLOCKQUOTE", "BODY", "DIV", "FOOTER", "H1",
    "H2", "H3", "H4", "H5", "H6", "HEADER", "MAIN", "NAV", "P", "SECTION", "SPAN"]);
  const mayHoldShadow = (node) =>
    node instanceof HTMLElement && !node.shadowRoot &&
    (shadowHosts.has(node.tagName) || node.localName.includes("-"));
  // A form's own properties, which its fields of the same names hide from it.
  const formProperty = (form, name) =>
    Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, name).get.call(form);
  // application/x-www-form-urlencoded in the document's encoding, as WebKit sends a GET form:
  // the ASCII characters written here, the others by the document's URL parser.
  const formEncoded = (text) =>
    text.replace(/[\x00-\x7f]/g, (c) =>
      c === " " ? "+" : /[A-Za-z0-9*\-._]/.test(c) ? c : "%" + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0"));
  const getQuery = (action, form, by) => {
    const pairs = [];
    for (const [name, value] of new FormData(form, by)) {
      pairs.push(formEncoded(name) + "=" + formEncoded(typeof value === "string" ? value : value.name));
    }
    const url = new URL(action);
    url.hash = "";
    url.search = "";
    return resolved(url.href + "?" + pairs.join("&"));
  };
  // On the window, late on the way up: a click or a submission the page stopped on its way is
  // not announced. One that a window listener the page added later stops is announced all the
  // same, so the window still decides the main frame's response.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    let link = null;
    for (const node of event.composedPath()) if (!link) link = linkOf(node);
    if (!link) {
      // A link in a closed shadow root shows only its host here.
      if (event.isTrusted && mayHoldShadow(event.composedPath()[0])) handler.postMessage(unseenClick);
      return;
    }
    if (link.node.hasAttribute("download") || !thisFrame(link.target)) return;
    announce("GET", link.href);
  });
  window.addEventListener("submit", (event) => {
    const form = event.target;
    const by = event.submitter;
    if (event.defaultPrevented || !(form instanceof HTMLFormElement)) return;
    const own = (attribute) => by && by.hasAttribute("form" + attribute);
    const method = (own("method") ? by.formMethod : formProperty(form, "method")).toUpperCase();
    const target = own("target") ? by.formTarget : formProperty(form, "target");
    if (method === "DIALOG" || !thisFrame(target)) return;
    const action = own("action") ? by.formAction : formProperty(form, "action");
    announce(method, method === "GET" ? getQuery(action, form, by) : new URL(action).href);
  });
})();
)js";
}

// invoke numbers calls from 1, keeps each resolve and reject under its id and sends {id, cmd,
// args}, args being {} when left out. An answer is matched by id once: an ok member resolves, else
// it rejects with its error; unparsable or unknown answers are dropped, and an unanswered call
// never settles.
std::string page_shell_script(std::string_view app_scheme, std::string_view app_host,
                              std::string_view label) {
  // A property given only a value is not writable, enumerable or configurable, and the object is
  // frozen, so page code can replace neither invoke nor label.
  return "(() => {\n  if (!(" + is_app_page_expression(app_scheme, app_host) +
         ")) return;\n  const label = " + literal(label) + ";" + R"js(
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
