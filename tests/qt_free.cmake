# The test programs of the build without Qt (the Windows build runs them
# as .exe under wine): every area's plain tests. Left out are the windows
# and what only POSIX systems have (ptys, FIFOs, sysfs trees, the preload
# library, the shell scripts).
if(NOT WIN32)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

add_library(korva_no_real_ports OBJECT support/no_real_ports.cpp)
link_libraries(korva_no_real_ports)
if(WIN32)
  add_compile_options("SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/support/posix_only_win32.h")
  include_directories(BEFORE SYSTEM support/win32_include)
  add_library(korva_posix_only STATIC support/posix_only_win32.cpp)
  link_libraries(korva_posix_only)
endif()

add_library(korva_testsupport STATIC support/recording_port.cpp)
target_link_libraries(korva_testsupport PUBLIC korva_serial)
add_library(korva_isp_testsupport STATIC support/isp_trace.cpp)
target_link_libraries(korva_isp_testsupport PUBLIC korva_isp korva_testsupport)
add_library(korva_hex_testsupport STATIC support/hex_fixture.cpp)
target_link_libraries(korva_hex_testsupport PUBLIC korva_isp)
add_library(interface_testsupport STATIC interface/fake_board.cpp)
target_link_libraries(interface_testsupport PUBLIC korva_testsupport)
add_library(upload_testsupport STATIC upload/boot_stub.cpp)
target_link_libraries(upload_testsupport PUBLIC korva_isp korva_testsupport korva_hex_testsupport)

# Under wine a program's start takes a few seconds when no wineserver runs.
set(korva_discovery_timeout 120)

#   korva_qt_free_test(NAME SOURCES... LIBS ... [POSIX_ONLY cases...])
# POSIX_ONLY names the cases (gtest patterns) that need what Windows does
# not have: FIFOs, file size limits, termios, symbolic links (the fake
# sysfs trees), removing a folder or file that is open, SIGINT raised
# in-process (Ctrl+C comes through the console there), control characters
# in file names, "/" as the only separator, errno's words.
# They are not run on Windows.
function(korva_qt_free_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;POSIX_ONLY" ${ARGN})
  set(filter)
  if(WIN32 AND arg_POSIX_ONLY)
    list(JOIN arg_POSIX_ONLY ":" cases)
    set(filter TEST_FILTER "-${cases}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVA_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                                             KORVANO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KORVA_CHIP_DIR="${CMAKE_SOURCE_DIR}/tests/chip")
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${korva_discovery_timeout} ${filter})
endfunction()

korva_qt_free_test(parts_test SOURCES parts/parts_test.cpp LIBS korva_parts korva_files)
korva_qt_free_test(hex_tests SOURCES hex/hex_reader_test.cpp hex/hex_listing_test.cpp hex/hex_examples_test.cpp
                   LIBS korva_isp korva_hex_testsupport POSIX_ONLY LoadHexFileOpen.OnlyARegularFileIsOpened)
korva_qt_free_test(isp_link_test SOURCES isp/isp_link_test.cpp LIBS korva_isp korva_testsupport)
korva_qt_free_test(serial_line_test SOURCES serial/serial_line_test.cpp LIBS korva_serial korva_testsupport
                   POSIX_ONLY SerialLine.PortNamesMapToDevices)
korva_qt_free_test(windows_devices_test SOURCES serial/windows_devices_test.cpp LIBS korva_cli)
korva_qt_free_test(port_setting_test SOURCES frame/port_setting_test.cpp LIBS korva_frame korva_testsupport
                   POSIX_ONLY Settings.OnlyARegularFileAndOnlyItsFirstBytes
                   Settings.APlantedLinkIsNeverWrittenThrough)
korva_qt_free_test(ispprog_actions_test SOURCES ispprog/isp_actions_test.cpp
                   LIBS korvaisp_core korva_isp_testsupport)
korva_qt_free_test(cores_test SOURCES cores/cores_test.cpp LIBS korvaisp_core korvatest_core korva_testsupport)
korva_qt_free_test(testbench_install_test SOURCES testbench/install_test.cpp
                   LIBS korvatest_core korva_isp_testsupport)
korva_qt_free_test(upload_core_test SOURCES upload/upload_core_test.cpp LIBS korvatest_core upload_testsupport)
korva_qt_free_test(upload_board_test SOURCES upload/upload_board_test.cpp
                   LIBS korvatest_core korva_board upload_testsupport)
korva_qt_free_test(interface_core_test SOURCES interface/board_commands_test.cpp interface/scope_test.cpp
                   LIBS korvatest_core interface_testsupport)
korva_qt_free_test(terminal_core_test SOURCES terminal/terminal_core_test.cpp
                   LIBS korvatest_core korva_testsupport POSIX_ONLY TerminalReopen.EveryListedRateIsAPosixRate)
korva_qt_free_test(console_keys_test SOURCES terminal/console_keys_test.cpp LIBS korvatest_cli)
korva_qt_free_test(file_layer_test SOURCES files/file_layer_test.cpp files/user_folder_win32_test.cpp
                   files/quote_windows_argument_test.cpp files/run_process_win32_test.cpp LIBS korva_files
                   POSIX_ONLY FileLayerTest.AFailedReadKeepsErrno FileLayerTest.LinksFifosFoldersAndDevicesAreRefusedWithoutWaiting
                              FileLayerTest.ReplaceFileNeverWritesThroughAPlantedLink
                              FileLayerTest.TheNextSaveRemovesWhatAKilledSaveLeft)
korva_qt_free_test(chip_summary_test SOURCES boardwindow/chip_summary_test.cpp LIBS korva_board)
korva_qt_free_test(board_tests SOURCES board/board_isp_test.cpp board/board_line_test.cpp
                   board/board_state_test.cpp board/board_firmware_test.cpp board/board_boot_test.cpp
                   board/board_inputs_test.cpp board/board_programs_test.cpp board/board_trace_test.cpp
                   board/board_datasheet_test.cpp board/board_adapter_test.cpp board/board_timer1_test.cpp board/board_adc_test.cpp board/board_usi_test.cpp board/board_pullup_test.cpp board/board_coretime_test.cpp board/board_core_test.cpp board/board_registers_test.cpp board/board_speed_test.cpp board/gdb_socket_test.cpp
                   LIBS korva_board korva_isp korva_testsupport POSIX_ONLY StateTest.OnlyARegularFileIsTheStateFile
                   StateTest.SaveGoesThroughAFreshFileAndARename StateTest.AFailedSaveFailsThePortOperation
                   StateTest.OnePortAtATimePerStateFile StateTest.TheTraceFileIsOpenedWithThePortAndNeverHarmsAFile
                   StateTest.ATraceFileThatCannotBeWrittenIsReportedOnce StateTest.TheJumperStaysWhereItWas
                   RegisterTable.EachFamilysRegistersSitWhereAvrLibcPutsThemWithTheirBits)
korva_qt_free_test(board_kit_tests SOURCES board/board_kit_test.cpp LIBS korva_board korvatest_core korva_testsupport)
korva_qt_free_test(cli_isp_tests SOURCES cli/korvaisp_cli_test.cpp cli/korvaisp_files_test.cpp
                   cli/cli_common_test.cpp cli/korvaisp_adapter_test.cpp cli/event_pass_test.cpp LIBS korvaisp_cli korva_board korva_hex_testsupport
                   POSIX_ONLY KorvaispCliTest.NoRightsNamesTheDialoutGroup CliLanguage.NoRightsNamesBothWays
                              KorvaispFiles.AFailedReadOutHarmsNoFile
                              KorvaispFiles.AnOutputThatCannotTakeTheReadOutIsRefusedFirst
                              KorvaispFiles.SettingsFileReadOnlyAsFarAsItMatters
                              KorvaispFiles.AStateFileThatCannotBeSavedFailsTheRun
                              KorvaispFiles.NamesArePrintedEscaped
                              KorvaispFiles.AHexFileThatIsNoRegularFileIsRefusedAtOnce
                              KorvaispCliTest.PortsListsTheMenusEntriesAndPortTakesADevice)
korva_qt_free_test(cli_testbench_tests SOURCES cli/korvatest_cli_test.cpp cli/korvatest_adapter_test.cpp
                   cli/event_pass_test.cpp LIBS korvatest_cli korva_board korva_hex_testsupport
                   POSIX_ONLY KorvatestCliTest.InstallFindsTheBootloaderFileAndSaysWhichItUsed
                              TerminalOnEcho.EndlessInputIsStreamedAndCtrlCEndsIt
                              KorvatestCliTest.PortsAndAnAdapterByItsDevice)
target_compile_definitions(cli_testbench_tests PRIVATE KORVA_EVENT_SEQUENCES_KORVATEST)

# The Win32 backend against a pty mapped as COM7 (tests/windows): the
# Windows program, and on the Linux side its driver and the preload library
# that gives the pty modem lines, built with the host's compilers.
if(WIN32)
  add_executable(win32_port_test windows/win32_port_test.cpp)
  target_link_libraries(win32_port_test PRIVATE korva_serial GTest::gtest_main)
  find_program(KORVA_HOST_CC NAMES gcc cc REQUIRED)
  find_program(KORVA_HOST_CXX NAMES g++ c++ REQUIRED)
  set(host_dir ${CMAKE_CURRENT_SOURCE_DIR}/windows)
  set(host_flags -O2 -Wall -Wextra -Werror)
  add_custom_command(OUTPUT modem_lines_preload.so
                     COMMAND ${KORVA_HOST_CC} ${host_flags} -shared -fPIC -o modem_lines_preload.so
                             ${host_dir}/modem_lines_preload.c -ldl
                     DEPENDS ${host_dir}/modem_lines_preload.c ${host_dir}/modem_lines.h VERBATIM)
  add_custom_command(OUTPUT com_port_driver
                     COMMAND ${KORVA_HOST_CXX} ${host_flags} -std=c++20 -o com_port_driver
                             ${host_dir}/com_port_driver.cpp
                     DEPENDS ${host_dir}/com_port_driver.cpp ${host_dir}/modem_lines.h VERBATIM)
  add_custom_target(win32_port_host ALL DEPENDS modem_lines_preload.so com_port_driver)
  add_test(NAME win32_port_on_pty
           COMMAND ${CMAKE_CURRENT_BINARY_DIR}/com_port_driver ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/wine-prefix
                   $<TARGET_FILE:win32_port_test> ${CMAKE_CURRENT_BINARY_DIR}/modem_lines_preload.so)
endif()
# Both .exe carry their manifest, and under it (wine honours it as
# Windows 10 1903 and later do) the ANSI code page is UTF-8.
if(WIN32)
  find_program(KORVA_WINDRES NAMES ${CMAKE_RC_COMPILER} x86_64-w64-mingw32-windres REQUIRED)
  add_test(NAME tool_manifests
           COMMAND ${CMAKE_COMMAND} -DWINDRES=${KORVA_WINDRES} "-DEXES=$<TARGET_FILE:korvaisp>;$<TARGET_FILE:korvatest>"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/manifest_check.cmake)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/code_page_probe.rc "1 24 \"${CMAKE_BINARY_DIR}/korvaisp.manifest\"\n")
  add_executable(code_page_probe windows/code_page_probe.cpp ${CMAKE_CURRENT_BINARY_DIR}/code_page_probe.rc)
  target_link_libraries(code_page_probe PRIVATE korva_files)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/code_page_probe.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_BINARY_DIR}/korvaisp.manifest)
  add_test(NAME manifest_code_page COMMAND code_page_probe)
  set_tests_properties(manifest_code_page PROPERTIES PASS_REGULAR_EXPRESSION
                       "ANSI code page 65001, console code page 65001\nthe narrow UTF-8 name is the wide name")
endif()
if(WIN32)
  korva_qt_free_test(cli_port_win32_test SOURCES cli/cli_port_win32_test.cpp
                     LIBS korvaisp_cli korvatest_cli korva_board)
endif()
# The Windows build with Qt: the window tests that apply, under wine.
if(WIN32 AND KORVA_QT)
  include(qt_windows.cmake)
endif()
