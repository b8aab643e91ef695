# The base64 that the page's policy digests and the web page's modules are written in
# (hex_to_base64 of cmake/script_support.cmake): the vectors of RFC 4648, which end in each of
# the three ways (no '=', one, two), and every byte value from 0 to 255 in order.
#   cmake -DSUPPORT=cmake/script_support.cmake -P base64_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SUPPORT})

set(every_byte "")
set(digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
foreach(high IN LISTS digits)
  foreach(low IN LISTS digits)
    string(APPEND every_byte "${high}${low}")
  endforeach()
endforeach()

set(cases
  "=" "66=Zg==" "666f=Zm8=" "666f6f=Zm9v" "666f6f62=Zm9vYg==" "666f6f6261=Zm9vYmE="
  "666f6f626172=Zm9vYmFy"
  "${every_byte}=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==")
foreach(case IN LISTS cases)
  split_entry("${case}" hex expected)
  hex_to_base64("${hex}" encoded)
  if(NOT encoded STREQUAL expected)
    message(FATAL_ERROR "base64 of '${hex}' is '${encoded}', not '${expected}'")
  endif()
endforeach()
