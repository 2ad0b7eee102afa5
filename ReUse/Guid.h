// CGuid: the GUID texts that name tracks, effect lists, clip-bin and library items and temporary
// files: 36 upper-case hex digits in groups 8-4-4-4-12, without braces.
#pragma once

#include "platform/base/base.h"

// The last GUID text made on this thread (64 bytes, empty before the first call). Each thread
// has its own buffer, so threads making GUIDs at once never overwrite each other's text.
extern thread_local char g_guidText[64];

class CGuid {
 public:
  virtual ~CGuid() = default;

  // Makes a new GUID text in g_guidText and returns g_guidText. The next call on the same thread
  // overwrites it: copy the text at once. When no GUID can be made the buffer keeps its text.
  static const char* NewGuidText();
};
