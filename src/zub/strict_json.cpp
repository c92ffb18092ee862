#include "zub/strict_json.hpp"

#include <string>
#include <vector>

namespace zub::zub {
namespace {

using nlohmann::json;

// A SAX handler that builds the value, keeping every occurrence of a member.
class OccurrenceBuilder {
 public:
  explicit OccurrenceBuilder(json& root) : root_(root) {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool value) { return put(value) != nullptr; }
  bool number_integer(json::number_integer_t value) { return put(value) != nullptr; }
  bool number_unsigned(json::number_unsigned_t value) { return put(value) != nullptr; }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return put(value) != nullptr;
  }
  bool string(json::string_t& value) { return put(std::move(value)) != nullptr; }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(json::object()); }
  bool key(json::string_t& name) {
    json& occurrences = (*open_.back())[name];
    if (occurrences.is_null()) occurrences = json::array();
    occurrences.push_back(nullptr);
    member_ = &occurrences.back();
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // Places a value where the parser stands: the root, the next element of an array, or the
  // occurrence of the member just named. A parent only grows after its open child is closed,
  // so the pointers kept stay valid.
  json* put(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool open(json container) {
    open_.push_back(put(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
};

}  // namespace

std::optional<json> read_strict_json(std::string_view text) {
  // nlohmann passes over a byte order mark, which is not white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  json root;
  OccurrenceBuilder builder(root);
  if (!json::sax_parse(text.data(), text.data() + text.size(), &builder,
                       nlohmann::detail::input_format_t::json, true, false)) {
    return std::nullopt;
  }
  return root;
}

const json* sole_member(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(name));
  if (found == object.end() || found->size() != 1) return nullptr;
  return &found->front();
}

}  // namespace zub::zub
