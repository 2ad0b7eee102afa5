// The shipped data files of the program folder that are read as texts or pictures. A shipped text
// data file holds its text as it stands (UTF-8), and a shipped picture data file holds a picture
// in one of the formats the GDI+ layer reads (PNG, JPEG, BMP, GIF, TIFF).
#pragma once

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

// Writes the text of the shipped data file dataPath into textPath (created or replaced in one
// step). FALSE when the data file cannot be read or the text file cannot be written.
BOOL ExportAppDataText(CString dataPath, CString textPath);

// A new picture read from a shipped picture data file, owned by the caller; null when the file is
// missing or holds no readable picture.
Gdiplus::Image* LoadAppDataImage(CString path);
