# Build helpers shared by every folder.

# Adds DIR when it has a CMakeLists.txt of its own, else every sub-folder of DIR that has one
# (recursively), so a new library or test folder needs no edit of its parents.
function(montaro_add_subdirs_of dir)
  set(abs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${abs})
    return()
  endif()
  if(EXISTS ${abs}/CMakeLists.txt)
    # The sources under Montaro/ would build in the program folder itself (build/Montaro/...), where
    # the programs keep their own folders (Output/ for exports, Temp/, Proj/): their objects go to
    # a place of their own, so the program folder holds the program and nothing of the build.
    set(bin ${CMAKE_CURRENT_BINARY_DIR}/${dir})
    string(FIND "${bin}/" "${MONTARO_PROGRAM_DIR}/" at)
    if(at EQUAL 0)
      string(LENGTH "${MONTARO_PROGRAM_DIR}" skip)
      string(SUBSTRING "${bin}" ${skip} -1 rest)
      set(bin ${CMAKE_BINARY_DIR}/objects/Montaro${rest})
      # A build folder made before kept the objects there: they go (and only they).
      set(old ${CMAKE_CURRENT_BINARY_DIR}/${dir})
      if(EXISTS ${old}/CMakeFiles)
        file(GLOB leftovers ${old}/*.a ${old}/*.cmake ${old}/*.stamp ${old}/*_builtin_resources.cpp ${old}/*_eng.dat)
        file(REMOVE_RECURSE ${old}/CMakeFiles ${leftovers})
        file(GLOB rest ${old}/*)
        if(NOT rest)
          file(REMOVE_RECURSE ${old})
        endif()
      endif()
    endif()
    add_subdirectory(${dir} ${bin})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${abs} ${abs}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${abs}/${child})
      montaro_add_subdirs_of(${dir}/${child})
    endif()
  endforeach()
endfunction()

# montaro_test(name SOURCES a.cpp b.cpp LIBS target... [SHARDS n | PER_CASE] [TIMEOUT seconds])
# One GoogleTest executable; its main (tests/support) makes every run headless, with SDL's
# dummy drivers and the tree's sanitizer settings. ctest runs it as SHARDS tests (never more than
# it has cases), each one GoogleTest shard of its cases in one process, so that `ctest -j` keeps
# the cores busy and the time goes to the cases, not to starting programs. TIMEOUT bounds one
# shard. One case alone: the program with --gtest_filter=Suite.Case. PER_CASE (long cases that
# start a whole program each, such as the end-to-end ones) registers every case as a ctest test of
# its own, named Suite.Case and run in a process of its own; MONTARO_TEST_SHARDS=0 does so for
# every program.
# In the ThreadSanitizer build only the thread test programs (cmake/ThreadTests.cmake) are built
# (target montaro_thread_tests) and registered; the others stay out of it.
include(${CMAKE_CURRENT_LIST_DIR}/ThreadTests.cmake)
set(MONTARO_TEST_SHARDS 2 CACHE STRING "Shards of a test program that names no SHARDS of its own (0: a process per case)")
set(MONTARO_TEST_TIMEOUT 900 CACHE STRING "Seconds one shard of a test program may take")
set(MONTARO_SHARDS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/MontaroShards.cmake)
# Seconds one case of a PER_CASE program may take. A case of the thread checker's build runs several
# times slower (an end-to-end case with an export and a preview takes 4-5 minutes on a loaded
# machine). The end-to-end kit ends its waits before it, so that a case that stalls fails with a
# message instead of being killed without a word.
set(MONTARO_CASE_TIMEOUT 600)
if(MONTARO_TSAN)
  set(MONTARO_CASE_TIMEOUT 1800)
endif()
function(montaro_test name)
  cmake_parse_arguments(T "PER_CASE" "SHARDS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS ${MONTARO_TEST_SHARDS})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${MONTARO_TEST_TIMEOUT})
  endif()
  set(only_on_request "")
  if(MONTARO_TSAN AND NOT name IN_LIST MONTARO_THREAD_TESTS)
    set(only_on_request EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${only_on_request} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} montaro_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(MONTARO_TSAN)
    if(only_on_request)
      return()
    endif()
    add_dependencies(montaro_thread_tests ${name})
  endif()
  if(T_PER_CASE OR MONTARO_TEST_SHARDS EQUAL 0)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT
                         ${MONTARO_CASE_TIMEOUT})
    return()
  endif()
  # Like gtest_discover_tests' PRE_TEST mode: ctest lists the cases again only after a rebuild.
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "\
if(EXISTS \"$<TARGET_FILE:${name}>\")
  if(NOT EXISTS \"${base}_shards.cmake\" OR
     NOT \"${base}_shards.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${name}>\" OR
     NOT \"${base}_shards.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include(\"${MONTARO_SHARDS_SCRIPT}\")
    montaro_write_shards(NAME ${name} PROGRAM \"$<TARGET_FILE:${name}>\" SHARDS ${T_SHARDS}
                         TIMEOUT ${T_TIMEOUT} WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\"
                         FILE \"${base}_shards.cmake\")
  endif()
  include(\"${base}_shards.cmake\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# montaro_bench(name SOURCES a.cpp LIBS target...)
function(montaro_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
