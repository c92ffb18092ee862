/*
 * Parses any text as a URL alone and against a fixed base, serializes each result and its origin,
 * and checks that each serialized href parses again on its own.
 */
#include "fuzz_input.hpp"
#include "url/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  static const auto base = zub::url::Url::parse("https://box.example/a/b?c#d");
  const auto url = zub::url::Url::parse(text);
  const auto relative = zub::url::Url::parse(text, &*base);
  for (const auto* parsed : {&url, &relative}) {
    if (*parsed) {
      const auto href = (*parsed)->serialize();
      (*parsed)->origin().serialize();
      zub::fuzz::check(zub::url::Url::parse(href).has_value(), "an href parses again");
    }
  }
  return 0;
}
