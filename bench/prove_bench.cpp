// Figures for one whole identity proof against a dev Zub on 127.0.0.1, and for the signature
// check alone.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <string>

#include "dev-zub/dev_zub.hpp"
#include "identity/ed25519.hpp"
#include "server/prove.hpp"

namespace {

// Each iteration is one full proof: the same client proves the same dev Zub's address and key.
void prove_against_a_dev_zub(benchmark::State& state) {
  auto zub = zub::dev_zub::DevZub::start({});
  auto client = zub::server::ZubClient::build();
  if (!zub || !client) {
    state.SkipWithError("the dev Zub or the client could not start");
    return;
  }
  for (auto _ : state) {
    const auto proven = zub::server::prove(*client, zub->address(), zub->key());
    // Once a proof fails, the run is marked as an error, and the loop ends at its next check.
    if (!proven) state.SkipWithError("the proof failed");
  }
}
BENCHMARK(prove_against_a_dev_zub)->Unit(benchmark::kMicrosecond);

void verify_one_signature(benchmark::State& state) {
  // sodium_init must succeed before the key pair and the signature below are made.
  if (sodium_init() < 0) {
    state.SkipWithError("libsodium could not start");
    return;
  }
  zub::identity::Bytes32 key;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret;
  // Only the public half is passed to verify_signature; the secret key signs once before timing.
  crypto_sign_keypair(key.data(), secret.data());
  const std::string message =
      "zub-identity-v1\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\nhttps://box.lan:8443";
  zub::identity::SignatureBytes signature;
  // The detached signature is made outside the loop, so only verification is timed.
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(zub::identity::verify_signature(key, signature, message));
  }
}
BENCHMARK(verify_one_signature)->Unit(benchmark::kMicrosecond);

}  // namespace
