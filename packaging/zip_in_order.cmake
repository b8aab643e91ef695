# Run by cpack once it has made the zip (CPACK_POST_BUILD_SCRIPTS). cpack adds the members in the
# order the file system lists them, with the time of the build and the builder's user and group
# numbers; the archive is made again here from the same staged folder, with Info-ZIP's zip: the
# members sorted by name, each with the commit's time (taken as UTC), and no owner, so that the
# same commit gives the same bytes on any machine, by any user.
find_program(MORVA_ZIP zip)
if(NOT MORVA_ZIP)
  message(STATUS "No zip: the archive keeps the order and times cpack gave it")
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(top "${package}" NAME_WLE)
  if(EXISTS "${CPACK_TEMPORARY_DIRECTORY}/${top}")
    set(base "${CPACK_TEMPORARY_DIRECTORY}")
  else()
    get_filename_component(base "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
  endif()
  if(NOT IS_DIRECTORY "${base}/${top}")
    message(FATAL_ERROR "The staged folder ${top} of ${package} is not in ${base}")
  endif()
  file(GLOB_RECURSE members RELATIVE "${base}" LIST_DIRECTORIES true "${base}/${top}/*")
  list(APPEND members "${top}")
  list(SORT members)
  # The folders as the installation makes its own, whatever the umask of the packing.
  foreach(member IN LISTS members)
    if(IS_DIRECTORY "${base}/${member}")
      file(CHMOD "${base}/${member}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  if(NOT "${CPACK_MORVA_SOURCE_DATE_EPOCH}" STREQUAL "")
    foreach(member IN LISTS members)
      execute_process(COMMAND touch -h -d "@${CPACK_MORVA_SOURCE_DATE_EPOCH}" "${member}"
                      WORKING_DIRECTORY "${base}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
  list(JOIN members "\n" listing)
  file(WRITE "${base}/${top}.members" "${listing}\n")
  file(REMOVE "${package}.new")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                          "${MORVA_ZIP}" -X -9 -q "${package}.new" -@
                  INPUT_FILE "${base}/${top}.members" WORKING_DIRECTORY "${base}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME "${package}.new" "${package}")
endforeach()
