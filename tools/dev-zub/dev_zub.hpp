// The development Zub: a small server that behaves toward the app as a Zub does. It keeps an
// Ed25519 key, answers "/identity/proof", signs a user in with the "__Host-zub" cookie, answers
// "/trpc/identity" and "/trpc/status" to that cookie only, and "/auth/sign-out". Tests start it
// in-process and can make it misbehave; the dev-zub program runs it for trying the app.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zub::dev_zub {

struct Tls {
  std::filesystem::path certificate{};  // PEM: the server's certificate (and intermediates)
  std::filesystem::path private_key{};  // PEM
};

struct Options {
  std::string bind_address = "127.0.0.1";
  std::uint16_t port = 0;    // 0: any free port
  std::optional<Tls> tls{};  // https with this certificate; plain http without
  // Where the Ed25519 key is kept, made on first start; none: a fresh key for this run only.
  std::optional<std::filesystem::path> key_file{};
  std::vector<std::string> addresses{};  // what "/trpc/identity" reports
  std::uint32_t inbox = 0;               // what "/trpc/status" reports
};

// How the answers to one path stray from the proper ones; knobs left alone change nothing.
struct Misbehaviour {
  std::chrono::milliseconds delay{};          // wait this long before answering
  bool never_answer = false;                  // hold the request without a word until the stop
  std::optional<int> status{};                // answer with this status
  std::optional<std::string> location{};      // with this Location header in place of its own
  std::optional<std::string> body{};          // in place of the proper body
  std::optional<std::string> content_type{};  // with this Content-Type
  std::optional<std::string> authenticate{};  // with this WWW-Authenticate header
  std::optional<std::string> attachment{};    // as a file to save, of this name
  bool cut_body = false;                      // announce the whole body, send half, hang up
  std::chrono::milliseconds body_stall{};     // send half the body, wait this long, send the rest
};

// How "/identity/proof" strays from a proper proof.
struct ProofTweaks {
  enum class Form {
    Object,              // {"key":…,"signature":…}
    ReorderedWithExtra,  // {"signature":…,"key":…,"extra":1}
    Array,               // [key, signature]
    ReversedArray,       // [signature, key]
  };
  Form form = Form::Object;
  std::optional<std::string> signed_address{};  // signed in place of the address asked for
  bool final_line_feed = false;                 // the signed message ends with a line feed
  bool s_plus_l = false;                        // the signature's S has L added to it
  std::size_t padded_to = 0;                    // white space after it up to this length in all
};

struct SeenRequest {
  std::string method{};
  std::string path{};
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};

  // The first value of a header, its name compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

class DevZub {
 public:
  static std::expected<DevZub, std::string> start(Options options);

  DevZub(DevZub&&) noexcept;
  DevZub& operator=(DevZub&&) noexcept;
  ~DevZub();  // stops the server; requests held or delayed are let go

  std::uint16_t port() const;
  // The server's address in the app's normal form, such as "https://127.0.0.1:40123".
  std::string address() const;
  const std::string& key() const;  // key text
  const std::string& fingerprint() const;

  void set_inbox(std::uint32_t inbox);
  void set_addresses(std::vector<std::string> addresses);
  void misbehave(std::string path, Misbehaviour misbehaviour);
  void tweak_proof(ProofTweaks tweaks);
  void behave();  // every answer proper again

  // Signs a user in as the sign-in page does; the new cookie's value.
  std::string sign_in();
  // Every request received so far, in order of arrival.
  std::vector<SeenRequest> seen() const;

 private:
  struct Impl;
  explicit DevZub(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace zub::dev_zub
