# Joins text files into one, in the order given, byte for byte. Run as a script:
#   cmake -DOUTPUT=file -P join_text.cmake part [part ...]
# The page's script is one function kept in several files, so that each part of it can be read
# on its own; the page carries them joined.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

script_arguments(parts)
set(joined "")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  string(APPEND joined "${text}")
endforeach()
write_if_changed("${OUTPUT}" "${joined}")
