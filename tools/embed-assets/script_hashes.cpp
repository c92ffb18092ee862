/*
 * script_hash takes the SHA-256 of the bytes and wraps its padded base64 as "'sha256-…'".
 * inline_scripts scans HTML for "<script" start tags without regard to case. It reads each tag's
 * attributes, skipping quoted values so a ">" inside quotes does not end the tag. For tags without
 * "src", it returns the text up to the next "</script". The returned views point into the html
 * argument, so that text must outlive them.
 */
#include "script_hashes.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace zub::embed_assets {
namespace {

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Position of the first case-insensitive occurrence of an ASCII word, or npos.
std::size_t find_word(std::string_view text, std::string_view word, std::size_t from) {
  // Clamping `from` makes a start past the end search an empty range and return npos.
  const auto it = std::ranges::search(text.substr(std::min(from, text.size())), word,
                                      [](char a, char b) { return lower(a) == lower(b); });
  // The match is a view into `text`, so subtracting the pointers gives its offset in the whole
  // text.
  return it.empty() ? std::string_view::npos : static_cast<std::size_t>(it.data() - text.data());
}

struct Tag {
  bool has_src = false;
  std::size_t end = std::string_view::npos;  // just past the closing ">"
};

// Reads the attributes of a start tag whose name ends at `at`.
Tag read_tag(std::string_view html, std::size_t at) {
  Tag tag;
  while (at < html.size()) {
    while (at < html.size() && (space(html[at]) || html[at] == '/')) ++at;
    if (at >= html.size()) break;
    if (html[at] == '>') {
      tag.end = at + 1;
      break;
    }
    std::string name;
    while (at < html.size() && !space(html[at]) && html[at] != '=' && html[at] != '>' &&
           html[at] != '/') {
      name += lower(html[at++]);
    }
    // Names are lowercased, so "SRC" counts, and so does a bare src with no value.
    if (name == "src") tag.has_src = true;
    while (at < html.size() && space(html[at])) ++at;
    // An attribute with no '=' has no value, so the loop moves on to the next one.
    if (at >= html.size() || html[at] != '=') continue;
    ++at;
    while (at < html.size() && space(html[at])) ++at;
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
      const auto close = html.find(html[at], at + 1);
      // An unclosed quote uses up the rest of the text, leaving tag.end at npos.
      at = close == std::string_view::npos ? html.size() : close + 1;
    } else {
      while (at < html.size() && !space(html[at]) && html[at] != '>') ++at;
    }
  }
  return tag;
}

}  // namespace

std::string script_hash(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
  // The length includes a terminating NUL: a 32-byte digest needs 44 characters plus 1.
  std::string text(sodium_base64_encoded_len(digest.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(), variant);
  text.resize(text.size() - 1);  // the terminating NUL
  return "'sha256-" + text + "'";
}

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  for (auto at = find_word(html, "<script", 0); at != std::string_view::npos;
       at = find_word(html, "<script", at)) {
    // The seven characters of "<script" are skipped. The next one must end the name, so "<scripts"
    // or "<script-x" is passed over.
    at += 7;
    if (at < html.size() && !space(html[at]) && html[at] != '>' && html[at] != '/') continue;
    const auto tag = read_tag(html, at);
    // A start tag that never closes ends the scan.
    if (tag.end == std::string_view::npos) break;
    const auto close = find_word(html, "</script", tag.end);
    // A script with no closing tag runs to the end of the text.
    const auto body_end = close == std::string_view::npos ? html.size() : close;
    if (!tag.has_src) scripts.push_back(html.substr(tag.end, body_end - tag.end));
    // The scan resumes after the body, so "<script" written inside a script's text is never taken
    // for a tag.
    at = body_end;
  }
  return scripts;
}

}  // namespace zub::embed_assets
