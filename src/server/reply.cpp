/*
 * Reads a procedure answer in levels: the body's value, its "result", that level's "data", then
 * the record. only_field picks each level's single field, and a read_record overload, chosen
 * through std::type_identity, turns the record into a ZubIdentity or ZubStatus.
 */
#include "server/reply.hpp"

#include <cstdint>
#include <limits>
#include <type_traits>

#include "json/strict_json.hpp"

namespace zub::server {
namespace {

using json::Json;
using json::sole_member;

const Json* only_field(const Json& record, std::string_view name) {
  // An array level must hold exactly one element, which stands for the field itself.
  if (record.is_array()) return record.size() == 1 ? &record.front() : nullptr;
  return sole_member(record, name);
}

std::optional<ZubIdentity> read_record(const Json& record, std::type_identity<ZubIdentity>) {
  const Json* addresses = only_field(record, "addresses");
  if (addresses == nullptr || !addresses->is_array()) return std::nullopt;
  ZubIdentity identity;
  for (const Json& address : *addresses) {
    // A single non-string entry rejects the whole list; an empty array gives an identity with no
    // addresses.
    if (!address.is_string()) return std::nullopt;
    identity.addresses.push_back(address.get<std::string>());
  }
  return identity;
}

std::optional<ZubStatus> read_record(const Json& record, std::type_identity<ZubStatus>) {
  // Only a plain run of digits reads as an unsigned number: a sign makes it signed, a fraction
  // or an exponent a float.
  const Json* inbox = only_field(record, "inbox");
  if (inbox == nullptr || !inbox->is_number_unsigned()) return std::nullopt;
  const auto count = inbox->get<Json::number_unsigned_t>();
  // A count above 4294967295 is refused rather than truncated.
  if (count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return ZubStatus{static_cast<std::uint32_t>(count)};
}

}  // namespace

template <typename Record>
std::optional<Record> read_reply(std::string_view body) {
  const auto reply = json::read_occurrences(body);
  if (!reply) return std::nullopt;
  const Json* reply_data = only_field(*reply, "result");
  if (reply_data == nullptr) return std::nullopt;
  const Json* record = only_field(*reply_data, "data");
  if (record == nullptr) return std::nullopt;
  return read_record(*record, std::type_identity<Record>{});
}

template std::optional<ZubIdentity> read_reply<ZubIdentity>(std::string_view);
template std::optional<ZubStatus> read_reply<ZubStatus>(std::string_view);

}  // namespace zub::server
