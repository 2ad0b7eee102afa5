/*
 * Profile and picture files go through the data-file reader, while cursor files go straight to the
 * system loader.
 */
#include "ReUse/AppData.h"

#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileManager.h"
#include "platform/user/WinUser.h"

BOOL ExportAppDataText(CString dataPath, CString textPath) {
  CString text;
  // The text is read in full first, so a failed read leaves textPath untouched.
  if (!CEncryptAppDataManager::ReadText(dataPath, &text)) return FALSE;
  return ReplaceFileContents(textPath, text.GetString(), static_cast<size_t>(text.GetLength()));
}

Gdiplus::Image* LoadAppDataImage(CString path) { return CEncryptAppDataManager::LoadImage(path); }

HCURSOR LoadAppDataCursor(CString path) {
  if (path.IsEmpty() || !CFileManager::FileExists(path)) return nullptr;
  return ::LoadCursorFromFile(path);
}
