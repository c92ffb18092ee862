#include "json/strict_json.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace zub::json {
namespace {

enum class Objects { plain, occurrences };

// Builds the value from nlohmann's SAX events, which arrive without recursion, and stops at the
// nesting bound before anything deeper is built.
class Builder {
 public:
  Builder(Json& root, Objects objects, std::size_t max_depth)
      : root_(root), objects_(objects), max_depth_(max_depth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
  bool string(Json::string_t& value) { return put(std::move(value)); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON text"); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(Json::string_t& name) {
    Json& object = *open_.back();
    if (objects_ == Objects::occurrences) {
      Json& occurrences = object[name];
      if (occurrences.is_null()) occurrences = Json::array();
      occurrences.push_back(nullptr);
      member_ = &occurrences.back();
      return true;
    }
    if (object.contains(name)) return fail("the name \"" + name + "\" occurs twice in one object");
    member_ = &object[name];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    return fail(error.what());
  }

  const std::string& error() const { return error_; }

 private:
  // Places a value where the parser stands: the root, the next element of the open array, or
  // the member just named. A container only grows once its open child is closed, so the
  // pointers kept stay valid.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (open_.size() >= max_depth_) {
      return fail("the value is nested deeper than " + std::to_string(max_depth_) + " levels");
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
    return false;
  }

  Json& root_;
  const Objects objects_;
  const std::size_t max_depth_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
  std::string error_;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the JSON number at the start of text, taken as nlohmann's lexer takes it;
// 0 when no number starts there.
std::size_t number_length(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    return at - start;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at == text.size() || !is_digit(text[at])) return 0;
  if (text[at] == '0') {
    ++at;
  } else {
    digits();
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (digits() == 0) return 0;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return 0;
  }
  return at;
}

// True for a JSON number whose magnitude is beyond the largest double (as opposed to one too
// close to zero, which reads as zero).
bool overflows_double(std::string_view number) {
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec !=
      std::errc::result_out_of_range) {
    return false;
  }
  if (number.front() == '-') number.remove_prefix(1);
  const std::size_t exponent_at = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponent_at);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  // The power of ten of the first significant digit, before the exponent.
  long lead = 0;
  if (mantissa.front() != '0') {
    lead = static_cast<long>(point) - 1;
  } else {
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) return false;
    lead = static_cast<long>(point) - static_cast<long>(first);
  }
  long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view text = number.substr(exponent_at + 1);
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    for (const char digit : text) {
      exponent = std::min(exponent * 10 + (digit - '0'), 1'000'000L);
    }
    if (negative) exponent = -exponent;
  }
  return lead + exponent > 0;
}

// The text with every number too large for a double written as the largest double of its sign;
// nothing when there is none. Tokens keep their bounds, so what was not JSON stays not JSON.
std::optional<std::string> with_huge_numbers_capped(std::string_view text) {
  static const std::string largest = [] {
    char digits[32];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, std::numeric_limits<double>::max()).ptr;
    return std::string(digits, end);
  }();
  std::optional<std::string> capped;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '"') {
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\') ++at;
      }
      ++at;
      continue;
    }
    const std::size_t length = number_length(text.substr(at));
    if (length == 0) {
      ++at;
      continue;
    }
    const std::string_view number = text.substr(at, length);
    if (overflows_double(number)) {
      if (!capped) capped.emplace();
      capped->append(text.substr(copied, at - copied));
      if (number.front() == '-') capped->push_back('-');
      capped->append(largest);
      copied = at + length;
    }
    at += length;
  }
  if (capped) capped->append(text.substr(copied));
  return capped;
}

std::expected<Json, std::string> read(std::string_view text, Bounds bounds, Objects objects) {
  if (text.size() > bounds.max_bytes) {
    return std::unexpected("the text is longer than " + std::to_string(bounds.max_bytes) +
                           " bytes");
  }
  // nlohmann takes a NUL for the end of the input and passes over a byte-order mark; neither
  // may be part of the text.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected("a NUL byte at offset " + std::to_string(nul));
  }
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected("the text starts with a byte-order mark");
  try {
    const auto capped = with_huge_numbers_capped(text);
    if (capped) text = *capped;
    Json root;
    Builder builder(root, objects, bounds.max_depth);
    if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false)) {
      return std::unexpected(builder.error());
    }
    return root;
  } catch (const std::exception& error) {
    // Running out of memory is the only thing left that throws.
    return std::unexpected(error.what());
  }
}

}  // namespace

std::expected<Json, std::string> read_json(std::string_view text, Bounds bounds) {
  return read(text, bounds, Objects::plain);
}

std::expected<Json, std::string> read_occurrences(std::string_view text, Bounds bounds) {
  return read(text, bounds, Objects::occurrences);
}

const Json* sole_member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  if (found == object.end() || !found->is_array() || found->size() != 1) return nullptr;
  return &found->front();
}

}  // namespace zub::json
