// The main window's "Export current frame": the picture the preview shows at the play position, at
// the project's frame size, written to a PNG, JPEG or BMP file as the chosen name's extension says.
#include <memory>
#include <string>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/base/FileSystem.h"
#include "platform/mfc/CWinApp.h"
#include "platform/user/CommDlg.h"

namespace {

// The pictures a frame is written as: the file dialog's filters, and the MIME type of each
// extension.
const char kFrameFilter[] = "PNG(*.png)\0*.png\0JPEG(*.jpg)\0*.jpg;*.jpeg\0Bmp(*.bmp)\0*.bmp\0";
const char* const kFilterExtensions[] = {".png", ".jpg", ".bmp"};

const char* MimeTypeOf(const CString& path) {
  CString ext = CFileManager::GetFileExtension(CFileManager::GetFileNameFromPath(path));
  ext.MakeLower();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".bmp") return "image/bmp";
  return nullptr;
}

// The largest frame the command writes on either side; a project of another size is damaged.
constexpr int kMaxFrameSide = 16384;

}  // namespace

BOOL CQorEditorDlg::ChooseFramePath(CString* path) {
  char buffer[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = kFrameFilter;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameA(&ofn)) return FALSE;
  *path = buffer;
  // A name without an extension takes the chosen filter's; a name with one keeps it, so that
  // "frame.jpg" typed under the PNG filter is a JPEG file, not "frame.jpg.png".
  if (CFileManager::GetFileExtension(CFileManager::GetFileNameFromPath(*path)).IsEmpty()) {
    const DWORD index = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= 3 ? ofn.nFilterIndex : 1;
    *path += kFilterExtensions[index - 1];
  }
  return TRUE;
}

void CQorEditorDlg::OnExportFrame() {
  CString path;
  if (!ChooseFramePath(&path)) return;
  CString failure;
  if (!ExportFrame(path, &failure)) AfxMessageBox(failure, MB_OK | MB_ICONERROR);
}

BOOL CQorEditorDlg::ExportFrame(const CString& path, CString* failure) {
  auto fail = [&](UINT id) {
    CString text;
    text.LoadString(id);
    if (failure) *failure = text + path;
    return FALSE;
  };
  const char* mime = MimeTypeOf(path);
  if (!mime) return fail(IDS_FRAME_UNKNOWN_KIND);
  if (CFileManager::FileExists(path)) {
    CString question;
    question.LoadString(IDS_FILE_EXISTS);
    if (AfxMessageBox(question, MB_YESNO) != IDYES) {
      if (failure) failure->Empty();
      return TRUE;  // the user kept the file that is there: nothing failed
    }
  }
  const ProjectRecord* project = m_projManager.GetCurrentProject();
  const int width = project ? project->videoInfo.width : 0;
  const int height = project ? project->videoInfo.height : 0;
  if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) return fail(IDS_FRAME_NOT_WRITTEN);

  // The preview's own composition of the position, into a picture of the project's size. A player
  // of its own composes it, so that a play that runs in the preview goes on untouched.
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = dc ? ::CreateCompatibleBitmap(screen, width, height) : nullptr;
  ::ReleaseDC(nullptr, screen);
  BOOL written = FALSE;
  if (dc && bitmap) {
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const CRect frame(0, 0, width, height);
    {
      CProjPlayer still;
      still.projectManager = &m_projManager;
      still.toolFolder = m_strAppPath;
      still.tempFolder = m_strTempPath;
      still.ComposeFrame(dc, &frame);
    }
    ::SelectObject(dc, old);
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    written = picture && picture->GetLastStatus() == Gdiplus::Ok &&
              CGdiplusDrawing::SaveImageAs(picture.get(), mime, static_cast<const char*>(path)) != 0;
  }
  if (bitmap) ::DeleteObject(bitmap);
  if (dc) ::DeleteDC(dc);
  if (!written) return fail(IDS_FRAME_NOT_WRITTEN);
  if (failure) failure->Empty();
  return TRUE;
}
