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

# montaro_test(name SOURCES a.cpp b.cpp LIBS target...)
# One GoogleTest executable; its main (tests/support) makes every run headless, with SDL's
# dummy drivers and the tree's sanitizer settings.
function(montaro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} montaro_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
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
