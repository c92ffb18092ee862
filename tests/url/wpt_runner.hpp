// Runs the web-platform-tests URL data files against zub::url and counts the cases.
#pragma once

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace zub::url::wpt {

struct Tally {
  int passed = 0;
  int failed = 0;
};

// The URL interface's getter for the attribute (href, protocol, host, search, origin, ...).
std::string get_attribute(const Url& url, std::string_view attribute);

// Compares every expected attribute that the test entry gives with the URL's getter; reports
// each difference on standard error under the case's name.
bool attributes_match(const Url& url, const nlohmann::json& expected,
                      std::initializer_list<std::string_view> attributes, std::string_view name);

Tally run_urltestdata(const nlohmann::json& data);
Tally run_setters(const nlohmann::json& data);
Tally run_toascii(const nlohmann::json& data);

}  // namespace zub::url::wpt
