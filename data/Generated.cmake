# What the program folder ships besides the copied files: the disc tools of the system (DVD
# authoring and subpicture multiplexing under "author", ISO image and burning under "cdrtools"),
# linked in under the names the disc run starts.
set(generated_data "")

# The disc tools: dvdauthor and spumux (dvdauthor), mkisofs (genisoimage), cdrecord (wodim).
foreach(entry "author/dvdauthor=dvdauthor" "author/spumux=spumux" "cdrtools/mkisofs=genisoimage"
              "cdrtools/cdrecord=wodim")
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 tool)
  find_program(MONTARO_TOOL_${tool} ${tool})
  if(NOT MONTARO_TOOL_${tool})
    message(WARNING "${tool} is not installed: the disc run will report ${name} as missing (scripts/install-deps.sh installs it)")
    continue()
  endif()
  get_filename_component(folder ${MONTARO_PROGRAM_DIR}/${name} DIRECTORY)
  add_custom_command(
    OUTPUT ${MONTARO_PROGRAM_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${MONTARO_TOOL_${tool}} ${MONTARO_PROGRAM_DIR}/${name}
    VERBATIM)
  list(APPEND generated_data ${MONTARO_PROGRAM_DIR}/${name})
endforeach()

add_custom_target(montaro_generated_data ALL DEPENDS ${generated_data})
add_dependencies(montaro_generated_data montaro_data)
