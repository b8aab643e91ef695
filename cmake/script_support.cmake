# What the build's generator scripts (embed_text, text_hash, join_text) share: their arguments
# after the script's name, and writing a file only when its text changes, so that what depends
# on it is not made again.

# The arguments that follow `-P script` on the command line, in `out`.
function(script_arguments out)
  set(arguments "")
  set(after_script OFF)
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE ${last})
    if(after_script)
      list(APPEND arguments "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "-P")
      set(after_script ON)
    endif()
  endforeach()
  list(POP_FRONT arguments)  # the script's own name
  set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

# Writes `text` to `path` unless the file already holds exactly that.
function(write_if_changed path text)
  set(current "")
  if(EXISTS "${path}")
    file(READ "${path}" current)
  endif()
  if(NOT current STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()
