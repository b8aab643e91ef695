# cmake/bundle_script.cmake, which makes the page's modules one inline script: a bundle of small
# modules runs them once each, every module after the ones it imports, with its names renamed as
# imported and semicolons and brackets intact, and with GLOBAL its entry's export made a global;
# a loop of imports, a name not exported, an export the bundle cannot keep constant and a
# missing module are refused with the module named. Then
# each of the page's own modules parses alone as a module, as a browser would load it.
#   cmake -DSCRIPT=cmake/bundle_script.cmake -DMODULES=src/view/page/script -DNODE=node
#         -DWORK=dir -P bundle_script_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Bundles `entry` of `directory`; `status` and `output` say how it went.
function(bundle directory entry status output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${directory}/bundle.js -P ${SCRIPT} ${directory}/${entry}
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  set(${status} "${result}" PARENT_SCOPE)
  set(${output} "${error}" PARENT_SCOPE)
endfunction()

# A diamond: main imports a and b, both import shared, which must run once and first.
set(good "${WORK}/good")
file(WRITE "${good}/shared.js" "export const log = [];\r\nexport function note(text) { log.push(text); }\r\nnote(\"shared\");\r\n")
file(WRITE "${good}/a.js" "import { note } from \"./shared.js\";\nexport const a = \"[a;]\";\nnote(a);\n")
file(WRITE "${good}/b.js" "import {\n  note as say,\n  log,\n} from \"./shared.js\";\nexport class B {}\nsay(\"b\" + log.length);\n")
file(WRITE "${good}/main.js" "import { a } from \"./a.js\";\nimport \"./b.js\";\nimport { log } from \"./shared.js\";\nconsole.log(log.join(\" \") + \" \" + a);\n")
bundle("${good}" main.js status error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the diamond was not bundled: ${error}")
endif()
if(NODE)
  execute_process(COMMAND ${NODE} ${good}/bundle.js RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE error)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "shared [a;] b2 [a;]\n")
    message(FATAL_ERROR "the diamond's bundle ran as '${out}' (status ${status}): ${error}")
  endif()
endif()

# With GLOBAL, the entry's export of that name becomes a global, for the page's other scripts
# (the web host's MorvaHost); an entry that does not export it is refused.
set(exposed "${WORK}/exposed")
file(WRITE "${exposed}/inner.js" "export function twice(x) { return 2 * x; }\n")
file(WRITE "${exposed}/main.js" "import { twice } from \"./inner.js\";\nexport const Api = { twice };\n")
foreach(name Api Other)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${exposed}/${name}.js -DGLOBAL=${name} -P ${SCRIPT} ${exposed}/main.js
    RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
  set(exposed_${name} "${status}")
endforeach()
string(REGEX REPLACE "[ \n]+" " " error "${error}")
if(NOT exposed_Api EQUAL 0 OR exposed_Other EQUAL 0
   OR NOT error MATCHES "the entry does not export Other")
  message(FATAL_ERROR "GLOBAL: Api bundled with status ${exposed_Api}, Other with ${exposed_Other}: ${error}")
endif()
if(NODE)
  execute_process(COMMAND ${NODE} -e "require('${exposed}/Api.js'); console.log(globalThis.Api.twice(21))"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE error)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "42\n")
    message(FATAL_ERROR "GLOBAL: the bundle's global gave '${out}' (status ${status}): ${error}")
  endif()
endif()

# Each case: its name, up to three files as name and text (% for a semicolon, which a CMake
# list would split at), and the refusal expected.
foreach(case
    "loop|main.js|import \"./one.js\"%|one.js|import \"./two.js\"%|two.js|import { x } from \"./one.js\"%\nexport const y = 1%|a loop of imports: main.js -> one.js -> two.js -> one.js"
    "unexported|main.js|import { missing } from \"./one.js\"%|one.js|export const present = 1%|||main.js imports missing from one.js, which does not export it"
    "let|main.js|import { x } from \"./one.js\"%|one.js|export let x = 1%|||one.js: an export the bundle does not take"
    "default|main.js|import \"./one.js\"%|one.js|export default 1%|||one.js: an export the bundle does not take"
    "absent|main.js|import \"./nowhere.js\"%|||||main.js imports nowhere.js, which does not exist"
    "star|main.js|import * as one from \"./one.js\"%|one.js|export const x = 1%|||main.js: an import the bundle does not take")
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name)
  set(directory "${WORK}/${name}")
  file(MAKE_DIRECTORY "${directory}")
  list(LENGTH fields count)
  math(EXPR last "${count} - 2")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET fields ${i} file)
    list(GET fields ${j} text)
    if(NOT file STREQUAL "")
      string(REPLACE "%" ";" text "${text}")
      file(WRITE "${directory}/${file}" "${text}\n")
    endif()
  endforeach()
  list(GET fields -1 expected)
  bundle("${directory}" main.js status error)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  string(FIND "${error}" "${expected}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${name}: expected a refusal with '${expected}', got status ${status}: ${error}")
  endif()
endforeach()

# Each of the page's modules parses alone, as a module.
if(NODE)
  file(GLOB modules "${MODULES}/*.js")
  foreach(module IN LISTS modules)
    execute_process(COMMAND ${NODE} --input-type=module --check INPUT_FILE ${module}
                    RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${module} does not parse alone as a module:\n${error}")
    endif()
  endforeach()
endif()
