/*
 * Reads a saved pairing from a file or from text, and gives a SavedZub, none, or an error message.
 * load_zub reads the file with a cap of one byte past the limit and hands the text to
 * read_pairing. read_pairing parses it strictly and accepts either an object with "key",
 * "addresses" and an optional "last", or a three-element array in that order. Both shapes end in
 * from_parts, which checks each field's type; load_zub puts the path in front of every error.
 */
#include "json/strict_json.hpp"
#include "pairing/saved_zub.hpp"
#include "runtime/file_io.hpp"

namespace zub::pairing {
namespace {

using json::Json;

// Keeps the array's strings in their order. An empty array gives an empty list, and any element
// that is not a string fails the whole list.
std::expected<std::vector<std::string>, std::string> string_list(const Json& value) {
  if (!value.is_array()) return std::unexpected("\"addresses\" must be an array of strings");
  std::vector<std::string> list;
  for (const auto& item : value) {
    if (!item.is_string()) return std::unexpected("\"addresses\" must be an array of strings");
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::expected<SavedZub, std::string> from_parts(const Json& key, const Json& addresses,
                                                const Json* last) {
  if (!key.is_string()) return std::unexpected("\"key\" must be a string");
  auto list = string_list(addresses);
  if (!list) return std::unexpected(list.error());
  SavedZub zub{.key = key.get<std::string>(), .addresses = std::move(*list), .last = {}};
  // A missing "last" (a null pointer) and an explicit null both leave last empty; only a string
  // sets it.
  if (last && !last->is_null()) {
    if (!last->is_string()) return std::unexpected("\"last\" must be null or a string");
    zub.last = last->get<std::string>();
  }
  return zub;
}

// The three members that are read must occur once each; "last" may be missing.
std::expected<SavedZub, std::string> from_object(const Json& object) {
  for (const char* name : {"key", "addresses", "last"}) {
    // A name that is present but for which sole_member gives no value is reported as a duplicate,
    // before the missing-member checks below can report it as missing.
    if (object.contains(name) && !json::sole_member(object, name)) {
      return std::unexpected("duplicate key \"" + std::string(name) + "\"");
    }
  }
  const Json* key = json::sole_member(object, "key");
  const Json* addresses = json::sole_member(object, "addresses");
  if (key == nullptr) return std::unexpected("missing \"key\"");
  if (addresses == nullptr) return std::unexpected("missing \"addresses\"");
  return from_parts(*key, *addresses, json::sole_member(object, "last"));
}

}  // namespace

std::expected<std::optional<SavedZub>, std::string> read_pairing(std::string_view text) {
  auto value = json::read_occurrences(text, {.max_bytes = kMaxPairingFileBytes});
  if (!value) return std::unexpected(value.error());
  if (value->is_null()) return std::nullopt;
  std::expected<SavedZub, std::string> zub =
      std::unexpected("expected null, an object or an array");
  if (value->is_object()) {
    zub = from_object(*value);
  } else if (value->is_array()) {
    // In the array form, position 2 is "last": it must be present but may be null. For example,
    // ["k", [], null] gives a pairing with no addresses and no last.
    if (value->size() != 3) return std::unexpected("expected an array of three elements");
    zub = from_parts((*value)[0], (*value)[1], &(*value)[2]);
  }
  if (!zub) return std::unexpected(zub.error());
  return std::move(*zub);
}

std::expected<std::optional<SavedZub>, std::string> load_zub(const std::filesystem::path& path) {
  // One byte more than the reader takes, so that a longer file is refused as too long rather
  // than read cut short.
  auto text = runtime::read_file(path, kMaxPairingFileBytes + 1);
  if (!text) return std::unexpected(path.string() + ": " + text.error().message());
  if (!*text) return std::nullopt;
  auto zub = read_pairing(**text);
  if (!zub) return std::unexpected(path.string() + ": " + zub.error());
  return zub;
}

}  // namespace zub::pairing
