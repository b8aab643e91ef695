# Where `cmake --install` puts the programs and their documents.
#
# Linux and other Unix systems follow the GNU directory names: the programs in bin, the manual
# pages (compressed, morva(1) a link to morvas(1)) in share/man/man1, the README and the files
# it links to (its pictures and the reference pages) in share/doc/morva. On Windows the three programs, README.txt (CR LF lines, for
# Notepad) and LICENSE.txt sit side by side at the top, the linked files in docs/ below: a
# folder to unzip and run from.
include(GNUInstallDirs)

# Directories made by the installation are open to all readers, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(MORVA_INSTALL_BINDIR .)
  set(MORVA_INSTALL_DOCDIR .)
else()
  set(MORVA_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(MORVA_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

foreach(program morvas morva morva-view)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${MORVA_INSTALL_BINDIR})
  endif()
endforeach()

if(WIN32)
  # README.txt, written for Windows users, is configured below, once it is known whether the
  # web page is carried.
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION ${MORVA_INSTALL_DOCDIR})
else()
  install(FILES README.md DESTINATION ${MORVA_INSTALL_DOCDIR})
  # A Debian package carries the licence as its copyright file instead (cmake/Packaging.cmake).
  install(FILES LICENSE DESTINATION ${MORVA_INSTALL_DOCDIR} COMPONENT license)

  # Manual pages are installed compressed, as man reads them and as Debian requires.
  set(man_pages morvas.1 morva-view.1)
  set(man_outputs "")
  find_program(MORVA_GZIP gzip)
  foreach(page ${man_pages})
    if(MORVA_GZIP)
      set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
      # -n leaves the name and time out of the header: the same page gives the same bytes.
      morva_generate_file(${output}
        COMMAND ${MORVA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page}
        INPUTS ${PROJECT_SOURCE_DIR}/docs/man/${page}
        COMMENT "Compressing the manual page ${page}")
    else()
      set(output ${PROJECT_SOURCE_DIR}/docs/man/${page})
    endif()
    list(APPEND man_outputs ${output})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${man_outputs})
  set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${man_outputs} DESTINATION ${man_dir})
  # `man morva` finds the page of morvas, which describes both programs.
  set(suffix "")
  if(MORVA_GZIP)
    set(suffix .gz)
  endif()
  install(CODE "
    set(man_dir \"${man_dir}\")
    if(NOT IS_ABSOLUTE \"\${man_dir}\")
      set(man_dir \"\${CMAKE_INSTALL_PREFIX}/\${man_dir}\")
    endif()
    message(STATUS \"Installing: \$ENV{DESTDIR}\${man_dir}/morva.1${suffix}\")
    file(CREATE_LINK morvas.1${suffix} \"\$ENV{DESTDIR}\${man_dir}/morva.1${suffix}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${man_dir}/morva.1${suffix}\")
  ")
endif()

# What the README links to, where the README expects it: its two pictures and the reference
# pages beside it (on Windows with CR LF lines, like README.txt). Every page of docs/ is listed
# here; scripts/test-packages fails when a package leaves one out.
set(MORVA_DOC_PAGES
    dialogue.md files.md failures.md viewer.md web.md windows.md developing.md performance.md)
install(FILES docs/ethane.png docs/ethane-page.png DESTINATION ${MORVA_INSTALL_DOCDIR}/docs)
foreach(page ${MORVA_DOC_PAGES})
  if(WIN32)
    configure_file(docs/${page} docs/${page} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/docs/${page} DESTINATION ${MORVA_INSTALL_DOCDIR}/docs)
  else()
    install(FILES docs/${page} DESTINATION ${MORVA_INSTALL_DOCDIR}/docs)
  endif()
endforeach()

# The web page morva.html, made alone by `cmake --workflow --preset package-web`: the package
# presets name it here and carry it, on Linux under share/morva (a page to open, not a document
# that a minimal system may leave out) and on Windows beside the programs. Other builds leave
# it out. A package preset whose page has not been made (no emscripten here) makes the package
# without it, says so in one line, and the package's README tells where the page comes from:
# the programs need only the compiler.
set(MORVA_WEB_PAGE "" CACHE FILEPATH
    "The web page to install (build/package-web/morva.html, made by the package-web workflow)")
set(MORVA_HAS_WEB_PAGE OFF)
if(MORVA_WEB_PAGE)
  if(EXISTS "${MORVA_WEB_PAGE}")
    set(MORVA_HAS_WEB_PAGE ON)
    if(WIN32)
      install(FILES ${MORVA_WEB_PAGE} DESTINATION .)
    else()
      install(FILES ${MORVA_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/morva)
    endif()
  else()
    message(STATUS "No web page: ${MORVA_WEB_PAGE} is not built, so the package is made without "
                   "morva.html (`cmake --workflow --preset package-web` makes it)")
  endif()
endif()

if(WIN32)
  # What a Windows user opens without any tool: README.txt, short and in ASCII with CR LF lines
  # (any Notepad shows it), and in docs/ the manual pages as web pages and the full README as
  # text, in UTF-8 with a byte-order mark so that older Notepad does not take it for the ANSI
  # code page. The full README sits beside the files it links to, its links made relative to
  # docs/.
  if(MORVA_HAS_WEB_PAGE)
    set(MORVA_PAGE_NOTE
"morva.html, in this folder, runs both programs and the viewer in a web
browser, with no network and nothing to install: double-click it.")
  else()
    set(MORVA_PAGE_NOTE
"This package was made without the web page morva.html, which runs the
programs in a browser. It comes with each release of morva, or is built
from the source (see \"In a browser\" in docs\\README-full.txt).")
  endif()
  # CR LF for every line, the note's own too (configure_file would convert only the template's).
  configure_file(packaging/windows/README.txt README.txt.in @ONLY NEWLINE_STYLE LF)
  file(READ ${CMAKE_CURRENT_BINARY_DIR}/README.txt.in readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${readme}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION ${MORVA_INSTALL_DOCDIR})

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  file(READ README.md readme)
  string(REPLACE "](docs/" "](" readme "${readme}")
  string(REPLACE "\n" "\r\n" readme "${readme}")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/docs/README-full.txt "${byte_order_mark}${readme}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/docs/README-full.txt
          DESTINATION ${MORVA_INSTALL_DOCDIR}/docs)

  # mandoc renders the manual pages as pages that need nothing beside them; a reference to the
  # other page becomes a link to it.
  find_program(MORVA_MANDOC mandoc)
  if(MORVA_MANDOC)
    set(html_pages "")
    foreach(page morvas morva-view)
      set(output ${CMAKE_CURRENT_BINARY_DIR}/docs/${page}.html)
      morva_generate_file(${output}
        COMMAND ${MORVA_MANDOC} -T html -O man=%N.html ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
        INPUTS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
        COMMENT "Rendering the manual page ${page}.1 as docs/${page}.html")
      list(APPEND html_pages ${output})
    endforeach()
    add_custom_target(man-pages-html ALL DEPENDS ${html_pages})
    install(FILES ${html_pages} DESTINATION ${MORVA_INSTALL_DOCDIR}/docs)
  else()
    message(STATUS "No mandoc: the zip is made without the manual pages docs/morvas.html and "
                   "docs/morva-view.html")
  endif()
elseif(NOT MORVA_HAS_WEB_PAGE AND MORVA_WEB_PAGE)
  # A package made without the page says where it comes from.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.Debian
"morva for Debian
----------------

This package was made without the web page morva.html, which runs the
programs in a browser (it would be /usr/share/morva/morva.html). It comes
with each release of morva, or is built from the source with

  cmake --workflow --preset package-web

as README.md in this folder describes under \"In a browser\".
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.Debian DESTINATION ${MORVA_INSTALL_DOCDIR})
endif()
