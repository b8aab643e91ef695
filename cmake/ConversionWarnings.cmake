# MORVA_CONVERSION_WARNINGS: every implicit conversion that may change a value (a narrowing, a
# signed value taken as unsigned) is reported in the programs' own code. The tests, fuzzers and
# benchmarks compare and index freely and are left out: the option is given to each target
# defined under src/, never to a directory, so nothing added later inherits it.

# Adds the warnings to every compiled target of `directory` and of the directories below it.
function(morva_add_conversion_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
    endif()
  endforeach()
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    morva_add_conversion_warnings(${child})
  endforeach()
endfunction()

# The same for each directory added so far whose sources lie under `root`, so that a layer added
# later under src/ is covered without a change here.
function(morva_add_conversion_warnings_under root)
  get_property(children DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    cmake_path(IS_PREFIX root "${child}" NORMALIZE under)
    if(under)
      morva_add_conversion_warnings(${child})
    endif()
  endforeach()
endfunction()
