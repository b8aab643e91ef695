# Cross build for 64-bit ARM Linux; the results run under qemu-user for the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(MORVA_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${MORVA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MORVA_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MORVA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs are linked static (cmake/StaticLink.cmake), and so is every program the tests
# start themselves: they need no ARM sysroot at run time. The test executables stay dynamic,
# loaded from the sysroot through the -L below: linked statically, GoogleTest's result
# streaming would pull the C library's name lookup in, which a static program cannot use.

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${MORVA_CROSS_TRIPLE}
      CACHE STRING "Runs the ARM programs on this machine")
endif()
