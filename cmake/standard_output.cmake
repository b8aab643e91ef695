# Writes the standard output of a program to a file, which is not left behind when the program
# fails. Run as a script:
#   cmake -DOUTPUT=file -P standard_output.cmake -- program [argument ...]
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

script_arguments(command)
list(POP_FRONT command separator)
if(NOT separator STREQUAL "--" OR command STREQUAL "")
  message(FATAL_ERROR "standard_output: give -- and then the program and its arguments")
endif()
get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
execute_process(COMMAND ${command} OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  list(GET command 0 program)
  message(FATAL_ERROR "standard_output: ${program} failed (${status})")
endif()
