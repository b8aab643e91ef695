# One ctest test per session fixture, each run by scripts/run-sessions, the one reader of their
# format, with the build tree's emulator (none, node) in front of the program.
function(morva_add_session_tests)
  file(GLOB fixture_runs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/fixtures/*/run)
  foreach(run ${fixture_runs})
    get_filename_component(fixture ${run} DIRECTORY)
    get_filename_component(name ${fixture} NAME)
    add_test(NAME session/${name}
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/run-sessions ${PROJECT_BINARY_DIR} ${fixture})
  endforeach()
endfunction()
