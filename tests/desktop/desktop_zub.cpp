// A development Zub for the desktop tests, on https on 127.0.0.1 with the certificate it is given,
// on the port given or any free one, driven through standard input, one command a line:
//   "inbox N"      "/trpc/status" reports N
//   "page bridge"  "/" serves a page that calls the app's command bridge and shows the answers
//   "page frames"  "/" serves a page with a frame of another origin of the same server
//                  ("https://localhost:PORT"), a srcdoc frame and a link to another site
//   "page frame navigation"  "/" serves a page whose two frames of another origin of the same
//                  server ("/trpc/identity" there) each hold links and a form, a frame of its own
//                  that it turns against the main window, and links to that other origin
//   "page file FILE"  "/" serves the HTML in the file, as it is when the command is given
//   "redirect PATH URL"  requests for the path are answered 302 to the URL
//   "credentials PATH"  requests for the path are answered 401 with a Basic challenge and a page
//   "attachment PATH NAME"  the path, any the Zub has or not, answers with a file to save named
//                  NAME, which holds "NAME from the Zub" and a line feed
//   "stalled attachment PATH NAME"  the same, but that line 4096 times, of which the Zub sends
//                  half, then nothing more for a minute
//   "page proper"  "/" serves the Zub's own page again, and every path answers again
//   "slow PATH"    requests for the path are answered after 20 s
//   "seen PATH"    prints "seen N", the number of requests for the path so far
//   "seen METHOD PATH"  the same for requests of that method only
//   "requests"     prints "requests N", then a line "METHOD PATH" for each request so far in
//                  order, with " Cookie: C" after it when the request carried cookies
// Once it listens it prints "address A", "key K" and "fingerprint F"; after each command "ok". It
// ends when its standard input does.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dev-zub/dev_zub.hpp"

namespace {

// Shows what a page of the Zub gets from the shell: the page marker, whether the app's own
// global or the bridge's message handler is there, and the bridge's answers to three calls, the
// first a message of 2 MiB of nested arrays that a recursive reader cannot take. Its links and
// buttons ask for new windows, for this Zub and for another site, from the page and from a
// frame; one more such request is made by the script alone, with no click.
constexpr std::string_view kBridgePage = R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Bridge check</title></head>
<body><h1>Bridge check</h1>
<p id="marker">waiting</p>
<p id="deep">waiting</p>
<p id="view">waiting</p>
<p id="forget">waiting</p>
<p><a href="/elsewhere" target="_blank">This Zub in a new window</a></p>
<p><a href="https://example.com/page">Another site</a></p>
<p><a href="https://example.com/blank" target="_blank">Another site in a new window</a></p>
<p><button type="button" onclick="window.open('/by-script')">This Zub in a new window by script</button></p>
<p><button type="button" onclick="window.open('https://example.com/by-script')">Another site in a new window by script</button></p>
<iframe title="Frame" srcdoc="<button type=button onclick=&quot;window.open('https://example.com/from-frame')&quot;>Another site from a frame</button>"></iframe>
<script>
  const marker = window.__ZUB_DESKTOP__;
  document.getElementById("marker").textContent =
    "Marker: " + JSON.stringify(marker) + " frozen " + Object.isFrozen(marker) +
    ", shell global " + typeof window.__ZUB_SHELL__ +
    ", handler " + typeof (window.webkit && window.webkit.messageHandlers &&
                           window.webkit.messageHandlers.zub);
  document.addEventListener("zub:answer", (event) => {
    const answer = JSON.parse(event.detail);
    const place = { 1: "view", 2: "forget", 3: "deep" }[answer.id];
    document.getElementById(place).textContent =
      "Answer " + place + ": " + ("error" in answer ? answer.error : JSON.stringify(answer.ok));
  });
  const call = (id, cmd) => document.dispatchEvent(
    new CustomEvent("zub:invoke", { detail: JSON.stringify({ id, cmd, args: {} }) }));
  const nested = "[".repeat(1 << 20) + "]".repeat(1 << 20);
  const deep = '{"id":3,"cmd":"view","args":' + nested + "}";
  document.dispatchEvent(new CustomEvent("zub:invoke", { detail: deep }));
  document.getElementById("deep").textContent = "Deep call sent: " + deep.length + " characters";
  window.open("https://example.com/unasked");
  call(1, "view");
  call(2, "forget_zub");
</script></body></html>
)html";

// The frames are the page's own business; the link is the main window's.
std::string frames_page(std::uint16_t port) {
  return R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Frames</title></head>
<body><h1>Frames</h1>
<iframe title="Another origin" src="https://localhost:)html" +
         std::to_string(port) + R"html(/trpc/identity"></iframe>
<iframe title="Written here" srcdoc="<p>Inside the srcdoc frame</p>"></iframe>
<p><a href="https://example.com/framed">Another site</a></p>
</body></html>
)html";
}

constexpr const char* kHtml = "text/html; charset=utf-8";

// In the frames, what stays in a frame and what is the main window's; in the page, a frame of the
// page's own announces its links to the other origin and to about:blank as if it went there,
// while its clicks go nowhere, before the page's links to those addresses are followed.
std::string frame_navigation_page(std::uint16_t port) {
  const std::string other = "https://localhost:" + std::to_string(port);
  return R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Frame navigation</title></head>
<body><h1>Frame navigation</h1>
<iframe title="Link frame" src=")html" +
         other + R"html(/trpc/identity"></iframe>
<iframe title="Form frame" src=")html" +
         other + R"html(/trpc/identity"></iframe>
<iframe title="Own frame" srcdoc="<a id=go href=')html" +
         other + R"html(/trpc/status'>Go</a> <a id=blank href='about:blank'>Blank</a>"></iframe>
<p><a href=")html" +
         other + R"html(/trpc/identity">Plain link out</a></p>
<p><a href=")html" +
         other + R"html(/trpc/status">Link its frame announced</a></p>
<p><a href="about:blank">Blank link its frame announced</a></p>
<p><a href="/trpc/identity">Zub link that moves</a></p>
<script>
  const own = document.querySelector("iframe[title='Own frame']");
  own.addEventListener("load", () => {
    const frame = own.contentWindow;
    frame.addEventListener("click", (event) => event.preventDefault());
    for (let i = 0; i < 100; ++i) frame.document.getElementById("go").click();
    frame.document.getElementById("blank").click();
    const handlers = window.webkit && window.webkit.messageHandlers;
    for (const name of Object.keys(handlers || {})) {
      try {
        handlers[name].postMessage("GET )html" +
         other + R"html(/trpc/status");
      } catch {}
    }
    document.body.insertAdjacentHTML("beforeend", "<p>Own frame turned</p>");
  });
</script>
</body></html>
)html";
}

// The frame's own document: a link and forms that stay in the frame, one of them sent back here by
// its server, and a link for the top.
constexpr std::string_view kFramedPage = R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Framed</title></head>
<body><p>Framed page</p>
<p><a href="/trpc/status">Own origin</a></p>
<p><a href="https://example.com/topped" target="_top">To the top</a></p>
<form method="post" action="/auth/sign-out"><input type="hidden" name="action" value="send">
<button type="submit">Send</button></form>
<form method="post" action="/auth/sign-in"><button type="submit">Send and come back</button></form>
</body></html>
)html";

std::optional<std::uint32_t> number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const bool with_port = arguments.size() == 6 && arguments[4] == "--port";
  const auto port = with_port ? number(arguments[5]) : std::optional<std::uint32_t>(0);
  if ((arguments.size() != 4 && !with_port) || arguments[0] != "--cert" ||
      arguments[2] != "--cert-key" || !port || *port > 65535) {
    std::cerr << "usage: desktop-zub --cert FILE --cert-key FILE [--port N]\n";
    return 2;
  }
  zub::dev_zub::Options options;
  options.tls = zub::dev_zub::Tls{argv[2], argv[4]};
  options.port = static_cast<std::uint16_t>(*port);
  auto zub = zub::dev_zub::DevZub::start(options);
  if (!zub) {
    std::cerr << "desktop-zub: " << zub.error() << "\n";
    return 1;
  }
  std::cout << "address " << zub->address() << "\nkey " << zub->key() << "\nfingerprint "
            << zub->fingerprint() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.starts_with("inbox ")) {
      const auto inbox = number(std::string_view(line).substr(6));
      if (!inbox) continue;
      zub->set_inbox(*inbox);
    } else if (line == "page bridge") {
      zub->misbehave("/", {.body = std::string(kBridgePage)});
    } else if (line == "page frames") {
      zub->misbehave("/", {.body = frames_page(zub->port())});
    } else if (line == "page frame navigation") {
      zub->misbehave("/", {.body = frame_navigation_page(zub->port())});
      // Still answered with its status, which a frame shows as any page.
      zub->misbehave("/trpc/identity", {.body = std::string(kFramedPage), .content_type = kHtml});
      zub->misbehave("/auth/sign-out", {.body = "<p>Form received</p>", .content_type = kHtml});
      // Post, redirect, get: back to the frame's own page.
      zub->misbehave("/auth/sign-in", {.status = 303, .location = "/trpc/identity"});
    } else if (line.starts_with("page file ")) {
      std::ifstream file(line.substr(10));
      std::ostringstream html;
      if (!(html << file.rdbuf())) {
        std::cout << "cannot read " << line.substr(10) << std::endl;
        continue;
      }
      zub->misbehave("/", {.body = html.str()});
    } else if (line.starts_with("redirect ")) {
      const auto rest = std::string_view(line).substr(9);
      const auto space = rest.find(' ');
      if (space == std::string_view::npos) continue;
      zub->misbehave(std::string(rest.substr(0, space)),
                     {.status = 302, .location = std::string(rest.substr(space + 1))});
    } else if (line.starts_with("credentials ")) {
      zub->misbehave(line.substr(12), {.status = 401,
                                       .body = "<p>The Zub wants a password</p>",
                                       .content_type = kHtml,
                                       .authenticate = R"(Basic realm="Zub")"});
    } else if (line.starts_with("attachment ") || line.starts_with("stalled attachment ")) {
      const bool stalled = line.starts_with("stalled ");
      const auto rest = std::string_view(line).substr(line.find(' ', stalled ? 8 : 0) + 1);
      const auto space = rest.find(' ');
      if (space == std::string_view::npos) continue;
      const std::string name(rest.substr(space + 1));
      // More than WebKit reads of a body before it hands the response on.
      std::string body;
      for (int copy = 0; copy < (stalled ? 4096 : 1); ++copy) body += name + " from the Zub\n";
      zub->misbehave(
          std::string(rest.substr(0, space)),
          {.status = 200,
           .body = body,
           .content_type = "application/octet-stream",
           .attachment = name,
           .body_stall = stalled ? std::chrono::minutes(1) : std::chrono::milliseconds()});
    } else if (line == "page proper") {
      zub->behave();
    } else if (line.starts_with("slow ")) {
      // Long past the app's patience, yet each held request lets its server thread go again.
      zub->misbehave(line.substr(5), {.delay = std::chrono::seconds(20)});
    } else if (line.starts_with("seen ")) {
      const auto seen = zub->seen();
      const auto asked = std::string_view(line).substr(5);
      const auto space = asked.find(' ');
      const auto method = space == std::string_view::npos ? "" : asked.substr(0, space);
      const auto path = space == std::string_view::npos ? asked : asked.substr(space + 1);
      std::cout << "seen " << std::ranges::count_if(seen, [&](const auto& request) {
        return request.path == path && (method.empty() || request.method == method);
      }) << std::endl;
      continue;
    } else if (line == "requests") {
      const auto seen = zub->seen();
      std::cout << "requests " << seen.size() << "\n";
      for (const auto& request : seen) {
        std::cout << request.method << " " << request.path;
        if (const auto cookie = request.header("Cookie")) std::cout << " Cookie: " << *cookie;
        std::cout << "\n";
      }
      std::cout << std::flush;
      continue;
    } else {
      continue;
    }
    std::cout << "ok" << std::endl;
  }
  return 0;
}
