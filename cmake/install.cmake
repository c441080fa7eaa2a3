# Desktop integration of a user or system install.
#
# The installed copy lives in its own folder (the bundle that the self-updater replaces whole),
# so nothing else may share that folder: bin/ only holds a link to it.
#
# Two components: `bundle` is that folder, `desktop` everything around it. The Debian package
# of a release wraps the release's own bundle in the desktop component of this source tree.

set(CPT_BUNDLE_DIR "lib/counselport-desktop")
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME desktop)

file(READ "${CMAKE_SOURCE_DIR}/config/bundle.json" CPT_BUNDLE_JSON)
string(JSON CPT_PRODUCT_NAME GET "${CPT_BUNDLE_JSON}" product_name)
string(JSON CPT_DESCRIPTION GET "${CPT_BUNDLE_JSON}" package description)
string(JSON CPT_BUNDLE_VERSION GET "${CPT_BUNDLE_JSON}" version)
string(JSON CPT_SCHEME_COUNT LENGTH "${CPT_BUNDLE_JSON}" services deep-link desktop schemes)
set(CPT_MIME_TYPES "")
set(CPT_METAINFO_MEDIATYPES "")
math(EXPR CPT_LAST_SCHEME "${CPT_SCHEME_COUNT} - 1")
foreach(index RANGE ${CPT_LAST_SCHEME})
  string(JSON scheme GET "${CPT_BUNDLE_JSON}" services deep-link desktop schemes ${index})
  string(APPEND CPT_MIME_TYPES "x-scheme-handler/${scheme};")
  string(APPEND CPT_METAINFO_MEDIATYPES "    <mediatype>x-scheme-handler/${scheme}</mediatype>\n")
endforeach()

install(TARGETS counselport-desktop RUNTIME DESTINATION ${CPT_BUNDLE_DIR} COMPONENT bundle)

# The identity file marks the folder as the application's own bundle, the only kind of folder the
# self-updater replaces; it names the product, version and platform key of the release feed.
string(JSON CPT_IDENTIFIER GET "${CPT_BUNDLE_JSON}" identifier)
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" cpt_processor)
if(cpt_processor MATCHES "^(x86_64|amd64)$")
  set(cpt_arch x86_64)
elseif(cpt_processor MATCHES "^(aarch64|arm64)$")
  set(cpt_arch aarch64)
elseif(cpt_processor MATCHES "^arm")
  set(cpt_arch arm)
else()
  set(cpt_arch x86)
endif()
# Kept out of the build folder itself, which holds the executable but is no bundle.
set(CPT_BUNDLE_IDENTITY_FILE "${CMAKE_BINARY_DIR}/install/bundle-identity.json")
file(WRITE "${CPT_BUNDLE_IDENTITY_FILE}"
     "{\"identifier\": \"${CPT_IDENTIFIER}\", \"version\": \"${PROJECT_VERSION}\", "
     "\"platform\": \"linux-${cpt_arch}\"}\n")
install(FILES "${CPT_BUNDLE_IDENTITY_FILE}" DESTINATION ${CPT_BUNDLE_DIR} COMPONENT bundle)

foreach(size_and_file "32x32;32x32.png" "128x128;128x128.png" "256x256;128x128@2x.png")
  list(GET size_and_file 0 size)
  list(GET size_and_file 1 source)
  install(FILES "${CMAKE_SOURCE_DIR}/icons/${source}"
          DESTINATION share/icons/hicolor/${size}/apps RENAME com.counselport.desktop.png)
endforeach()
# The icon set's other sizes: the smaller images of icon.ico, and the 256 pixel image as the
# 128 pixel one at double scale.
foreach(size_and_file "16x16;16x16.png" "64x64;64x64.png" "128x128@2;128x128@2x.png")
  list(GET size_and_file 0 size)
  list(GET size_and_file 1 source)
  install(FILES "${CMAKE_SOURCE_DIR}/icons/${source}"
          DESTINATION share/icons/hicolor/${size}/apps RENAME com.counselport.desktop.png)
endforeach()

# The software centre's description. Its release date is the build's day, or the day of the
# package's changelog entry when the package build sets SOURCE_DATE_EPOCH.
string(TIMESTAMP CPT_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file("${CMAKE_SOURCE_DIR}/packaging/com.counselport.desktop.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/packaging/com.counselport.desktop.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/com.counselport.desktop.metainfo.xml"
        DESTINATION share/metainfo)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/counselport-desktop.1" DESTINATION share/man/man1)

# The desktop entry needs the absolute path of the installed executable, known only at install time.
install(CODE "
  set(CPT_BUNDLE_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CPT_BUNDLE_DIR}/counselport-desktop\")
  set(CPT_PRODUCT_NAME \"${CPT_PRODUCT_NAME}\")
  set(CPT_DESCRIPTION \"${CPT_DESCRIPTION}\")
  set(CPT_MIME_TYPES \"${CPT_MIME_TYPES}\")
  set(applications \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/com.counselport.desktop.desktop.in\"
                 \"\${applications}/com.counselport.desktop.desktop\" @ONLY)
  message(STATUS \"Installing: \${applications}/com.counselport.desktop.desktop\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK \"../${CPT_BUNDLE_DIR}/counselport-desktop\"
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/counselport-desktop\" SYMBOLIC)
  # A staged install (DESTDIR, as a package build makes) registers nothing on the building machine.
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND NOT CPT_SKIP_SCHEME_REGISTRATION)
    execute_process(COMMAND update-desktop-database \"\${applications}\" RESULT_VARIABLE ignored
                    OUTPUT_QUIET ERROR_QUIET)
    foreach(mime ${CPT_MIME_TYPES})
      execute_process(COMMAND xdg-mime default com.counselport.desktop.desktop \${mime}
                      RESULT_VARIABLE registered)
      if(NOT registered EQUAL 0)
        message(WARNING \"Could not register the handler for \${mime}\")
      endif()
    endforeach()
  endif()
")
