# Shared helpers for the areas of the build.

# orbelle_install_library(<target>)
# The program's own shared libraries are private to it: installed in
# <libdir>/orbelle, found by the program and the plug-ins through their RPATH.
function(orbelle_install_library name)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} LIBRARY DESTINATION ${ORBELLE_INSTALL_LIBDIR})
endfunction()

# orbelle_add_plugin(<Name> SOURCES ... [LIBS ...])
# A plug-in module named exactly after its deliverable (no "lib" prefix),
# placed in bin/plugins/ and installed in <libdir>/orbelle/plugins, where the
# installed program looks for it.
function(orbelle_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ORBELLE_PLUGIN_DIR}
    INSTALL_RPATH "$ORIGIN/..")
  target_link_libraries(${name} PRIVATE OrbellePlatform ${ARG_LIBS})
  install(TARGETS ${name} LIBRARY DESTINATION ${ORBELLE_INSTALL_PLUGINDIR})
  # Tests that load every plug-in depend on this list.
  set_property(GLOBAL APPEND PROPERTY ORBELLE_PLUGIN_TARGETS ${name})
endfunction()

# orbelle_add_test(<name> SOURCES ... [LIBS ...])
# One GoogleTest executable per area; every test runs headless with its own
# data folder (tests create it through OrbelleTestSupport).
function(orbelle_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE OrbelleTestSupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ORBELLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORBELLE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ORBELLE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
