# Writes a C++ header that holds the SHA-256 digest of text files, in base64 as a page's
# Content-Security-Policy names an inline script or style. Run as a script:
#   cmake -DOUTPUT=file.h -DNAMESPACE=ns -P text_hash.cmake kName=path [kOther=path ...]
# Carriage returns are dropped before hashing, as embed_text.cmake drops them before
# embedding, so that the digest is that of the bytes the program carries.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

set(header "// Generated from the files named below by cmake/text_hash.cmake; do not edit.\n")
string(APPEND header "#pragma once\n\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
script_arguments(entries)
foreach(entry IN LISTS entries)
  split_entry("${entry}" name path)
  read_text("${path}" content)
  sha256_base64("${content}" encoded)
  get_filename_component(file_name "${path}" NAME)
  string(APPEND header "\n// SHA-256 of ${file_name}\ninline constexpr std::string_view ${name}{\"${encoded}\"};\n")
endforeach()
string(APPEND header "\n}  // namespace ${NAMESPACE}\n")

write_if_changed("${OUTPUT}" "${header}")
