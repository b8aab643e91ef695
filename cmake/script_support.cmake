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

# `value` as `count` bits, most significant first, written o and i: letters that are not hex
# digits, so that the bits of one digit are never taken for another digit.
function(bit_pattern value count out)
  set(pattern "")
  math(EXPR shift "${count} - 1")
  foreach(shift RANGE ${shift} 0 -1)
    math(EXPR bit "(${value} >> ${shift}) & 1")
    if(bit)
      string(APPEND pattern "i")
    else()
      string(APPEND pattern "o")
    endif()
  endforeach()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

# The base64 form of the bytes that `hex` spells, two hex digits a byte. Each hex digit is
# spelled as its four bits, the bits are cut into groups of six, each followed by a comma, and
# each group with its comma is replaced by its character; six bits and a comma can only be a
# whole group, whatever characters already stand before it. A few replacements of the whole
# text keep the web page's modules to under a second.
function(hex_to_base64 hex out)
  set(text "${hex}")
  foreach(value RANGE 15)
    math(EXPR digit "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${digit}" 2 1 digit)
    bit_pattern(${value} 4 bits)
    string(REPLACE "${digit}" "${bits}" text "${text}")
  endforeach()
  # A last group of one or two bytes is filled with zero bits to whole characters, and '='
  # stands for each missing byte.
  string(LENGTH "${hex}" digits)
  math(EXPR left "${digits} % 6")
  set(padding "")
  if(left EQUAL 2)
    string(APPEND text "oooo")
    set(padding "==")
  elseif(left EQUAL 4)
    string(APPEND text "oo")
    set(padding "=")
  endif()
  string(REGEX REPLACE "(......)" "\\1," text "${text}")
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  foreach(index RANGE 63)
    bit_pattern(${index} 6 bits)
    string(SUBSTRING "${alphabet}" ${index} 1 character)
    string(REPLACE "${bits}," "${character}" text "${text}")
  endforeach()
  set(${out} "${text}${padding}" PARENT_SCOPE)
endfunction()
