# Writes a C++ header that holds text files as string constants, so that a program carries
# them inside itself. Run as a script:
#   cmake -DOUTPUT=file.h -DNAMESPACE=ns -P embed_text.cmake kName=path [kOther=path ...]
# Every byte is written as a hex escape, which no compiler or source character set can alter,
# and carriage returns are dropped, so that a checkout with CR LF line ends embeds the same
# bytes as one with LF.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

set(header "// Generated from the files named below by cmake/embed_text.cmake; do not edit.\n")
string(APPEND header "#pragma once\n\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
script_arguments(entries)
foreach(entry IN LISTS entries)
  split_entry("${entry}" name path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REPLACE "\\x0d" "" escaped "${escaped}")
  string(LENGTH "${escaped}" length)
  math(EXPR length "${length} / 4")
  # Sixteen bytes to a line of source.
  string(REPEAT "\\\\x.." 16 line)
  string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
  get_filename_component(file_name "${path}" NAME)
  string(APPEND header "\n// ${file_name}\ninline constexpr std::string_view ${name}{\n    \"${escaped}\",\n    ${length}};\n")
endforeach()
string(APPEND header "\n}  // namespace ${NAMESPACE}\n")

write_if_changed("${OUTPUT}" "${header}")
