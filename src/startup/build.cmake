# Generated sources of start-up: the bundle configuration and the offline page, compiled in.

# Bundle configuration: the deployment values of the updater go into the JSON, which is then
# compiled in as text and read once at start.
set(CPT_BUNDLE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/startup)
string(STRIP "${CPT_UPDATER_PUBKEY}" CPT_UPDATER_PUBKEY_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/config/bundle.json ${CPT_BUNDLE_GENERATED}/bundle.json @ONLY)
file(READ ${CPT_BUNDLE_GENERATED}/bundle.json CPT_BUNDLE_JSON)

# The user agent carries the project's version, the update check the configuration's: they must
# not drift apart.
string(JSON CPT_BUNDLE_VERSION GET "${CPT_BUNDLE_JSON}" version)
if(NOT CPT_BUNDLE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "config/bundle.json has version ${CPT_BUNDLE_VERSION} but the project "
                      "is ${PROJECT_VERSION}; change both together")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/startup/bundle_config_text.cpp.in
               ${CPT_BUNDLE_GENERATED}/bundle_config_text.cpp @ONLY)

# Offline page: taken from the frontend folder that the configuration names, relative to it.
string(JSON CPT_FRONTEND_DIST GET "${CPT_BUNDLE_JSON}" frontend_dist)
get_filename_component(CPT_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/config/${CPT_FRONTEND_DIST} ABSOLUTE)
add_custom_command(
  OUTPUT ${CPT_BUNDLE_GENERATED}/embedded_page.cpp
  COMMAND embed_page ${CPT_FRONTEND_DIR}/index.html /index.html
          ${CPT_BUNDLE_GENERATED}/embedded_page.cpp
  DEPENDS embed_page ${CPT_FRONTEND_DIR}/index.html
  COMMENT "Embedding the offline page"
  VERBATIM)

target_sources(cpt_core PRIVATE ${CPT_BUNDLE_GENERATED}/bundle_config_text.cpp
                                ${CPT_BUNDLE_GENERATED}/embedded_page.cpp)
