# Writes the CTest file of qlm_discover_suites (gtest_suites.cmake): one add_test per suite
# that the test program lists under the filter.
if(filter STREQUAL "")
  set(filter "*")
endif()
execute_process(COMMAND "${binary}" --gtest_list_tests "--gtest_filter=${filter}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${binary} --gtest_list_tests ended with ${status}:\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot; its tests follow
  # indented.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(name "${prefix}${CMAKE_MATCH_1}.*")
    string(APPEND content "add_test([==[${name}]==] [==[${binary}]==] [==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout} ENVIRONMENT [==[${environment}]==])\n")
  endif()
endforeach()
file(WRITE "${out}" "${content}")
