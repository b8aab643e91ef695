# Bundles a script written as JavaScript modules into one classic script, as a page whose policy
# names its script by digest must carry it inline. Run as a script:
#   cmake -DOUTPUT=file [-DGLOBAL=name] -P bundle_script.cmake entry.js
# Each module becomes a function of its own scope, run once, in the order a browser would run
# the modules themselves: every module after the ones it imports. The bundle takes the forms
#   import { a, b as c } from "./name.js";     import "./name.js";
#   export function a ...    export const a ...    export class a ...
# at the start of a line, and refuses any other import or export, an import of a name the
# module does not export and a loop of imports, so that what the page runs is what the modules
# say. An export is a constant: state the modules share lives in an exported object. With
# GLOBAL, the entry's export of that name becomes a global of the page, for its other scripts.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

set(identifier "[A-Za-z_$][A-Za-z0-9_$]*")

function(bundle_fail message)
  message(FATAL_ERROR "bundle_script: ${message}")
endfunction()

# The variable that holds the exports of the module at `path`.
function(module_variable path out)
  get_filename_component(stem "${path}" NAME_WE)
  string(MAKE_C_IDENTIFIER "${stem}" stem)
  set(${out} "module_${stem}" PARENT_SCOPE)
endfunction()

# Adds the module at `path` to the bundle after the modules it imports; `chain` is the list of
# modules being added that led to it, in which it must not appear again. The bundle so far is
# handed down and back up the imports in three variables: bundle_done (the modules added),
# bundle_text (their script) and bundle_exports (each module's exports, as variable.name).
function(add_module path chain)
  get_filename_component(name "${path}" NAME)
  if(path IN_LIST chain)
    set(loop "")
    foreach(link IN LISTS chain)
      get_filename_component(link "${link}" NAME)
      string(APPEND loop "${link} -> ")
    endforeach()
    bundle_fail("a loop of imports: ${loop}${name}")
  endif()
  if(path IN_LIST bundle_done)
    return()
  endif()
  if(NOT EXISTS "${path}")
    list(GET chain -1 importer)
    get_filename_component(importer "${importer}" NAME)
    bundle_fail("${importer} imports ${name}, which does not exist")
  endif()
  list(APPEND chain "${path}")
  get_filename_component(directory "${path}" DIRECTORY)
  read_text("${path}" text)
  set(text "\n${text}")

  # The imports: each module imported is bundled first, and its names are taken from it.
  set(rest "${text}")
  while(TRUE)
    string(REGEX MATCH "\nimport[ \t]*(\\{[^}]*\\}[ \t\n]*from[ \t]*)?\"\\./([^\"/]+\\.js)\"[ \t]*;"
           statement "${rest}")
    if(statement STREQUAL "")
      break()
    endif()
    set(names "${CMAKE_MATCH_1}")
    set(imported_name "${CMAKE_MATCH_2}")
    set(imported "${directory}/${imported_name}")
    string(FIND "${rest}" "${statement}" at)
    string(LENGTH "${statement}" size)
    math(EXPR after "${at} + ${size}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    add_module("${imported}" "${chain}")
    module_variable("${imported}" variable)
    if(names STREQUAL "")
      set(replacement "\n")
    else()
      string(REGEX REPLACE "[ \t\n]*from[ \t]*$" "" names "${names}")
      string(REGEX MATCHALL "${identifier}([ \t\n]+as[ \t\n]+${identifier})?" wanted "${names}")
      foreach(entry IN LISTS wanted)
        string(REGEX REPLACE "[ \t\n]+as[ \t\n]+.*" "" exported "${entry}")
        if(NOT "${variable}.${exported}" IN_LIST bundle_exports)
          bundle_fail("${name} imports ${exported} from ${imported_name}, which does not export it")
        endif()
      endforeach()
      string(REGEX REPLACE "(${identifier})[ \t\n]+as[ \t\n]+(${identifier})" "\\1: \\2" names "${names}")
      set(replacement "\nconst ${names} = ${variable};")
    endif()
    string(REPLACE "${statement}" "${replacement}" text "${text}")
  endwhile()
  if(text MATCHES "\n[ \t]*import[ \t\n{\"*]")
    bundle_fail("${name}: an import the bundle does not take (import { names } from \"./file.js\"; "
                "or import \"./file.js\";, at the start of a line)")
  endif()

  # The exports: the keyword goes, and the names are returned from the module's function.
  string(REGEX MATCHALL "\nexport[ \t]+(function|const|class)[ \t]+${identifier}" declarations "${text}")
  set(exports "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE ".*[ \t]" "" exported "${declaration}")
    list(APPEND exports "${exported}")
  endforeach()
  string(REGEX REPLACE "\nexport[ \t]+(function|const|class)([ \t])" "\n\\1\\2" text "${text}")
  if(text MATCHES "\n[ \t]*export[ \t\n{*]")
    bundle_fail("${name}: an export the bundle does not take (export function, const or class "
                "with its name, at the start of a line)")
  endif()
  module_variable("${path}" variable)

  string(SUBSTRING "${text}" 1 -1 text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  if(exports STREQUAL "")
    set(wrapped "(function () {\n${text}\n})();\n")
  else()
    list(JOIN exports ", " returned)
    set(wrapped "const ${variable} = (function () {\n${text}\nreturn { ${returned} };\n})();\n")
  endif()
  string(APPEND bundle_text "${wrapped}")
  list(APPEND bundle_done "${path}")
  list(TRANSFORM exports PREPEND "${variable}.")
  list(APPEND bundle_exports ${exports})
  return(PROPAGATE bundle_done bundle_text bundle_exports)
endfunction()

script_arguments(entry)
list(LENGTH entry count)
if(NOT count EQUAL 1)
  bundle_fail("give one entry module")
endif()
get_filename_component(entry "${entry}" ABSOLUTE)
set(bundle_done "")
set(bundle_text "")
set(bundle_exports "")
add_module("${entry}" "")
if(DEFINED GLOBAL)
  module_variable("${entry}" variable)
  if(NOT "${variable}.${GLOBAL}" IN_LIST bundle_exports)
    bundle_fail("the entry does not export ${GLOBAL}")
  endif()
  string(APPEND bundle_text "globalThis.${GLOBAL} = ${variable}.${GLOBAL};\n")
endif()
write_if_changed("${OUTPUT}" "(function () {\n\"use strict\";\n${bundle_text}})();\n")
