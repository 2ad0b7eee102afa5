// The built-in resource module: the script (and its companion headers) compiled into an
// executable by montaro_embed_resources() (EmbedResources.cmake).
#pragma once

#include <cstddef>

namespace res {

struct EmbeddedFile {
  const char* name;  // file name; the first file is the script, the others its headers
  const char* data;
  size_t size;
};

struct EmbeddedResources {
  const EmbeddedFile* files;
  size_t count;
  const char* baseDir;  // folder of the script's image files, relative to the executable's folder
};

// Installs CString::LoadString's reader of the current resource module (also done by every
// call into the resource module).
void InstallStringLoader();

}  // namespace res
