# Cross build for 64-bit Windows with mingw-w64; the results run under Wine for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVA_CROSS_TRIPLE x86_64-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which the win32 model of this compiler
# lacks. With -static the thread library is linked in, so the programs still need no DLL.
set(CMAKE_C_COMPILER ${MORVA_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVA_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVA_CROSS_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MORVA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, tests included, so that a bare Windows (or a fresh Wine prefix) needs
# none of the compiler's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine, quiet and headless. Its prefix takes most of a gigabyte, so the presets share one at
# the top of the build tree (MORVA_WINEPREFIX); a build tree made otherwise has its own.
if(NOT DEFINED MORVA_WINEPREFIX)
  set(MORVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      WINEPREFIX=${MORVA_WINEPREFIX} wine
      CACHE STRING "Runs the Windows programs on this machine")
endif()
