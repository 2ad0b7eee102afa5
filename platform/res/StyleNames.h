// Symbolic names that resource scripts may use for window styles, and the window classes a
// dialog template may name. The values are the Windows values, so templates read as they would
// for a Windows programmer and the window layer receives the style bits it expects.
#pragma once

#include <string_view>

#include "platform/base/WinTypes.h"

namespace res {

// Window and control styles (WS_, DS_, BS_, ES_, SS_, CBS_, LBS_, SBS_, LVS_, TVS_, TCS_, TBS_,
// UDS_, PBS_, HDS_). False for an unknown name.
bool LookupStyleName(std::string_view name, DWORD* value);

// Extended window styles (WS_EX_). False for an unknown name.
bool LookupExStyleName(std::string_view name, DWORD* value);

// The canonical spelling of a control window class (matched without regard to case), or null
// for a class that dialog templates cannot hold.
const char* CanonicalControlClass(std::string_view name);

}  // namespace res
