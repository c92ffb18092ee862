# The configure-time check of the hub settings, on the values given with -D.
include(${CMAKE_CURRENT_LIST_DIR}/../../src/hub/hub_settings.cmake)
zub_check_hub_settings("${ZUB_HUB_URL}" "${ZUB_HUB_DOMAIN}")
