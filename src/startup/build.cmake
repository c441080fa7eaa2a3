# Generated sources of start-up: the offline page, compiled in.

set(CPT_STARTUP_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/startup)

# Offline page: taken from the frontend folder that the configuration names, relative to it.
string(JSON CPT_FRONTEND_DIST GET "${CPT_BUNDLE_JSON}" frontend_dist)
get_filename_component(CPT_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/config/${CPT_FRONTEND_DIST} ABSOLUTE)
add_custom_command(
  OUTPUT ${CPT_STARTUP_GENERATED}/embedded_page.cpp
  COMMAND embed_page ${CPT_FRONTEND_DIR}/index.html /index.html
          ${CPT_STARTUP_GENERATED}/embedded_page.cpp
  DEPENDS embed_page ${CPT_FRONTEND_DIR}/index.html
  COMMENT "Embedding the offline page"
  VERBATIM)

target_sources(cpt_core PRIVATE ${CPT_STARTUP_GENERATED}/embedded_page.cpp)
