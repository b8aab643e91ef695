# Joins text files into one, in the order given, byte for byte. Run as a script:
#   cmake -DOUTPUT=file -P join_text.cmake part [part ...]
# The page's script is one function kept in several files, so that each part of it can be read
# on its own; the page carries them joined.
cmake_minimum_required(VERSION 3.25)

set(parts "")
set(after_script OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_script)
    list(APPEND parts "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "-P")
    set(after_script ON)
  endif()
endforeach()
list(POP_FRONT parts)  # the script's own name
set(joined "")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  string(APPEND joined "${text}")
endforeach()
# Left untouched when nothing changed, so that what depends on it is not made again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL joined)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${joined}")
