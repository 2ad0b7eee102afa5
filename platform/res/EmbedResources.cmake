# montaro_embed_resources(<target> SCRIPT <file> [BASE <folder>])
# Compiles a resource script (and the companion headers it includes, which lie beside it) into
# <target> as its built-in resource module. BASE is the folder of the script's image files,
# relative to the executable's folder at run time (the program folder's copy of the script's
# folder, e.g. "Lang").
set(MONTARO_EMBED_RESOURCES_TOOL ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesTool.cmake CACHE INTERNAL "")

function(montaro_embed_resources target)
  cmake_parse_arguments(E "" "SCRIPT;BASE" "" ${ARGN})
  if(NOT E_SCRIPT)
    message(FATAL_ERROR "montaro_embed_resources: SCRIPT is required")
  endif()
  get_filename_component(script ${E_SCRIPT} ABSOLUTE)
  get_filename_component(dir ${script} DIRECTORY)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_builtin_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DBASE=${E_BASE} -DOUT=${out} -P ${MONTARO_EMBED_RESOURCES_TOOL}
    DEPENDS ${script} ${headers} ${MONTARO_EMBED_RESOURCES_TOOL}
    COMMENT "Embedding the resource script ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE platform_res)
endfunction()
