# Run by montaro_embed_resources(): cmake -DSCRIPT=<file> -DBASE=<folder> -DOUT=<source> -P <this>.
# Writes a C++ source that defines the executable's built-in resource module: the script's bytes
# and those of every header it includes (#include "name" beside the script, followed recursively).
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(script_name ${SCRIPT} NAME)

set(queue ${script_name})
set(done "")
set(body "")
set(entries "")
set(index 0)
while(queue)
  list(POP_FRONT queue name)
  if(name IN_LIST done)
    continue()
  endif()
  list(APPEND done ${name})
  if(NOT EXISTS ${dir}/${name})
    # A missing header is reported by the reader at run time, with its line.
    continue()
  endif()
  file(READ ${dir}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REPEAT "'[^']*'," 16 sixteen)
  string(REGEX REPLACE "(${sixteen})" "\\1\n  " bytes "${bytes}")
  string(APPEND body "const char kFile${index}[] = {${bytes}'\\0'};\n")
  string(APPEND entries "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
  file(STRINGS ${dir}/${name} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/\\\\]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    list(APPEND queue ${header})
  endforeach()
endwhile()

set(source "// Made by the build from ${script_name}; edit the script, not this file.
#include \"platform/res/Embedded.h\"

namespace {
${body}
const res::EmbeddedFile kFiles[] = {
${entries}};
}  // namespace

extern const res::EmbeddedResources montaro_builtin_resources;
const res::EmbeddedResources montaro_builtin_resources = {kFiles, sizeof kFiles / sizeof kFiles[0], \"${BASE}\"};

namespace {
// CString::LoadString reads the current resource module from the start.
const bool kStringLoaderInstalled = (res::InstallStringLoader(), true);
}  // namespace
")
# Rewrite only on change, so that dependants are not rebuilt for nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE ${OUT} "${source}")
