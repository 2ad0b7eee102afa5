// Bitmap resources of the resource modules as GDI bitmaps.
#pragma once

#include "platform/mfc/CGdiObject.h"

// Loads bitmap resource `id` of the current resource module (or, when it has none, of the
// built-in module) into `bitmap`; FALSE when there is none or its file cannot be read.
BOOL LoadBitmapResource(CBitmap& bitmap, UINT id);
