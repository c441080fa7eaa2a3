# The grant table: config/permissions resolved at build time by tools/resolve_permissions.
set(CPT_PERMISSIONS_DIR ${CMAKE_SOURCE_DIR}/config/permissions)
file(GLOB_RECURSE CPT_PERMISSION_FILES CONFIGURE_DEPENDS ${CPT_PERMISSIONS_DIR}/*.json)
set(CPT_RESOLVED_GRANTS ${CMAKE_CURRENT_BINARY_DIR}/bridge/resolved_grants.cpp)
add_custom_command(
  OUTPUT ${CPT_RESOLVED_GRANTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/bridge
  COMMAND resolve_permissions ${CPT_PERMISSIONS_DIR} ${CPT_RESOLVED_GRANTS}
          CPT_PRODUCT_DOMAIN=${CPT_PRODUCT_DOMAIN}
          CPT_PREVIEW_DOMAIN=${CPT_PREVIEW_DOMAIN}
          CPT_PREVIEW_PREFIX_PRODUCT=${CPT_PREVIEW_PREFIX_PRODUCT}
          CPT_PREVIEW_PREFIX_REPOSITORY=${CPT_PREVIEW_PREFIX_REPOSITORY}
  DEPENDS resolve_permissions ${CPT_PERMISSION_FILES}
  COMMENT "Resolving page permissions"
  VERBATIM)
target_sources(cpt_core PRIVATE ${CPT_RESOLVED_GRANTS})
