# Writes the bundle identity file of the package's bundle: the shell reads from it that the
# package manager, not the shell, updates this copy.
#
#   cmake -DCONFIG=config/bundle.json -DPACKAGE_VERSION=<version> -DPLATFORM=<key>
#         -DOUTPUT=<file> -P debian/bundle-identity.cmake

file(READ "${CONFIG}" bundle_json)
string(JSON identifier GET "${bundle_json}" identifier)
string(JSON version GET "${bundle_json}" version)

# The shell compares updates against its compiled-in version, so a package that claimed another
# would be offered its own release again.
if(NOT version STREQUAL PACKAGE_VERSION)
  message(FATAL_ERROR "debian/changelog is at version ${PACKAGE_VERSION} but ${CONFIG} at "
                      "${version}: both must carry the version of the release")
endif()

set(identity "{}")
string(JSON identity SET "${identity}" identifier "\"${identifier}\"")
string(JSON identity SET "${identity}" version "\"${version}\"")
string(JSON identity SET "${identity}" platform "\"${PLATFORM}\"")
string(JSON identity SET "${identity}" installed_by "\"package\"")
file(WRITE "${OUTPUT}" "${identity}\n")
