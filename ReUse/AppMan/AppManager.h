// The interface language of the editor: the language module chosen by the user becomes the
// source of every dialog, menu and string.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CAppManager {
 public:
  // Maps *langIndex (0 eng, 1 fre, 2 ger, 3 spa, 4 itl, 5 jpa, 6 chs, 7 cht) to its code in
  // *langCode (any other index keeps the caller's code), reads appPath + "/Lang/" + code + ".dat"
  // as a resource module and makes it the current resource module. With copyData exactly 1 the
  // language's copies of the data files replace those of the program folder. Returns the module,
  // or null when it is missing or damaged: the resources in use then stay as they were, and
  // res::LastLoadError() says why. The caller frees the module at exit.
  static HINSTANCE LoadLanguage(CString appPath, BOOL copyData, int* langIndex, CString* langCode);
};
