# Like mingw-w64-x86_64.cmake, but with GCC's shared run time
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll): Qt's DLLs and
# the programs with windows that use them must share one C++ run time.
# Used by scripts/build-qt-windows and, with the Qt cache, scripts/build-windows.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
