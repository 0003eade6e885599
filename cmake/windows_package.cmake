# The Windows zip (cpack -G ZIP): both programs, the bootloader file beside
# them (korvatest's data folder), the examples with their HEX files, the
# licence and a short German guide.
install(TARGETS korvaisp korvatest RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/examples/bootloader/VTQT417.hex DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${CMAKE_SOURCE_DIR}/package/windows/LIESMICH.txt DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples
        FILES_MATCHING PATTERN "*.c" PATTERN "*.S" PATTERN "*.h" PATTERN "*.hex" PATTERN "Makefile" PATTERN "*.mk")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvano)
set(CPACK_PACKAGE_FILE_NAME "korvano-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
include(CPack)
