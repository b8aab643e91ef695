# The digests that the page's policy names, as cmake/text_hash.cmake computes them when the
# program is built: checked against SHA-256 values computed elsewhere, for a file written with
# CR LF line ends (hashed as LF, as it is embedded), characters that CMake lists treat
# specially, and an empty file.
#   cmake -DSCRIPT=cmake/text_hash.cmake -DWORK=dir -P page_digest_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/abc.txt" "abc")
file(WRITE "${WORK}/lines.txt" "line one\r\nline two;[x]\r\n")
file(WRITE "${WORK}/empty.txt" "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${WORK}/digests.h -DNAMESPACE=test -P ${SCRIPT}
          kAbc=${WORK}/abc.txt kLines=${WORK}/lines.txt kEmpty=${WORK}/empty.txt
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "text_hash.cmake failed: ${status}")
endif()
file(READ "${WORK}/digests.h" header)
foreach(expected
    "kAbc{\"ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=\"}"
    "kLines{\"eCVgMtvxH29PRFrZprpGBWKLaHlM6NpPJj8pgWQtcfc=\"}"
    "kEmpty{\"47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\"}")
  string(FIND "${header}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no ${expected} in:\n${header}")
  endif()
endforeach()
