#include <nlohmann/json.hpp>

#include "pairing/file_io.hpp"
#include "pairing/saved_zub.hpp"

namespace zub::pairing {
namespace {

std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump();
}

std::string failure(const std::error_code& error) {
  return "Couldn't save Zub's addresses: " + error.message();
}

}  // namespace

std::string pairing_text(const std::optional<SavedZub>& zub) {
  if (!zub) return "null";
  std::string text = "{\n  \"key\": " + quoted(zub->key) + ",\n  \"addresses\": [";
  if (!zub->addresses.empty()) {
    for (std::size_t i = 0; i < zub->addresses.size(); ++i) {
      text += (i == 0 ? "\n    " : ",\n    ") + quoted(zub->addresses[i]);
    }
    text += "\n  ";
  }
  text += "],\n  \"last\": " + (zub->last ? quoted(*zub->last) : "null") + "\n}";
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
  temporary.replace_extension(".json.new");
  if (auto written = replace_file(path, temporary, pairing_text(zub)); !written) {
    return std::unexpected(failure(written.error()));
  }
  return {};
}

}  // namespace zub::pairing
