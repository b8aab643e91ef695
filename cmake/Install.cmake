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
  configure_file(README.md README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
          DESTINATION ${MORVA_INSTALL_DOCDIR})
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
      add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND sh -c "'${MORVA_GZIP}' -9nc '${PROJECT_SOURCE_DIR}/docs/man/${page}' > '${output}'"
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
        COMMENT "Compressing the manual page ${page}" VERBATIM)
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
# it out.
set(MORVA_WEB_PAGE "" CACHE FILEPATH
    "The web page to install (build/package-web/morva.html, made by the package-web workflow)")
if(MORVA_WEB_PAGE)
  if(NOT EXISTS "${MORVA_WEB_PAGE}")
    message(FATAL_ERROR "The web page ${MORVA_WEB_PAGE} is missing; make it first with\n"
                        "  cmake --workflow --preset package-web")
  endif()
  if(WIN32)
    install(FILES ${MORVA_WEB_PAGE} DESTINATION .)
  else()
    install(FILES ${MORVA_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/morva)
  endif()
endif()
