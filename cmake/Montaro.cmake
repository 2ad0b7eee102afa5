# Build helpers shared by every folder.

# Adds DIR when it has a CMakeLists.txt of its own, else every sub-folder of DIR that has one
# (recursively), so a new library or test folder needs no edit of its parents.
function(montaro_add_subdirs_of dir)
  set(abs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${abs})
    return()
  endif()
  if(EXISTS ${abs}/CMakeLists.txt)
    add_subdirectory(${dir})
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

# montaro_test(name SOURCES a.cpp b.cpp LIBS target...)
# One GoogleTest executable; its main (tests/support) makes every run headless, with SDL's
# dummy drivers and the tree's sanitizer settings.
# In the ThreadSanitizer build only the thread test programs (cmake/ThreadTests.cmake) are built
# (target montaro_thread_tests) and registered; the others stay out of it.
include(${CMAKE_CURRENT_LIST_DIR}/ThreadTests.cmake)
function(montaro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600)
endfunction()

# montaro_bench(name SOURCES a.cpp LIBS target...)
function(montaro_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
