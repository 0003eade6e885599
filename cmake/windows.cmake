# The Windows build (cross-built with mingw-w64, see mingw-w64-x86_64.cmake):
# windows.h kept lean, files in binary mode, the POSIX file names the shared
# sources still use, simavr built from Debian's source package, GoogleTest
# built from Debian's sources.
enable_language(C)
# Tests and test discovery run under wine in the tree's own, safe prefix
# (scripts/wine-prefix setup makes it; scripts/wine-run refuses otherwise).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 UNICODE _UNICODE)
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/files/posix_bridge_win32.h")

# Every file the C run time opens is binary: no CR LF translation (mingw's
# binmode.o is empty in Debian 12).
add_library(korva_binary_files OBJECT ${CMAKE_SOURCE_DIR}/files/binary_files_win32.cpp)
link_libraries(korva_binary_files)

# simavr's source tree (apt-get source simavr; scripts/build-windows fetches it).
file(GLOB korva_simavr_found LIST_DIRECTORIES true ${CMAKE_BINARY_DIR}/simavr-source/simavr-*/simavr)
set(KORVA_SIMAVR_SOURCE "${korva_simavr_found}" CACHE PATH "simavr's source folder (…/simavr-1.6+dfsg/simavr)")
if(NOT EXISTS "${KORVA_SIMAVR_SOURCE}/sim/sim_avr.c")
  message(FATAL_ERROR "The Windows build needs simavr's source: run scripts/build-windows, or "
                      "apt-get source simavr in ${CMAKE_BINARY_DIR}/simavr-source")
endif()
add_subdirectory(${CMAKE_SOURCE_DIR}/cmake/simavr ${CMAKE_BINARY_DIR}/simavr)

if(KORVA_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t} AND NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
  set(GTest_FOUND TRUE)
endif()
