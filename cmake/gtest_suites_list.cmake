# Writes the CTest file of qlm_discover_suites (gtest_suites.cmake): one add_test per suite
# that the test program lists under the filter, or per run of small suites.
# A failed listing leaves no list behind, so no earlier list stands in for it.
file(REMOVE "${out}")
if(filter STREQUAL "")
  set(filter "*")
endif()
# The filter's negative part (from its "-" on) also goes with every suite's run.
set(negative "")
string(FIND "${filter}" "-" dash)
if(dash GREATER_EQUAL 0)
  string(SUBSTRING "${filter}" ${dash} -1 negative)
endif()
execute_process(COMMAND "${binary}" --gtest_list_tests "--gtest_filter=${filter}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${binary} --gtest_list_tests ended with ${status}:\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
# Each suite's tests are counted into its COST, so that CTest starts the largest suites first and
# a parallel run ends together instead of on one long suite started last.
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot; its tests follow
  # indented.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
# Suites of few tests share a process, in the listing's order, up to BATCH_TESTS tests: each
# process of an instrumented program costs about a second to start and end.
set(BATCH_TESTS 16)
set(content "")
set(batch "")
set(batch_tests 0)
macro(add_batch)
  if(NOT batch STREQUAL "")
    list(JOIN batch ":" patterns)
    set(name "${prefix}${patterns}")
    string(APPEND content "add_test([==[${name}]==] [==[${binary}]==] [==[--gtest_filter=${patterns}${negative}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout} COST ${batch_tests} "
           "ENVIRONMENT [==[${environment}]==])\n")
  endif()
  set(batch "")
  set(batch_tests 0)
endmacro()
foreach(suite IN LISTS suites)
  math(EXPR with "${batch_tests} + ${count_${suite}}")
  if(with GREATER BATCH_TESTS)
    add_batch()
  endif()
  list(APPEND batch "${suite}.*")
  math(EXPR batch_tests "${batch_tests} + ${count_${suite}}")
endforeach()
add_batch()
if(content STREQUAL "")
  message(FATAL_ERROR "${binary} --gtest_list_tests listed no suite under ${filter}:\n${listing}")
endif()
file(WRITE "${out}" "${content}")
