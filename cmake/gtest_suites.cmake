# One CTest test per GoogleTest suite, or per run of small suites: their tests run in one
# process. The sanitizer build uses it because a process of an instrumented test program takes
# about a second to start and end, far more than most tests take to run.
#
# qlm_discover_suites(TARGET [NAME_PREFIX TEXT] [TEST_FILTER FILTER] TIMEOUT SECONDS [ENVIRONMENT VARS])
function(qlm_discover_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME_PREFIX;TEST_FILTER;TIMEOUT;ENVIRONMENT" "")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${list_file}"
    COMMAND "${CMAKE_COMMAND}" "-Dbinary=$<TARGET_FILE:${target}>" "-Dprefix=${arg_NAME_PREFIX}"
            "-Dfilter=${arg_TEST_FILTER}" "-Dtimeout=${arg_TIMEOUT}" "-Denvironment=${arg_ENVIRONMENT}"
            "-Dout=${list_file}" -P "${CMAKE_SOURCE_DIR}/cmake/gtest_suites_list.cmake"
    VERBATIM)
  # Without its list (the program was not built, or its listing failed) the run gets one test
  # that fails, rather than none.
  file(WRITE "${include_file}" "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT \"${CMAKE_COMMAND}\" -E false)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
