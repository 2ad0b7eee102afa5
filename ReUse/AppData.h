// The shipped data files of the program folder as the output pages read them: a profile file
// handed over as a plain text file, a picture file as a GDI+ image, a cursor file as a cursor.
// They stand on the data-file reader (CEncryptAppDataManager), which knows how the files are
// stored; cursor files are stored as they are.
#pragma once

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

// Writes the text of the shipped data file dataPath into textPath (created or replaced in one
// step). FALSE when the data file cannot be read or the text file cannot be written.
BOOL ExportAppDataText(CString dataPath, CString textPath);

// A new picture read from a shipped picture data file, owned by the caller; null when the file is
// missing or holds no readable picture.
Gdiplus::Image* LoadAppDataImage(CString path);

// A cursor read from a shipped cursor file (.cur, .ani or .ico), owned by the caller (DestroyCursor);
// null when the file is missing or holds no readable cursor.
HCURSOR LoadAppDataCursor(CString path);
