// Case-insensitive fall-back for paths. Programs written for a case-insensitive file system spell
// some file and folder names with other capitals than they have on disk; the file functions that
// open or find existing entries look a missing name up without regard to ASCII case, component
// by component. Creating functions never use another spelling for the entry they create (only
// its parent folders are looked up).
#pragma once

#include <string>

// `path` itself when it exists (or cannot be resolved); otherwise the path whose missing
// components are replaced by the entries that match them ignoring case (the first in byte order
// when several do). Components after the first one that matches nothing stay as given.
std::string ResolvePathCase(const std::string& path);

// For creating `path`: its parent folder resolved as above, the last component kept as given.
std::string ResolveParentCase(const std::string& path);
