# The build-time generator steps: each file made while building is made by one step that names
# what it reads and runs one of
#   a CMake script (cmake/*.cmake, run with `cmake -P`, so that cross builds need no host
#     compiler), which is given -DOUTPUT=<output> and the DEFINE values;
#   a node script (*.cjs), which is given the output as its first argument;
#   a program (COMMAND) whose standard output is the file, through cmake/standard_output.cmake.
#
#   morva_generate_file(<output>
#     SCRIPT <script> | COMMAND <program> [<argument> ...]
#     [DEFINE <name>=<value> ...]   # for a CMake script
#     [ARGUMENTS <argument> ...]    # after the script
#     [INPUTS <file> ...]           # the files the step reads, besides its script
#     [TARGETS <target> ...]        # the targets whose files the step reads
#     COMMENT <text>)
function(morva_generate_file output)
  cmake_parse_arguments(PARSE_ARGV 1 step "" "SCRIPT;COMMENT"
                        "COMMAND;DEFINE;ARGUMENTS;INPUTS;TARGETS")
  if(step_UNPARSED_ARGUMENTS OR NOT step_COMMENT OR NOT (step_SCRIPT OR step_COMMAND)
     OR (step_SCRIPT AND step_COMMAND))
    message(FATAL_ERROR "morva_generate_file(${output}): give SCRIPT or COMMAND, and COMMENT")
  endif()
  set(support ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/script_support.cmake)
  if(step_COMMAND)
    # `--` ends cmake's own options, so that the program's are not taken for them.
    set(step_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/standard_output.cmake)
    set(step_ARGUMENTS -- ${step_COMMAND})
  endif()
  if(step_SCRIPT MATCHES "\\.cmake$")
    list(TRANSFORM step_DEFINE PREPEND -D)
    set(command ${CMAKE_COMMAND} -DOUTPUT=${output} ${step_DEFINE} -P ${step_SCRIPT})
    set(script_files ${step_SCRIPT} ${support})
  else()
    find_program(MORVA_NODE node REQUIRED)
    set(command ${MORVA_NODE} ${step_SCRIPT} ${output})
    set(script_files ${step_SCRIPT})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${command} ${step_ARGUMENTS}
    DEPENDS ${step_INPUTS} ${step_TARGETS} ${script_files}
    COMMENT "${step_COMMENT}"
    VERBATIM)
endfunction()
