# The window tests of the Windows build with Qt (KORVA_QT_WINDOWS), run as
# .exe under wine, offscreen (the build's emulator sets QT_QPA_PLATFORM),
# with the same cases as on Linux but those that need what Windows does not
# have (see korva_qt_free_test). Included by qt_free.cmake.
add_library(korva_qt_test_main STATIC support/qt_test_main.cpp)
target_link_libraries(korva_qt_test_main PUBLIC Qt6::Widgets GTest::gtest)

#   korva_window_test(NAME SOURCES... LIBS ... [POSIX_ONLY cases...])
function(korva_window_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;POSIX_ONLY" ${ARGN})
  set(filter)
  if(arg_POSIX_ONLY)
    list(JOIN arg_POSIX_ONLY ":" cases)
    set(filter TEST_FILTER "-${cases}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} korva_qt_test_main)
  target_compile_definitions(${name} PRIVATE KORVA_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                                             KORVANO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${korva_discovery_timeout} ${filter})
endfunction()

# The messages after a failed open follow the system's codes: errno's cases
# are Linux's; Windows' own are in german_texts_win32_test.cpp.
korva_window_test(frame_qt_test SOURCES frame/german_texts_test.cpp frame/german_texts_win32_test.cpp
                  frame/window_adapters_test.cpp frame/hex_dialog_test.cpp frame/tool_window_test.cpp
                  LIBS korva_frame_qt korva_testsupport
                  POSIX_ONLY GermanTexts.APortWithoutRightsNamesTheDeviceAndTheGroup
                             GermanTexts.AFailedOpenIsToldByTheSystemsCode)
# The COM menu's test (ports/com_menu_test.cpp) stays Linux only: its
# adapters come and go in a fake sysfs.
korva_window_test(ispprog_window_test SOURCES ispprog/window_test.cpp ispprog/german_window_test.cpp
                  LIBS korvaisp_ui korva_isp_testsupport
                  POSIX_ONLY NoRights.TheWindowSaysWhyAndWhatHelps
                             Window.ExamplesAreCopiedForTheLearnerAndTheDialogOpensThere
                             Window.AFifoAsFileIsRefusedAtOnce)
korva_window_test(testbench_window_test SOURCES testbench/window_test.cpp testbench/german_window_test.cpp
                  LIBS korvatest_ui korva_testsupport POSIX_ONLY NoRights.TheWindowSaysWhyAndWhatHelps)
korva_window_test(board_window_test SOURCES boardwindow/board_window_test.cpp boardwindow/logic_analyzer_test.cpp
                  LIBS korva_board_window korvaisp_core korva_isp)
foreach(tool korvaisp korvatest)
  korva_window_test(${tool}_on_screen_test SOURCES boardwindow/tool_on_screen_test.cpp LIBS ${tool}_ui korva_board_window)
endforeach()
target_compile_definitions(korvaisp_on_screen_test PRIVATE KORVA_TOOL_HEADER="ispprog/ui/tform1.h")
target_compile_definitions(korvatest_on_screen_test PRIVATE KORVA_TOOL_HEADER="testbench/ui/form.h")
korva_window_test(upload_window_test SOURCES upload/upload_window_test.cpp LIBS korvatest_ui upload_testsupport
                  POSIX_ONLY UploadWindow.ACFileIsBuiltForTheInstalledClockAndUploaded
                             UploadWindow.ACompilerErrorIsShownAndNothingIsSent
                             UploadWindow.RefusedFileIsNamedInAMessageBox)
korva_window_test(interface_window_test SOURCES interface/window_test.cpp interface/board_end_to_end_test.cpp
                  LIBS korvatest_ui korva_board interface_testsupport)
korva_window_test(korvaisp_on_board_test SOURCES e2e/korvaisp_on_board_test.cpp LIBS korvaisp_ui korva_board
                  POSIX_ONLY KorvaispOnBoard.ACFileIsBuiltForTheChipsClockAndWritten)
korva_window_test(korvatest_on_board_test SOURCES e2e/korvatest_on_board_test.cpp LIBS korvatest_ui korva_board)
korva_window_test(korvaisp_busy_test SOURCES e2e/korvaisp_busy_test.cpp LIBS korvaisp_ui korva_board korva_board_window)
korva_window_test(korvatest_busy_test SOURCES e2e/korvatest_busy_test.cpp LIBS korvatest_ui korva_board)
# The terminal tab's window tests have their own main.
add_executable(terminal_window_test terminal/terminal_window_test.cpp terminal/terminal_board_test.cpp)
target_link_libraries(terminal_window_test PRIVATE korvatest_ui korva_board korva_testsupport Qt6::Test GTest::gtest)
gtest_discover_tests(terminal_window_test DISCOVERY_TIMEOUT ${korva_discovery_timeout})

# Run by hand under wine with Xvfb (scripts/windows-screenshots): the
# pictures of the windows with Windows' own platform plugin.
add_executable(korvaisp_shots windows/korvaisp_shots.cpp)
target_link_libraries(korvaisp_shots korvaisp_ui korva_board korva_board_window)
target_compile_definitions(korvaisp_shots PRIVATE KORVA_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
add_executable(korvatest_shots windows/korvatest_shots.cpp)
target_link_libraries(korvatest_shots korvatest_ui korva_board korva_board_window)
target_compile_definitions(korvatest_shots PRIVATE KORVANO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_executable(board_window_screenshot boardwindow/screenshot.cpp)
target_link_libraries(board_window_screenshot korva_board_window korvatest_core korva_isp)
target_compile_definitions(board_window_screenshot PRIVATE KORVA_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
