# Run by the build: cmake -DBASE_SCRIPT=<editor script> -DOVERLAY=<player script> -DOUT=<file> -P <this>.
# Writes the player's resource script: the editor's script without the strings that the player's
# script defines again, followed by the player's script.
file(READ ${OVERLAY} overlay)
file(STRINGS ${OVERLAY} overlay_strings REGEX "^[ \t]*[0-9]+[ \t]*,?[ \t]*\"")
set(ids "")
foreach(line IN LISTS overlay_strings)
  string(REGEX REPLACE "^[ \t]*([0-9]+).*$" "\\1" id "${line}")
  list(APPEND ids ${id})
endforeach()

file(READ ${BASE_SCRIPT} base)
foreach(id IN LISTS ids)
  # A string line of the editor's table with that id.
  string(REGEX REPLACE "\n[ \t]*${id}[ \t]*,?[ \t]*\"[^\n]*" "" base "${base}")
endforeach()

set(script "${base}\n// ---- The player's own resources ----\n${overlay}")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL script)
    return()
  endif()
endif()
file(WRITE ${OUT} "${script}")
