/*
 * Looks up the image file of a resource id, decodes it with GDI+ and hands the resulting GDI
 * bitmap over to the caller's CBitmap.
 */
#include "ReUse/Control/Support/BitmapResource.h"

#include <vector>

#include "platform/base/CodePage.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/res/Resources.h"

BOOL LoadBitmapResource(CBitmap& bitmap, UINT id) {
  if (id == 0) return FALSE;
  const res::ImageEntry* entry = res::FindImage(AfxGetResourceHandle(), id, res::ImageKind::Bitmap);
  if (!entry) entry = res::FindImage(res::BuiltinModule(), id, res::ImageKind::Bitmap);
  if (!entry) return FALSE;
  std::vector<WCHAR> wide(entry->path.size() + 1);
  ::MultiByteToWideChar(CP_ACP, 0, entry->path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromFile(wide.data());
  HBITMAP handle = nullptr;
  if (image && image->GetLastStatus() == Gdiplus::Ok) image->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &handle);
  delete image;
  if (!handle) return FALSE;
  // The old bitmap goes only once the new handle exists, so a failed load leaves the caller's
  // bitmap untouched.
  bitmap.DeleteObject();
  return bitmap.Attach(handle);
}
