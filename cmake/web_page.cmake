# Makes the single-file web page that runs the programs in a browser. Run as a script:
#   cmake -DOUTPUT=morva.html -DTEMPLATE=web/page.html -DSTYLE=web/page.css
#         -DHOST_SCRIPT=host.js -DPAGE_SCRIPT=web/page.js
#         -DVIEW_STYLE=page.css -DVIEW_SCRIPT=page.js
#         -DPACKED=modules.bin -DBLOCK=8192 -P web_page.cmake name=module.wasm [...]
# The style and the two scripts are put inline, the modules gzip-compressed (which the page
# undoes with DecompressionStream) as base64 in a data block, and the page's
# Content-Security-Policy is computed from the very text it names: the SHA-256 of each inline
# script and of the style, plus those of the viewer's page, which the page shows in a frame of
# its own and whose frame inherits this policy.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

# The policy's name for an inline text: 'sha256-' and the base64 of its digest.
function(policy_digest text out)
  sha256_base64("${text}" encoded)
  set(${out} "'sha256-${encoded}'" PARENT_SCOPE)
endfunction()

read_text("${TEMPLATE}" page)
read_text("${STYLE}" style)
read_text("${HOST_SCRIPT}" host_script)
read_text("${PAGE_SCRIPT}" page_script)
read_text("${VIEW_STYLE}" view_style)
read_text("${VIEW_SCRIPT}" view_script)

# The modules come interleaved in one file (web/interleave.cjs, BLOCK bytes at a time), which is
# gzip-compressed here and embedded as base64 in one data block, with each module's name and
# size, in the order of the arguments, for the page to take them apart again.
set(layout "")
script_arguments(entries)
foreach(entry IN LISTS entries)
  split_entry("${entry}" name path)
  file(SIZE "${path}" size)
  string(APPEND layout " ${name}:${size}")
endforeach()
string(STRIP "${layout}" layout)
get_filename_component(packed_name "${PACKED}" NAME)
set(compressed "${OUTPUT}.parts/${packed_name}.gz")
file(MAKE_DIRECTORY "${OUTPUT}.parts")
file(ARCHIVE_CREATE OUTPUT "${compressed}" PATHS "${PACKED}" FORMAT raw
     COMPRESSION GZip COMPRESSION_LEVEL 9)
file(READ "${compressed}" hex HEX)
# The header's time stamp (bytes 4 to 7) is zeroed: the same modules make the same page.
string(SUBSTRING "${hex}" 0 8 magic)
string(SUBSTRING "${hex}" 16 -1 rest)
hex_to_base64("${magic}00000000${rest}" encoded)
set(modules "<script type=\"application/octet-stream\" id=\"modules\" data-block=\"${BLOCK}\" data-modules=\"${layout}\">${encoded}</script>\n")

policy_digest("${host_script}" host_digest)
policy_digest("${page_script}" page_digest)
policy_digest("${style}" style_digest)
policy_digest("${view_script}" view_script_digest)
policy_digest("${view_style}" view_style_digest)
# Nothing is fetched: no source is allowed for anything but the inline texts named here, the
# compiling of the page's own modules, and the blob: pictures the viewer makes when it saves.
set(policy "default-src 'none'; script-src ${host_digest} ${page_digest} ${view_script_digest} 'wasm-unsafe-eval'; style-src ${style_digest} ${view_style_digest}; img-src blob:; base-uri 'none'; form-action 'none'")

# The texts go in last, so that nothing in them is taken for a placeholder.
string(REPLACE "{{policy}}" "${policy}" page "${page}")
string(REPLACE "{{modules}}" "${modules}" page "${page}")
string(REPLACE "{{style}}" "${style}" page "${page}")
string(REPLACE "{{hostScript}}" "${host_script}" page "${page}")
string(REPLACE "{{pageScript}}" "${page_script}" page "${page}")
write_if_changed("${OUTPUT}" "${page}")
