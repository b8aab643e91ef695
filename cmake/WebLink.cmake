# The web build (emscripten): each program a standalone WebAssembly module, <name>.wasm, with no
# JavaScript glue; the host (web/host) provides its imports. C++ exceptions are WebAssembly's
# own, in every object, since the record layer reports failures by throwing.
# Optimized for size, compiling and linking, across the whole program, with the C library's small
# allocator: the modules travel inside a page, and a run is over in milliseconds either way; the
# programs make a few dozen allocations, so the allocator's speed does not show. Measured with
# emscripten 3.1.6 (bytes, raw / gzip -9; the last two rows with the stack first, below):
#                             morvas.wasm    morva.wasm     morva-view.wasm
#   -O2                       87156/41446    87151/41437    162787/62204
#   -Oz                       83951/41134    83942/41126    139094/57303
#   -Oz                       84754/41300    84751/41291    140112/57560
#   -Oz -flto, emmalloc       73063/37016    73056/37007    123999/52631
set(MORVA_WEB_OPTIMIZATION -Oz -flto)
add_compile_options(-fwasm-exceptions ${MORVA_WEB_OPTIMIZATION})

# The stack first in memory, below the static data: a stack that overflows then runs below
# address 0 and traps at once, as a native stack hits its guard page, instead of overwriting the
# program's data unnoticed.
function(morva_link_web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX .wasm)
  target_link_options(${target} PRIVATE -fwasm-exceptions -sSTANDALONE_WASM -sALLOW_MEMORY_GROWTH
                      -Wl,--stack-first -sMALLOC=emmalloc
                      --js-library=${PROJECT_SOURCE_DIR}/src/platform/web_imports.js
                      ${MORVA_WEB_OPTIMIZATION})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${PROJECT_SOURCE_DIR}/src/platform/web_imports.js)
endfunction()
