/*
 * Turns the view, its phase and the pairing into JSON for the pages and dumps it on one line.
 * Because ordered_json keeps members in insertion order, each builder's order of assignments is
 * the order the page sees.
 */
#include "shell/page_json.hpp"

#include <nlohmann/json.hpp>

namespace zub::shell {
namespace {

using Json = nlohmann::ordered_json;

Json found_json(const Found& found) {
  Json json = Json::object();
  json["address"] = found.address;
  json["fingerprint"] = found.fingerprint;
  return json;
}

Json phase_json(const Phase& phase) {
  Json json = Json::object();
  // Each alternative writes "kind" first. Connected adds its address, and the remaining
  // alternative, Unreachable, lists one entry per tried address with its reason's name.
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, Setup>) {
          json["kind"] = "setup";
        } else if constexpr (std::is_same_v<V, Looking>) {
          json["kind"] = "looking";
        } else if constexpr (std::is_same_v<V, Connected>) {
          json["kind"] = "connected";
          json["address"] = variant.address;
        } else {
          json["kind"] = "unreachable";
          // The array is set before the loop so an Unreachable that tried nothing still has an
          // empty "tried" rather than none.
          json["tried"] = Json::array();
          for (const auto& tried : variant.tried) {
            Json entry = Json::object();
            entry["address"] = tried.address;
            entry["why"] = zub::server::why_name(tried.why);
            json["tried"].push_back(std::move(entry));
          }
        }
      },
      phase);
  return json;
}

Json zub_view_json(const ZubView& zub) {
  Json json = Json::object();
  json["fingerprint"] = zub.fingerprint;
  json["addresses"] = Json::array();
  for (const auto& address : zub.addresses) {
    Json entry = Json::object();
    entry["address"] = address.address;
    entry["kind"] = addresses::kind_name(address.kind);
    json["addresses"].push_back(std::move(entry));
  }
  return json;
}

// Texts come from the pairing file, the system and fixed messages; should one ever hold
// invalid UTF-8, it is replaced rather than letting the answer fail.
std::string compact(const Json& json) {
  // An indent of -1 gives one line with no added whitespace, and false keeps non-ASCII text as
  // UTF-8 rather than escapes.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string to_json_text(const View& view) {
  Json json = Json::object();
  json["phase"] = phase_json(view.phase);
  // Each absent optional becomes an explicit null, so all four members are always present.
  json["zub"] = view.zub ? zub_view_json(*view.zub) : Json(nullptr);
  json["from_hub"] = view.from_hub ? found_json(*view.from_hub) : Json(nullptr);
  json["hub_failure"] = view.hub_failure ? Json(*view.hub_failure) : Json(nullptr);
  return compact(json);
}

std::string to_json_text(const Found& found) {
  return compact(found_json(found));
}

}  // namespace zub::shell
