// CEncryptAppDataManager: the reader of the data files that the program folder ships under
// "/Datas" (preset lists and their pictures). The shipped files are stored plainly: list files are
// UTF-8 text (UTF-16 with a byte-order mark is read too), pictures are PNG, JPEG, BMP or GIF files
// with a ".dat" name. Line ends are read as "\r\n" whether the file was written with "\r\n" or
// with "\n" alone, so the lists split the same way on every system. Every member is static.
#pragma once

#include "platform/base/base.h"

namespace Gdiplus {
class Image;
class Bitmap;
}  // namespace Gdiplus

class CEncryptAppDataManager {
 public:
  virtual ~CEncryptAppDataManager() = default;

  // Appends the file's text, split at the separator, to `lines`; 0 (nothing appended) when the
  // file is missing or `lines` is null, else 1.
  static int ReadLines(CString path, LPCTSTR separator, CStringArray* lines);
  // The file's whole text into *text; 0 (and "") when the file is missing or `text` is null.
  static int ReadText(CString path, CString* text);
  // A new picture read from the file (the caller deletes it), or null when the file is missing or
  // is no picture.
  static Gdiplus::Image* LoadImage(CString path);
};

// The image form of the reader for the windows: a shipped picture file (the task panel's header
// images, the full-screen glyphs under "/playdata", ...) as a new bitmap that the caller deletes;
// null when the file is missing or is no picture.
Gdiplus::Bitmap* ReadAppDataImage(CString path);
