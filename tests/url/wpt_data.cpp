/*
 * Opens a data file from the directory that ZUB_WPT_URL_DIR names and parses it as JSON; an open
 * or parse failure becomes std::runtime_error with the path.
 */
#include "wpt_data.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

namespace zub::url::wpt {

nlohmann::json load(std::string_view file_name) {
  const std::string path = std::string(ZUB_WPT_URL_DIR) + "/" + std::string(file_name);
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  try {
    return nlohmann::json::parse(file);
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

}  // namespace zub::url::wpt
