// The system colour scheme of the platform (the classic Windows scheme, button face 212, 208,
// 200): GDI draws its 3-D edges and system-colour brushes with it, and the window layer's
// GetSysColor answers from it. Indexes are the COLOR_ values; others give black.
#pragma once

#include "platform/base/WinTypes.h"

namespace gdi {

COLORREF SystemColor(int index);

}  // namespace gdi
