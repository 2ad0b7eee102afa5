// GUIDs: CoCreateGuid makes random (version 4) GUIDs from the kernel's random source.
#pragma once

#include "platform/base/WinTypes.h"

// Fills *guid with a new random GUID whose text form ("%08X-%04X-%04X-...") is a version 4
// UUID. S_OK, E_INVALIDARG for a null pointer, E_FAIL when no random bytes could be read.
HRESULT CoCreateGuid(GUID* guid);
