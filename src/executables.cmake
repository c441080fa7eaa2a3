# Link-time choices of the shipped executable: an install runs through its steps without pausing,
# unless this build is meant for the tests that stop an install half-way.
if(CPT_INSTALL_PAUSE_HOOK)
  target_sources(counselport-desktop PRIVATE updates/link_choice/install_pause_for_tests.cpp)
else()
  target_sources(counselport-desktop PRIVATE updates/link_choice/install_pause_none.cpp)
endif()
