// Reading a procedure's answer: a Reply holding a ReplyData holding the record.
#pragma once

#include <optional>
#include <string_view>

#include "server/procedures.hpp"

namespace zub::server {

// Each level is an object in which its one field occurs exactly once (other members ignored),
// or an array holding just that field. Record is ZubIdentity or ZubStatus.
template <typename Record>
[[nodiscard]] std::optional<Record> read_reply(std::string_view body);

}  // namespace zub::server
