# The Windows zip (cpack -G ZIP): both programs, the bootloader file beside
# them (korvatest's data folder), the examples with their HEX files, the
# licence and a short German guide. With the windows (KORVA_QT) also what
# they need beside the .exe: Qt's DLLs and plugins, qt.conf, Qt's German
# texts and GCC's run time DLLs.

# An icon, a manifest (package/windows/tool.manifest.in) and a version
# resource in each .exe.
enable_language(RC)
foreach(tool korvaisp korvatest)
  if(tool STREQUAL korvaisp)
    set(KORVA_TOOL_DESCRIPTION "korvaisp ISP-Programmierer für den ATtiny13-Lernbausatz")
  else()
    set(KORVA_TOOL_DESCRIPTION "korvatest Prüfstand für den ATtiny13-Lernbausatz")
  endif()
  set(KORVA_TOOL ${tool})
  set(KORVA_TOOL_ICON ${CMAKE_SOURCE_DIR}/package/windows/${tool}.ico)
  set(KORVA_TOOL_MANIFEST ${CMAKE_BINARY_DIR}/${tool}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/package/windows/tool.manifest.in ${KORVA_TOOL_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/package/windows/tool.rc.in ${CMAKE_BINARY_DIR}/${tool}.rc @ONLY)
  target_sources(${tool} PRIVATE ${CMAKE_BINARY_DIR}/${tool}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/${tool}.rc APPEND PROPERTY OBJECT_DEPENDS ${KORVA_TOOL_ICON}
               ${KORVA_TOOL_MANIFEST})
endforeach()

install(TARGETS korvaisp korvatest RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/examples/bootloader/VTQT417.hex DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples
        FILES_MATCHING PATTERN "*.c" PATTERN "*.S" PATTERN "*.h" PATTERN "*.hex" PATTERN "Makefile" PATTERN "*.mk" PATTERN "LIESMICH.txt")

if(KORVA_QT)
  # The layout Qt looks for beside the program: qt.conf makes the program's
  # folder Qt's prefix, so translations\qtbase_de.qm is found there (Qt's
  # own dialogs in German); plugins are found in the program's folder too.
  install(FILES ${KORVA_QT_WINDOWS}/bin/Qt6Core.dll ${KORVA_QT_WINDOWS}/bin/Qt6Gui.dll
                ${KORVA_QT_WINDOWS}/bin/Qt6Widgets.dll ${KORVA_RUNTIME_DLLS} DESTINATION .)
  install(FILES ${KORVA_QT_WINDOWS}/plugins/platforms/qwindows.dll
                ${KORVA_QT_WINDOWS}/plugins/platforms/qoffscreen.dll DESTINATION platforms)
  install(FILES ${KORVA_QT_WINDOWS}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
  install(FILES ${CMAKE_SOURCE_DIR}/package/windows/qt.conf DESTINATION .)
  # The DLLs as installed go without their symbol tables (GCC's run time
  # carries its debug information): 58 MB become 25 MB. Only the installed
  # copies; the Qt cache stays as it is.
  set(korva_shipped_dlls Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll
      libwinpthread-1.dll platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll)
  install(CODE "
    foreach(dll ${korva_shipped_dlls})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"\${dll} could not be stripped\")
      endif()
    endforeach()")
  # Qt's German texts do not depend on the platform: Debian's
  # qt6-translations-l10n has them.
  find_file(KORVA_QTBASE_DE qtbase_de.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KORVA_QTBASE_DE)
    message(FATAL_ERROR "qtbase_de.qm is missing: install qt6-translations-l10n (scripts/install-deps)")
  endif()
  install(FILES ${KORVA_QTBASE_DE} DESTINATION translations)
  # The guide then starts with the windows.
  file(READ ${CMAKE_SOURCE_DIR}/package/windows/LIESMICH-Fenster.txt korva_guide_windows)
  file(READ ${CMAKE_SOURCE_DIR}/package/windows/LIESMICH.txt korva_guide)
  file(WRITE ${CMAKE_BINARY_DIR}/LIESMICH.txt "${korva_guide_windows}\n${korva_guide}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/package/windows/LIESMICH-Fenster.txt ${CMAKE_SOURCE_DIR}/package/windows/LIESMICH.txt)
  install(FILES ${CMAKE_BINARY_DIR}/LIESMICH.txt DESTINATION .)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/package/windows/LIESMICH.txt DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvano)
set(CPACK_PACKAGE_FILE_NAME "korvano-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
include(CPack)
