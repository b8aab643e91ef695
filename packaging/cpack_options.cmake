# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE). The commit's time, found
# at configure time, becomes the SOURCE_DATE_EPOCH of the packaging itself, from which the
# Debian and zip generators take every member's time.
if(NOT "${CPACK_MORVA_SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_MORVA_SOURCE_DATE_EPOCH}")
endif()
