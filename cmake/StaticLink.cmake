# How the programs are linked: MORVA_STATIC (on by default) asks for static programs, and a
# configure check finds the best this toolchain can link.
#
#   static-pie  static and position-independent: the fastest start and the fastest exception
#               (the unwinder finds the tables through the header the linker builds; a plain
#               static C++ program sorts every table entry at its first exception)
#   static      where static-pie cannot be linked
#   dynamic     the C library loaded at start; the C++ runtime still linked in
#
# Cross builds keep plain -static: qemu-user of this distribution cannot start a static-pie
# AArch64 program (it dies at its first instruction), and mingw has no such mode. The sanitizer
# presets and the build valgrind checks set MORVA_STATIC=OFF: AddressSanitizer cannot run a
# static-pie program, and valgrind reports false errors inside a static C library.
# Distribution packagers who want the C library shared configure with -DMORVA_STATIC=OFF.

set(MORVA_LINK_MODE dynamic)
if(EMSCRIPTEN)
  # A WebAssembly module is linked whole, with nothing loaded at start; cmake/WebLink.cmake.
  set(MORVA_LINK_MODE web)
  include(${CMAKE_CURRENT_LIST_DIR}/WebLink.cmake)
elseif(MORVA_STATIC AND NOT MSVC)
  if(CMAKE_CROSSCOMPILING)
    set(MORVA_LINK_MODE static)
  else()
    include(CheckCXXSourceCompiles)
    # A C++ program that throws, so that the check links the same runtime pieces as the programs.
    set(probe "#include <cstdio>\nint main(int argc, char**) { try { if (argc > 5) throw 1; } catch (int) { return 1; } std::puts(\"\"); return 0; }")
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("${probe}" MORVA_HAVE_STATIC_PIE)
    set(CMAKE_REQUIRED_FLAGS "")
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_compiles("${probe}" MORVA_HAVE_STATIC)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
    if(MORVA_HAVE_STATIC_PIE)
      set(MORVA_LINK_MODE static-pie)
      set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    elseif(MORVA_HAVE_STATIC)
      set(MORVA_LINK_MODE static)
    endif()
  endif()
endif()

if(MORVA_LINK_MODE STREQUAL "web")
  message(STATUS "morva: programs linked as standalone WebAssembly modules")
elseif(NOT MORVA_STATIC)
  message(STATUS "morva: programs linked dynamic (MORVA_STATIC=OFF)")
elseif(MORVA_LINK_MODE STREQUAL "dynamic")
  message(STATUS "morva: programs linked dynamic (this toolchain links no static C++ program)")
else()
  message(STATUS "morva: programs linked ${MORVA_LINK_MODE}")
endif()

# Links one program as chosen above, dropping the code nothing calls. The test programs that the
# tests start as they start the programs are linked by it too: in a cross build they are then
# static, since an emulated program started from another finds no loader for a dynamic one.
function(morva_link_program target)
  if(MORVA_LINK_MODE STREQUAL "web")
    morva_link_web_program(${target})
    return()
  endif()
  if(MORVA_LINK_MODE STREQUAL "static-pie")
    target_link_options(${target} PRIVATE -static-pie)
  elseif(MORVA_LINK_MODE STREQUAL "static")
    target_link_options(${target} PRIVATE -static)
  elseif(NOT MSVC)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(NOT MSVC AND NOT APPLE)
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
endfunction()
