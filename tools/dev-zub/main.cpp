// dev-zub: runs a development Zub until interrupted, for trying the app by hand.
#include <pthread.h>

#include <charconv>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "dev-zub/dev_zub.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: dev-zub [--port N] [--bind ADDRESS] [--cert FILE --cert-key FILE]\n"
    "               [--key-file FILE] [--address URL]... [--inbox N]\n"
    "  --port      the port to listen on (default 3790)\n"
    "  --bind      the address to listen on (default 127.0.0.1)\n"
    "  --cert      serve https with this PEM certificate ...\n"
    "  --cert-key  ... and its PEM private key (plain http without them)\n"
    "  --key-file  where the Zub's Ed25519 key is kept (default dev-zub.key; made if missing)\n"
    "  --address   an address \"/trpc/identity\" reports; may be given more than once\n"
    "  --inbox     the inbox count \"/trpc/status\" reports at first (default 0)\n"
    "While it runs, a line \"inbox N\" on standard input changes the inbox count.\n";

// Accepts only text that is wholly a decimal number fitting in 32 bits: "12x" fails because
// parsing stops before the end, "" fails on the emptiness check, and "4294967296" fails as out of
// range.
std::optional<std::uint32_t> number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Each flag takes exactly one following value, so a trailing flag, an unknown flag or a bad number
// yields nothing and main prints the usage. "--address" adds to a list, while any other repeated
// flag keeps its last value.
std::optional<zub::dev_zub::Options> parse(std::span<char*> arguments) {
  zub::dev_zub::Options options;
  options.port = 3790;
  options.key_file = "dev-zub.key";
  std::optional<std::string> certificate;
  std::optional<std::string> certificate_key;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view flag = arguments[i];
    // The flag is the last argument, so it has no value to read.
    if (i + 1 == arguments.size()) return std::nullopt;
    const std::string value = arguments[++i];
    if (flag == "--port") {
      const auto port = number(value);
      // The range is checked before narrowing, so "70000" is refused rather than wrapping to 4464.
      if (!port || *port > 65535) return std::nullopt;
      options.port = static_cast<std::uint16_t>(*port);
    } else if (flag == "--bind") {
      options.bind_address = value;
    } else if (flag == "--cert") {
      certificate = value;
    } else if (flag == "--cert-key") {
      certificate_key = value;
    } else if (flag == "--key-file") {
      options.key_file = value;
    } else if (flag == "--address") {
      options.addresses.push_back(value);
    } else if (flag == "--inbox") {
      const auto inbox = number(value);
      if (!inbox) return std::nullopt;
      options.inbox = *inbox;
    } else {
      return std::nullopt;
    }
  }
  // A certificate without its key, or a key without its certificate, is refused, so TLS is
  // configured with both files or not at all.
  if (certificate.has_value() != certificate_key.has_value()) return std::nullopt;
  if (certificate) options.tls = zub::dev_zub::Tls{*certificate, *certificate_key};
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name in argv[0] is skipped, and the rest is viewed in place without copying.
  const auto options = parse(std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }

  // Interrupts are taken by sigwait below, so block them before any thread starts.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Threads created after this call inherit the blocked mask, including any the server starts.
  // SIGINT and SIGTERM therefore stay pending for sigwait instead of ending the process through
  // their default action.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto zub = zub::dev_zub::DevZub::start(*options);
  if (!zub) {
    std::cerr << "dev-zub: " << zub.error() << "\n";
    return 1;
  }
  std::cout << "Development Zub at " << zub->address() << "\n"
            << "Key fingerprint: " << zub->fingerprint() << "\n"
            << "Stop it with Ctrl+C." << std::endl;

  // The reader shares the server, which so outlives it even while the process ends.
  auto shared = std::make_shared<zub::dev_zub::DevZub>(std::move(*zub));
  // The thread reads standard input until end of file. For "inbox 7", substr(6) gives "7", so the
  // count becomes 7 and is echoed. Any other line, or "inbox x", is ignored.
  std::thread([shared] {
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.starts_with("inbox ")) continue;
      if (const auto inbox = number(std::string_view(line).substr(6))) {
        shared->set_inbox(*inbox);
        std::cout << "Inbox: " << *inbox << std::endl;
      }
    }
  }).detach();

  int received = 0;
  // Either stop signal ends the wait, and returning from main ends the process, including the
  // detached reader.
  sigwait(&stop_signals, &received);
  return 0;
}
