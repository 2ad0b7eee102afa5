# Run by ctest (through each test program's include file) before the tests: lists the program's
# cases once per build of it and registers the program as SHARDS ctest tests, each running one
# GoogleTest shard (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), so a program starts once per shard
# instead of once per case. Never fewer than one case per shard.
function(montaro_write_shards)
  cmake_parse_arguments(S "" "NAME;PROGRAM;SHARDS;TIMEOUT;WORKDIR;FILE" "" ${ARGN})
  execute_process(COMMAND "${S_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${S_WORKDIR}"
                  TIMEOUT 120
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE "\n" "\n    " listing "${listing}${errors}")
    message(FATAL_ERROR "Listing the cases of ${S_PROGRAM} failed (${result}):\n    ${listing}")
  endif()
  # Case lines are indented by two spaces under their suite's line; disabled cases never run.
  string(REGEX MATCHALL "\n  [A-Za-z0-9_/]+" cases "\n${listing}")
  list(FILTER cases EXCLUDE REGEX "^\n  DISABLED_")
  list(LENGTH cases count)
  set(shards ${S_SHARDS})
  if(count LESS shards)
    set(shards ${count})
  endif()
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(content "# ${count} cases of ${S_PROGRAM} in ${shards} shards\n")
  foreach(i RANGE 1 ${shards})
    math(EXPR index "${i} - 1")
    set(test "${S_NAME}/${i}of${shards}")
    string(APPEND content "add_test([==[${test}]==] [==[${S_PROGRAM}]==])\n"
           "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${S_WORKDIR}]==]"
           " TIMEOUT ${S_TIMEOUT} ENVIRONMENT \"GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}\")\n")
  endforeach()
  file(WRITE "${S_FILE}" "${content}")
endfunction()
