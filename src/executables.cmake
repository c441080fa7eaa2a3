# Link-time choice of the shipped executable: an install runs through its steps without pausing.
target_sources(counselport-desktop PRIVATE updates/link_choice/install_pause_none.cpp)

# The executable that the end-to-end tests drive: the same shell with the test seams, namely
# configuration overrides read beside the executable and install steps that can pause.
add_executable(counselport-desktop-test lib.cpp ${PROJECT_SOURCE_DIR}/tests/e2e/shell/test_shell_main.cpp
               updates/link_choice/install_pause_for_tests.cpp)
target_link_libraries(counselport-desktop-test PRIVATE cpt_gtk)
set_target_properties(counselport-desktop-test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Tests never reach outside this machine: the release feed of the test executable is a closed
# local port unless a test installs a copy with its own overrides.
file(WRITE ${CMAKE_BINARY_DIR}/test-overrides.json
     "{\"updater\": {\"endpoints\": [\"https://127.0.0.1:9/latest.json\"]}}\n")
