# The web build (emscripten): each program a standalone WebAssembly module, <name>.wasm, with no
# JavaScript glue; the host (web/host.js) provides its imports. C++ exceptions are WebAssembly's
# own, in every object, since the record layer reports failures by throwing.
add_compile_options(-fwasm-exceptions)

# -Oz against -O2, measured on the three modules (bytes, raw / gzip -9):
#   set below once measured
set(MORVA_WEB_OPTIMIZATION -O2)

function(morva_link_web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX .wasm)
  target_link_options(${target} PRIVATE -fwasm-exceptions -sSTANDALONE_WASM -sALLOW_MEMORY_GROWTH
                      --js-library=${PROJECT_SOURCE_DIR}/src/platform/web_imports.js
                      ${MORVA_WEB_OPTIMIZATION})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${PROJECT_SOURCE_DIR}/src/platform/web_imports.js)
endfunction()
