/*
 * Turns a pairing into JSON text and writes it in place through a temporary file. pairing_text
 * builds the text by hand in a fixed layout, quotes every string through nlohmann::json so the
 * escapes are right, and stops at the first quoting error. save_zub creates the parent folders and
 * then hands the text and a sibling ".json.new" path to replace_file. Every error save_zub gives
 * starts with kFailure.
 */
#include <nlohmann/json.hpp>

#include "pairing/saved_zub.hpp"
#include "runtime/file_io.hpp"

namespace zub::pairing {
namespace {

// The text as a JSON string; an error for bytes that are not UTF-8, which JSON cannot hold.
std::expected<std::string, std::string> quoted(const std::string& text) {
  try {
    // With the default strict handler, dump throws type_error on invalid UTF-8. The catch dumps
    // the text again with replace, so the message shows it with the bad bytes replaced.
    return nlohmann::json(text).dump();
  } catch (const nlohmann::json::type_error&) {
    return std::unexpected(
        "invalid UTF-8 in " +
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

constexpr std::string_view kFailure = "Couldn't save Zub's addresses: ";

std::string failure(const std::error_code& error) {
  return std::string(kFailure) + error.message();
}

}  // namespace

std::expected<std::string, std::string> pairing_text(const std::optional<SavedZub>& zub) {
  if (!zub) return "null";
  auto key = quoted(zub->key);
  if (!key) return key;
  std::string text = "{\n  \"key\": " + *key + ",\n  \"addresses\": [";
  // An empty list stays "[]" on one line; otherwise each address goes on its own line, indented
  // four spaces, and the closing bracket is indented two.
  if (!zub->addresses.empty()) {
    for (std::size_t i = 0; i < zub->addresses.size(); ++i) {
      auto address = quoted(zub->addresses[i]);
      if (!address) return address;
      text += (i == 0 ? "\n    " : ",\n    ") + *address;
    }
    text += "\n  ";
  }
  std::expected<std::string, std::string> last = "null";
  if (zub->last) last = quoted(*zub->last);
  if (!last) return last;
  text += "],\n  \"last\": " + *last + "\n}";
  return text;
}

std::expected<void, std::string> save_zub(const std::filesystem::path& path,
                                          const std::optional<SavedZub>& zub) {
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(failure(error));
  }
  auto temporary = path;
  // replace_extension swaps only the last extension, so "zub.json" becomes "zub.json.new".
  temporary.replace_extension(".json.new");
  const auto text = pairing_text(zub);
  if (!text) return std::unexpected(std::string(kFailure) + text.error());
  if (auto written = runtime::replace_file(path, temporary, *text); !written) {
    return std::unexpected(failure(written.error()));
  }
  return {};
}

}  // namespace zub::pairing
