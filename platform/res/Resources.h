// Resource modules: the built-in module compiled into the executable and the modules read from
// resource scripts at run time (language modules). Every module is known by an HINSTANCE that
// this file hands out; a null HINSTANCE stands for the built-in module, as the null module
// handle stands for the program's own module on Windows.
//
// The window layer creates dialogs and menus from the records found here; the pointers stay valid
// until the module they came from is freed (the built-in module is never freed).
#pragma once

#include <string>

#include "platform/base/WinTypes.h"
#include "platform/res/Embedded.h"
#include "platform/res/ResourceTypes.h"

namespace res {

// The module compiled into this executable (empty when the executable embeds no script).
HINSTANCE BuiltinModule();

// The fault met while reading the built-in script; empty when it was read.
std::string BuiltinLoadError();

// Reads a resource script from a file and makes it a module. Null when the file is missing or
// damaged; LastLoadError() then says why (with the line of a fault in the script).
HINSTANCE LoadModule(const char* path);

// Why the last LoadModule of this thread failed.
std::string LastLoadError();

// Frees a module read with LoadModule. When it was the current resource module, the built-in
// module becomes current again. FALSE for the built-in module and for unknown handles.
BOOL FreeModule(HINSTANCE module);

// True for the built-in module and for every loaded module not yet freed.
bool IsModule(HINSTANCE module);

// Lookups; null when the module has no such resource or the handle is not a module.
const std::string* FindString(HINSTANCE module, UINT id);
const DialogTemplate* FindDialog(HINSTANCE module, UINT id);
const DialogTemplate* FindDialog(HINSTANCE module, const char* name);
const Menu* FindMenu(HINSTANCE module, UINT id);
const Toolbar* FindToolbar(HINSTANCE module, UINT id);
const ImageEntry* FindImage(HINSTANCE module, UINT id, ImageKind kind);

// The image kind of a resource type: an integer type (RT_CURSOR 1, RT_BITMAP 2, RT_ICON 3,
// RT_GROUP_CURSOR 12, RT_GROUP_ICON 14) or a type name ("png", "bitmap", "icon", "cursor",
// without regard to case). False for other types.
bool ImageKindFromType(LPCSTR type, ImageKind* kind);

}  // namespace res

// The module that dialogs, menus and strings are taken from (the built-in one until changed).
HINSTANCE AfxGetResourceHandle();
// Makes a module current; handles that are not modules are ignored.
void AfxSetResourceHandle(HINSTANCE module);

// Copies string `id` of the module into `buffer` (at most bufferMax - 1 bytes, cut at a character
// boundary, always terminated) and returns the number of bytes copied; 0 when there is no such
// string or no room.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);
inline int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
  return LoadString(module, id, buffer, bufferMax);
}
