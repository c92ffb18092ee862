# The hub settings are compared with what the URL parser makes of a URL: ZUB_HUB_URL with the
# text of a URL's origin, ZUB_HUB_DOMAIN with the end of a parsed return host. A value in any
# other form would send the hub's own pages to the browser, or never recognise a return URL,
# so each must already be in the parser's form.

# A lower-case ASCII label. One beginning "xn--" is punycode, which only IDNA can check, and the
# parser refuses a bad one: such labels are not taken.
set(_zub_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
# A last label the parser reads as a number, which makes the whole host an IPv4 address.
set(_zub_number "^([0-9]+|0x[0-9a-f]*)$")
# An IPv4 address as the parser writes it: four decimal parts, no leading zeros.
set(_zub_byte "(0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])")
set(_zub_ipv4 "^${_zub_byte}\\.${_zub_byte}\\.${_zub_byte}\\.${_zub_byte}$")

# True when the host is a domain in the parser's form whose last label is no number.
function(_zub_is_domain host result)
  string(REGEX REPLACE "^.*\\." "" last "${host}")
  if(host MATCHES "^${_zub_label}(\\.${_zub_label})*$" AND NOT host MATCHES "(^|\\.)xn--"
     AND NOT last MATCHES "${_zub_number}")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(zub_check_hub_settings url domain)
  # https, a host, an optional port, and nothing after: no path, no "/", no query.
  if(NOT url MATCHES "^https://([^:/?#@]+)(:([0-9]+))?$")
    message(FATAL_ERROR "ZUB_HUB_URL is not the text of an https origin: \"${url}\"")
  endif()
  set(host "${CMAKE_MATCH_1}")
  set(port "${CMAKE_MATCH_3}")
  _zub_is_domain("${host}" is_domain)
  if(NOT is_domain AND NOT host MATCHES "${_zub_ipv4}")
    message(FATAL_ERROR "ZUB_HUB_URL is not the text of an https origin: \"${url}\"")
  endif()
  # The parser drops 443 and leading zeros, and refuses a port above 65535.
  if(NOT port STREQUAL "" AND (port MATCHES "^0." OR port EQUAL 443 OR port GREATER 65535))
    message(FATAL_ERROR "ZUB_HUB_URL has a port that an origin's text never holds: \"${url}\"")
  endif()
  _zub_is_domain("${domain}" is_domain)
  if(NOT is_domain)
    message(FATAL_ERROR "ZUB_HUB_DOMAIN is not a lower-case domain: \"${domain}\"")
  endif()
endfunction()
