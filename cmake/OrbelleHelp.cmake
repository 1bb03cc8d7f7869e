# The program's help: the HTML pages under help/ compiled into one Qt
# compressed help file, bin/help/orbelle.qch, beside the program. The help
# project is generated from the pages (cmake/HelpProject.cmake), which also
# fails the build on a link to a page that does not exist.

find_program(ORBELLE_QHELPGENERATOR NAMES qhelpgenerator qhelpgenerator-qt6
  HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}" /usr/lib/qt6/libexec /usr/lib/qt6/bin
  DOC "Qt's help generator (Debian: qt6-documentation-tools)")
if(NOT ORBELLE_QHELPGENERATOR)
  message(FATAL_ERROR "qhelpgenerator not found: install qt6-documentation-tools (./scripts/deps.sh)")
endif()

set(ORBELLE_HELP_SOURCE_DIR ${CMAKE_SOURCE_DIR}/help)
set(ORBELLE_HELP_FILE ${ORBELLE_BIN_DIR}/help/orbelle.qch)
set(ORBELLE_HELP_STAGE ${CMAKE_BINARY_DIR}/help-project)

file(GLOB_RECURSE ORBELLE_HELP_PAGES CONFIGURE_DEPENDS ${ORBELLE_HELP_SOURCE_DIR}/*)
add_custom_command(OUTPUT ${ORBELLE_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -DHELP_DIR=${ORBELLE_HELP_SOURCE_DIR} -DQHP=${ORBELLE_HELP_STAGE}/orbelle.qhp
    -P ${CMAKE_SOURCE_DIR}/cmake/HelpProject.cmake
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORBELLE_BIN_DIR}/help
  COMMAND ${ORBELLE_QHELPGENERATOR} -s ${ORBELLE_HELP_STAGE}/orbelle.qhp -o ${ORBELLE_HELP_FILE}
  DEPENDS ${ORBELLE_HELP_PAGES} ${CMAKE_SOURCE_DIR}/cmake/HelpProject.cmake
  COMMENT "Compiling the help pages into ${ORBELLE_HELP_FILE}"
  VERBATIM)
add_custom_target(OrbelleHelp ALL DEPENDS ${ORBELLE_HELP_FILE})
install(FILES ${ORBELLE_HELP_FILE} DESTINATION ${ORBELLE_INSTALL_HELPDIR})
