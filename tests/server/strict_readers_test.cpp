/*
 * Table-driven tests of the strict readers: read_proof for a proof body, and read_reply for status
 * and identity replies. Each case pairs a body with its expected reading, and an empty expectation
 * means the reader must refuse the body. The accepted forms are an object with members in any
 * order plus extra members, or an array with exactly the right number of elements. The refusals
 * cover wrong types, duplicates of a used member, anything after the value (NULs included), a
 * leading byte-order mark, trailing commas, comments, a byte that is not valid UTF-8, and deep
 * nesting.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/proof.hpp"
#include "server/reply.hpp"

namespace zub::server {
namespace {

// An empty read means read_proof must return nothing for this body.
struct ProofCase {
  std::string body;
  std::optional<std::pair<std::string, std::string>> read;  // key, signature
};

TEST(ReadProof, TakesTheAcceptedFormsOnly) {
  using Read = std::pair<std::string, std::string>;
  // A repeated "extra" is accepted while a repeated "key" or "signature" is refused, so duplicates
  // are refused only among the members the reader takes. A skipped member may hold out-of-range
  // numbers, but "01e999" is refused because a leading zero is not valid number syntax. 64 nested
  // arrays inside a skipped member are refused.
  const ProofCase cases[] = {
      {R"({"key":"k","signature":"s"})", Read{"k", "s"}},
      {R"({"signature":"s","key":"k","extra":1})", Read{"k", "s"}},
      {" \t\r\n{\"key\":\"k\",\"signature\":\"s\"} \n", Read{"k", "s"}},
      {R"({"key":"k","signature":"s","extra":1,"extra":[2]})", Read{"k", "s"}},
      {R"(["k","s"])", Read{"k", "s"}},
      {R"(["s","k"])", Read{"s", "k"}},  // the key is whatever comes first
      {R"({"key":"k"})", std::nullopt},
      {R"({"signature":"s"})", std::nullopt},
      {R"({"key":"k","signature":"s","key":"k"})", std::nullopt},
      {R"({"key":"k","signature":"s","signature":"t"})", std::nullopt},
      {R"({"key":1,"signature":"s"})", std::nullopt},
      {R"({"key":"k","signature":null})", std::nullopt},
      {R"({"key":["k"],"signature":"s"})", std::nullopt},
      {R"(["k"])", std::nullopt},
      {R"(["k","s","t"])", std::nullopt},
      {R"(["k",2])", std::nullopt},
      {R"({"key":"k","signature":"s"} x)", std::nullopt},
      {R"({"key":"k","signature":"s"}{})", std::nullopt},
      {"\xEF\xBB\xBF{\"key\":\"k\",\"signature\":\"s\"}", std::nullopt},
      {R"({"key":"k","signature":"s",})", std::nullopt},
      {R"({"key":"k","signature":"s"} // note)", std::nullopt},
      {"{\"key\":\"k\xff\",\"signature\":\"s\"}", std::nullopt},
      {R"("k")", std::nullopt},
      {"", std::nullopt},
      {"<html></html>", std::nullopt},
      // Only white space may follow the value, and a NUL is not white space.
      {std::string(R"({"key":"k","signature":"s"})") + '\0', std::nullopt},
      {std::string(R"({"key":"k","signature":"s"})") + std::string("\0junk", 5), std::nullopt},
      {std::string(R"(["k","s"])") + std::string("\0]", 2), std::nullopt},
      // A passed-over member is read whatever number it holds.
      {R"({"key":"k","signature":"s","a":1e999,"b":-1e999,"c":1e-999})", Read{"k", "s"}},
      {R"({"key":"k","signature":"s","n":123456789012345678901234567890})", Read{"k", "s"}},
      {R"({"key":"k","signature":"s","n":01e999})", std::nullopt},
      {R"({"key":"k","signature":"s","x":)" + std::string(64, '[') + std::string(64, ']') + "}",
       std::nullopt},
  };
  for (const auto& [body, read] : cases) {
    const auto proof = read_proof(body);
    // ASSERT stops the test on a presence mismatch, so the dereferences below never touch an empty
    // expectation.
    ASSERT_EQ(proof.has_value(), read.has_value()) << body;
    if (proof) {
      EXPECT_EQ(proof->key, read->first) << body;
      EXPECT_EQ(proof->signature, read->second) << body;
    }
  }
}

// The inbox count is a 32-bit unsigned integer: 4294967295 reads and 4294967296 is refused. "-0",
// "3.0" and "1e2" are refused even though each equals a whole number, so only plain unsigned
// digits count.
TEST(ReadReply, ReadsAStatusStrictly) {
  // Arrays stand in for objects by position: [[[7]]] reads like {"result":{"data":{"inbox":7}}}.
  // An array with too many elements ([3,4]) or too few ([]) is refused.
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {R"({"result":{"data":{"inbox":3}}})", 3},
      {R"([[[7]]])", 7},
      {R"({"result":[{"inbox":0}]})", 0},
      {R"({"id":1,"result":{"type":"data","data":{"inbox":9,"other":"x"}}})", 9},
      {R"({"result":{"data":{"inbox":4294967295}}})", 4294967295u},
      {"\n {\"result\":{\"data\":{\"inbox\":2}}}\r\n", 2},
      {R"({"result":{"data":{"inbox":4294967296}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":-1}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":-0}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":3.5}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":3.0}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":1e2}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":"3"}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":18446744073709551616}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":3,"inbox":4}}})", std::nullopt},
      {R"({"result":{"data":{}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":3}},"result":{"data":{"inbox":3}}})", std::nullopt},
      {R"({"result":{"data":[3,4]}})", std::nullopt},
      {R"({"result":{"data":[]}})", std::nullopt},
      {R"([[[7]]] [)", std::nullopt},
      {R"({"error":{"message":"UNAUTHORIZED"}})", std::nullopt},
      {"<!doctype html><p>Sign in</p>", std::nullopt},
      {R"({"result":{"data":{"inbox":1e999}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":123456789012345678901234567890}}})", std::nullopt},
      {R"({"result":{"data":{"inbox":5,"x":1e999,"y":-1e999}},"z":1e-999})", 5},
      {std::string(R"({"result":{"data":{"inbox":2}}})") + std::string("\0}", 2), std::nullopt},
      {R"({"result":{"data":{"inbox":2}},"x":)" + std::string(100, '[') + std::string(100, ']') +
           "}",
       std::nullopt},
  };
  for (const auto& [body, inbox] : cases) {
    // read_reply is chosen by reply type, and the status case only checks the inbox field.
    const auto status = read_reply<ZubStatus>(body);
    ASSERT_EQ(status.has_value(), inbox.has_value()) << body;
    if (status) {
      EXPECT_EQ(status->inbox, *inbox) << body;
    }
  }
}

// addresses must be an array of strings: an empty array reads as no addresses. A single string,
// null, a non-string element or a misspelled member name is refused.
TEST(ReadReply, ReadsAnIdentityStrictly) {
  using Addresses = std::vector<std::string>;
  const std::pair<std::string, std::optional<Addresses>> cases[] = {
      {R"({"result":{"data":{"addresses":["https://a.example","http://b"]}}})",
       Addresses{"https://a.example", "http://b"}},
      {R"({"result":{"data":{"addresses":[]}}})", Addresses{}},
      {R"([[[["https://a.example"]]]])", Addresses{"https://a.example"}},
      {R"({"result":{"data":{"addresses":["https://a.example",3]}}})", std::nullopt},
      {R"({"result":{"data":{"addresses":"https://a.example"}}})", std::nullopt},
      {R"({"result":{"data":{"addresses":null}}})", std::nullopt},
      {R"({"result":{"data":{"address":["https://a.example"]}}})", std::nullopt},
  };
  for (const auto& [body, addresses] : cases) {
    const auto identity = read_reply<ZubIdentity>(body);
    ASSERT_EQ(identity.has_value(), addresses.has_value()) << body;
    if (identity) {
      // Order matters: the addresses must come back in the order the body lists them.
      EXPECT_EQ(identity->addresses, *addresses) << body;
    }
  }
}

}  // namespace
}  // namespace zub::server
