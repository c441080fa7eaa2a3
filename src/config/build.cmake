# Generated sources of the configuration, compiled in. CPT_BUNDLE_JSON stays set for the
# fragments after this one.

# Bundle configuration: the deployment values of the updater go into the JSON, which is then
# compiled in as text and read once at start.
set(CPT_BUNDLE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/config)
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
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/config/bundle_config_text.cpp.in
               ${CPT_BUNDLE_GENERATED}/bundle_config_text.cpp @ONLY)

target_sources(cpt_core PRIVATE ${CPT_BUNDLE_GENERATED}/bundle_config_text.cpp)
