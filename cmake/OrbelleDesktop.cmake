# Orbelle as a desktop program: its menu entry, its icon in the hicolor theme
# and the file type of its sequence files, installed under the prefix.

set(ORBELLE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ORBELLE_ICON_SIZES 16 22 24 32 48 64 128 256)

# The entry starts the installed program by its full path, so it works under
# any prefix, also one outside PATH.
set(ORBELLE_DESKTOP_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/Orbelle)
configure_file(${ORBELLE_PACKAGING_DIR}/orbelle.desktop.in ${CMAKE_BINARY_DIR}/packaging/orbelle.desktop @ONLY)

# The icon is the one the program draws for its main window, written at each
# size by a small tool at build time.
add_executable(orbelle-icons ${ORBELLE_PACKAGING_DIR}/makeicons.cpp
  ${CMAKE_SOURCE_DIR}/app/shell/shellicons.cpp ${CMAKE_SOURCE_DIR}/app/shell/shellicons.h)
target_include_directories(orbelle-icons PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(orbelle-icons PRIVATE Qt6::Widgets)
set_target_properties(orbelle-icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
set(ORBELLE_ICON_FILES "")
foreach(size IN LISTS ORBELLE_ICON_SIZES)
  list(APPEND ORBELLE_ICON_FILES ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/apps/orbelle.png)
endforeach()
add_custom_command(OUTPUT ${ORBELLE_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:orbelle-icons> ${CMAKE_BINARY_DIR}/packaging/icons ${ORBELLE_ICON_SIZES}
  DEPENDS orbelle-icons
  COMMENT "Drawing the program's icon"
  VERBATIM)
add_custom_target(OrbelleIcons ALL DEPENDS ${ORBELLE_ICON_FILES})

# Installed with the program's path under the prefix given at install time
# (cmake --install --prefix), quoted when it holds a blank.
install(CODE "
  set(exec \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Orbelle\")
  set(command \"\${exec}\")
  if(command MATCHES \" \")
    set(command \"\\\"\${exec}\\\"\")
  endif()
  file(READ \"${ORBELLE_PACKAGING_DIR}/orbelle.desktop.in\" text)
  string(REPLACE \"@ORBELLE_DESKTOP_EXEC@ \" \"\${command} \" text \"\${text}\")
  string(REPLACE \"@ORBELLE_DESKTOP_EXEC@\" \"\${exec}\" text \"\${text}\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/orbelle.desktop\")
  message(STATUS \"Installing: \${entry}\")
  file(WRITE \"\${entry}\" \"\${text}\")
")
install(DIRECTORY ${CMAKE_BINARY_DIR}/packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${ORBELLE_PACKAGING_DIR}/orbelle-sequence.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The default settings the installed program copies into a new data folder.
install(FILES ${CMAKE_SOURCE_DIR}/resources/Orbelle.ini ${CMAKE_SOURCE_DIR}/resources/Pellion.ini.new
  DESTINATION ${ORBELLE_INSTALL_DATADIR})
