# Writes a C++ header that holds the SHA-256 digest of text files, in base64 as a page's
# Content-Security-Policy names an inline script or style. Run as a script:
#   cmake -DOUTPUT=file.h -DNAMESPACE=ns -P text_hash.cmake kName=path [kOther=path ...]
# Carriage returns are dropped before hashing, as embed_text.cmake drops them before
# embedding, so that the digest is that of the bytes the program carries.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# The base64 form of the bytes that `hex` spells, two hex digits a byte.
function(hex_to_base64 hex out)
  string(LENGTH "${hex}" digits)
  set(text "")
  set(at 0)
  while(at LESS digits)
    # Three bytes make four characters; a short last group is padded with zero bits and '='.
    math(EXPR left "${digits} - ${at}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${at} ${left} group)
    math(EXPR missing "6 - ${left}")
    string(REPEAT "0" ${missing} zeros)
    math(EXPR value "0x${group}${zeros}")
    math(EXPR characters "${left} * 2 / 3 + 1")
    foreach(shift 18 12 6 0)
      if(characters GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND text "${character}")
        math(EXPR characters "${characters} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(header "// Generated from the files named below by cmake/text_hash.cmake; do not edit.\n")
string(APPEND header "#pragma once\n\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
script_arguments(entries)
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} name)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${entry}" ${start} -1 path)
  file(READ "${path}" content)
  string(REPLACE "\r" "" content "${content}")
  string(SHA256 digest "${content}")
  hex_to_base64("${digest}" encoded)
  get_filename_component(file_name "${path}" NAME)
  string(APPEND header "\n// SHA-256 of ${file_name}\ninline constexpr std::string_view ${name}{\"${encoded}\"};\n")
endforeach()
string(APPEND header "\n}  // namespace ${NAMESPACE}\n")

write_if_changed("${OUTPUT}" "${header}")
