# The Windows build (cross-built with mingw-w64, see mingw-w64-x86_64.cmake):
# windows.h kept lean, files in binary mode, the POSIX file names the shared
# sources still use, simavr built from Debian's source package, GoogleTest
# built from Debian's sources.
enable_language(C)
# Tests and test discovery run under wine in the tree's own, safe prefix
# (scripts/wine-prefix setup makes it; scripts/wine-run refuses otherwise).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)

# The windows: Qt cross-built for mingw-w64 (scripts/build-qt-windows), with
# Debian's Qt tools of the same version as host tools, and GCC's shared run
# time (cmake/mingw-w64-x86_64-shared.cmake), which Qt's DLLs use too. The
# build tree's programs find those DLLs under wine through WINEPATH, which
# scripts/wine-run takes from wine-dll-path beside the prefix (the zip has
# them beside the .exe); the test programs run offscreen.
if(KORVA_QT)
  if(NOT EXISTS ${KORVA_QT_WINDOWS}/korvano-complete)
    message(FATAL_ERROR "KORVA_QT_WINDOWS=${KORVA_QT_WINDOWS} is no complete Qt cache: run scripts/build-qt-windows")
  endif()
  set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools (Debian's qt6-base-dev-tools)")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Qt's host CMake packages")
  list(APPEND CMAKE_FIND_ROOT_PATH ${KORVA_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${KORVA_QT_WINDOWS})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE korva_libstdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(korva_gcc_dll_dir ${korva_libstdcxx_dll} DIRECTORY)
  set(KORVA_RUNTIME_DLLS ${korva_gcc_dll_dir}/libstdc++-6.dll ${korva_gcc_dll_dir}/libgcc_s_seh-1.dll
                         /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
  foreach(dll ${KORVA_RUNTIME_DLLS})
    if(NOT EXISTS ${dll})
      message(FATAL_ERROR "GCC's run time DLL ${dll} is missing (g++-mingw-w64-x86-64-posix)")
    endif()
  endforeach()
  set(korva_winepath)
  foreach(dir ${KORVA_QT_WINDOWS}/bin ${korva_gcc_dll_dir} /usr/x86_64-w64-mingw32/lib)
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND korva_winepath ${dir})
  endforeach()
  list(JOIN korva_winepath ";" korva_winepath_text)
  file(WRITE ${CMAKE_BINARY_DIR}/wine-dll-path "${korva_winepath_text}\n")
  # Qt's offscreen plugin on Windows reads its fonts from one folder (Qt
  # ships none): Debian's DejaVu fonts (fonts-dejavu-core), as on Linux.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env QT_QPA_PLATFORM=offscreen
      QT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  file(REMOVE ${CMAKE_BINARY_DIR}/wine-dll-path)
endif()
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
