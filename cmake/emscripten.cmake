# The web build's toolchain: emscripten's own toolchain file, from Debian's emscripten package.
# The top CMakeLists.txt includes this file before project() too, with MORVA_CHECK_TOOLCHAIN
# set, so that without emscripten the configure stops at once with one line naming what is
# missing and what installs it, rather than CMake's "Could not find toolchain file" and a
# misleading complaint about Ninja. (Stopped from inside the toolchain file, CMake goes on
# to those.)
if(NOT MORVA_EMSCRIPTEN_TOOLCHAIN)
  set(MORVA_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
endif()
if(NOT EXISTS "${MORVA_EMSCRIPTEN_TOOLCHAIN}")
  # Indented, the text is printed as it is, on one line.
  message(FATAL_ERROR "  emscripten is not installed (no ${MORVA_EMSCRIPTEN_TOOLCHAIN}): "
                      "scripts/install-cross-deps web installs it")
endif()
if(NOT MORVA_CHECK_TOOLCHAIN)
  include("${MORVA_EMSCRIPTEN_TOOLCHAIN}")
endif()
