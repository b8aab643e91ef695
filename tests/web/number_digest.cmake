# Runs number_digest (under the build's emulator, if any) with the seed and count below and holds
# its output to the digests the native build gives; a mismatch names the kind of number that
# differs. Rerun the program with --lines on both builds and diff to find the values.
#   cmake -DPROGRAM=... [-DEMULATOR=node;web/node-run.cjs] -P number_digest.cmake
set(seed 20261214)
set(count 1000000)
set(expected [[
D20.10 1000000 79adbe709cf0e917
F10.5 1000000 35bdc3dd52452ac4
I3,I4,I5 1000000 443255651cdbba33
real-answers 1000000 5b09807d921b8ed5
integer-answers 1000000 ecc4b74ca7986855
view-arguments 1000000 333f4071c81d11a9
view-table-fields 1000000 1490335985354a62
view-text 1000000 a997f6e200311851
]])

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${seed} ${count}
                OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT error STREQUAL "")
  message(FATAL_ERROR "number_digest ended with status ${status}:\n${error}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "number_digest gave\n${output}where the native build gives\n${expected}")
endif()
message(STATUS "${count} values of each kind as in the native build")
