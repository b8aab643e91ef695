# What the build's generator scripts (embed_text, text_hash, bundle_script, web_page) share: their
# arguments after the script's name and their name=path form, reading a text, writing a file
# only when its text changes, so that what depends on it is not made again, base64 and digests.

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

# An argument of the form name=path taken apart into `name_out` and `path_out`.
function(split_entry entry name_out path_out)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} name)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${entry}" ${start} -1 path)
  set(${name_out} "${name}" PARENT_SCOPE)
  set(${path_out} "${path}" PARENT_SCOPE)
endfunction()

# The text of a file with carriage returns dropped, so that a checkout with CR LF line ends
# gives the same bytes as one with LF.
function(read_text path out)
  file(READ "${path}" text)
  string(REPLACE "\r" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The SHA-256 digest of `text` in base64, as a Content-Security-Policy names an inline text.
function(sha256_base64 text out)
  string(SHA256 digest "${text}")
  hex_to_base64("${digest}" encoded)
  set(${out} "${encoded}" PARENT_SCOPE)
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

set(base64_alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# The base64 form of the bytes that `hex` spells, two hex digits a byte.
function(hex_to_base64 hex out)
  string(LENGTH "${hex}" digits)
  # Whole groups of three bytes go three hex digits (two characters) at a time through a table
  # of all 4096 such digits, which keeps a module of a few hundred kilobytes to a second or two.
  math(EXPR whole "${digits} / 6 * 6")
  set(text "")
  if(whole GREATER 0)
    set(hex_digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
    set(index 0)
    foreach(a IN LISTS hex_digits)
      foreach(b IN LISTS hex_digits)
        foreach(c IN LISTS hex_digits)
          math(EXPR high "${index} >> 6")
          math(EXPR low "${index} & 63")
          string(SUBSTRING "${base64_alphabet}" ${high} 1 first)
          string(SUBSTRING "${base64_alphabet}" ${low} 1 second)
          set(pair_${a}${b}${c} "${first}${second}")
          math(EXPR index "${index} + 1")
        endforeach()
      endforeach()
    endforeach()
    string(SUBSTRING "${hex}" 0 ${whole} bulk)
    string(REGEX MATCHALL "..." triples "${bulk}")
    foreach(triple IN LISTS triples)
      string(APPEND text "${pair_${triple}}")
    endforeach()
  endif()
  # A short last group is padded with zero bits and '='.
  math(EXPR left "${digits} - ${whole}")
  if(left GREATER 0)
    string(SUBSTRING "${hex}" ${whole} ${left} group)
    math(EXPR missing "6 - ${left}")
    string(REPEAT "0" ${missing} zeros)
    math(EXPR value "0x${group}${zeros}")
    math(EXPR characters "${left} * 2 / 3 + 1")
    foreach(shift 18 12 6 0)
      if(characters GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${base64_alphabet}" ${index} 1 character)
        string(APPEND text "${character}")
        math(EXPR characters "${characters} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
