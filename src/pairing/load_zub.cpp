#include <nlohmann/json.hpp>
#include <set>

#include "pairing/file_io.hpp"
#include "pairing/saved_zub.hpp"

namespace zub::pairing {
namespace {

using nlohmann::json;

std::expected<std::vector<std::string>, std::string> string_list(const json& value) {
  if (!value.is_array()) return std::unexpected("\"addresses\" must be an array of strings");
  std::vector<std::string> list;
  for (const auto& item : value) {
    if (!item.is_string()) return std::unexpected("\"addresses\" must be an array of strings");
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::expected<SavedZub, std::string> from_parts(const json& key, const json& addresses,
                                                const json* last) {
  if (!key.is_string()) return std::unexpected("\"key\" must be a string");
  auto list = string_list(addresses);
  if (!list) return std::unexpected(list.error());
  SavedZub zub{.key = key.get<std::string>(), .addresses = std::move(*list), .last = {}};
  if (last && !last->is_null()) {
    if (!last->is_string()) return std::unexpected("\"last\" must be null or a string");
    zub.last = last->get<std::string>();
  }
  return zub;
}

std::expected<SavedZub, std::string> from_object(const json& object) {
  const auto key = object.find("key");
  const auto addresses = object.find("addresses");
  if (key == object.end()) return std::unexpected("missing \"key\"");
  if (addresses == object.end()) return std::unexpected("missing \"addresses\"");
  const auto last = object.find("last");
  return from_parts(*key, *addresses, last == object.end() ? nullptr : &*last);
}

std::expected<std::optional<SavedZub>, std::string> parse_pairing(const std::string& text) {
  // The JSON reader would skip a byte-order mark; the file's format has none.
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected("the file starts with a byte-order mark");

  // The reader keeps the last of duplicate keys; the three that matter must occur once.
  std::string duplicate;
  std::set<std::string> seen;
  const json::parser_callback_t note_duplicates = [&](int depth, json::parse_event_t event,
                                                      json& parsed) {
    if (event == json::parse_event_t::key && depth == 1) {
      const auto& name = parsed.get_ref<const std::string&>();
      if ((name == "key" || name == "addresses" || name == "last") && !seen.insert(name).second) {
        duplicate = name;
      }
    }
    return true;
  };
  json value;
  try {
    value = json::parse(text, note_duplicates);
  } catch (const json::exception& error) {
    // A parse error, or a number too large for a double ("out of range").
    return std::unexpected(error.what());
  }
  if (!duplicate.empty()) return std::unexpected("duplicate key \"" + duplicate + "\"");

  if (value.is_null()) return std::nullopt;
  std::expected<SavedZub, std::string> zub =
      std::unexpected("expected null, an object or an array");
  if (value.is_object()) {
    zub = from_object(value);
  } else if (value.is_array()) {
    if (value.size() != 3) return std::unexpected("expected an array of three elements");
    zub = from_parts(value[0], value[1], &value[2]);
  }
  if (!zub) return std::unexpected(zub.error());
  return std::move(*zub);
}

}  // namespace

std::expected<std::optional<SavedZub>, std::string> load_zub(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  if (!text) return std::unexpected(path.string() + ": " + text.error().message());
  if (!*text) return std::nullopt;
  auto zub = parse_pairing(**text);
  if (!zub) return std::unexpected(path.string() + ": " + zub.error());
  return zub;
}

}  // namespace zub::pairing
