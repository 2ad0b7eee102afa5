/*
 * Runs the editor from start-up to shut-down and answers its message boxes. InitInstance starts
 * COM and GDI+, installs the engine services, settles the language, then sets up the work folder,
 * the pictures and the progress window before it runs the main window modally. The later steps
 * rest on the earlier ones: paths need the program folder, and pictures need GDI+. ExitInstance
 * takes the work files and libraries down again. Message boxes are turned into tip-box contents,
 * shown, and their answers mapped back to the caller's button type.
 */
#include "Montaro/App/QorEditor.h"

#include "Montaro/App/EngineServices.h"
#include "Montaro/Panels/TipDlg.h"
#include "Montaro/Skin/LangSelDlg.h"
#include "ReUse/AppMan/AppManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"
#include "platform/mfc/CDialog.h"
#include "platform/mm/ObjBase.h"
#include "platform/res/Resources.h"

Gdiplus::GdiplusStartupInput g_gdiplusStartupInput;
ULONG_PTR g_gdiplusToken = 0;

namespace {

const char kLogConfigSection[] = "LogConfig";

// A picture of the program's own PNG resources; null when the resource or its file is missing.
Gdiplus::Image* LoadPngResource(UINT id) {
  Gdiplus::Bitmap* image = nullptr;
  CGdiplusDrawing::LoadImageFromResource(id, "png", &image);
  return image;
}

// The picture of a PNG resource reduced to cx x cy; the full-size picture is let go.
Gdiplus::Image* LoadPngThumbnail(UINT id, int cx, int cy) {
  Gdiplus::Image* image = LoadPngResource(id);
  if (!image) return nullptr;
  Gdiplus::Image* thumbnail = nullptr;
  // The thumbnail is a separate image that the caller owns, so the source can be deleted next. A
  // picture that loaded badly gives null.
  if (image->GetLastStatus() == Gdiplus::Ok) thumbnail = image->GetThumbnailImage(cx, cy);
  delete image;
  return thumbnail;
}

}  // namespace

BEGIN_MESSAGE_MAP(CQorEditorApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CQorEditorApp::CQorEditorApp() : CWinApp(nullptr) {
  // The caption's title text starts right of the caption icon (a button size of 20).
  const int button = 20;
  // With button 20 the left edge is 20 / 2 + 20 = 30 and the right edge 20 + 221 = 241, which
  // leaves 211 pixels for the title.
  m_rcCaptionText = CRect(button / 2 + button, 1, button + 221, 33);
}

// The pictures live as long as the application object.
CQorEditorApp::~CQorEditorApp() {
  Gdiplus::Image* images[] = {m_pImgCaptionIcon,   m_pImgRotateHandle, m_pImgMagnifier,   m_pImgMenuButton,
                              m_pImgMenuButtonHot, m_pImgTrackVideo,   m_pImgTrackAudio,  m_pImgTrackText,
                              m_pImgTrackCursor,   m_pImgTrackCallout, m_pImgTrackSurvey, m_pImgTreeExpand,
                              m_pImgTreeCollapse};
  // Each pointer starts as null and stays so when its resource is missing; deleting null does
  // nothing.
  for (Gdiplus::Image* image : images) delete image;
  for (Gdiplus::Image* image : m_pImgItemIcons) delete image;
}

CString CQorEditorApp::GetProgramFolder() { return CFileManager::GetAppFolder(); }

BOOL CQorEditorApp::InitInstance() {
  // Player mode branches off before any of the steps below, so whatever the player needs of them
  // has to be done in InitPlayerInstance.
  if (m_bPlayerMode) return InitPlayerInstance();
  AfxEnableControlContainer();
  Enable3dControls();
  CoInitialize(nullptr);
  Gdiplus::GdiplusStartup(&g_gdiplusToken, &g_gdiplusStartupInput, nullptr);
  InstallEngineServices();

  // Set before the settings, the work folder and the configuration paths, which are all built on
  // it.
  m_strAppPath = GetProgramFolder();

  const CString settings = m_strAppPath + "/LogConfig.dat";
  m_nLangSel = CFileDataManager::ReadIniInt(settings, kLogConfigSection, "LangSel");
  const int showLangSel = CFileDataManager::ReadIniInt(settings, kLogConfigSection, "ShowLangSel");
  if (showLangSel == 1) {
    CLangSelDlg dlg(nullptr);
    dlg.m_nLanguage = m_nLangSel;
    dlg.DoModal();
    // The result of DoModal is not looked at: the language the dialog holds when it closes is
    // taken and stored, however it was closed.
    m_nLangSel = dlg.m_nLanguage;
    CFileDataManager::WriteIniInt(settings, kLogConfigSection, "LangSel", m_nLangSel);
    // Clears the flag, so the next start skips the dialog and uses the stored language.
    CFileDataManager::WriteIniInt(settings, kLogConfigSection, "ShowLangSel", 0);
  }
  // showLangSel still holds the value read at the start, so it is 1 here on the run that showed
  // the dialog, although the file now says 0.
  m_hLangModule = CAppManager::LoadLanguage(m_strAppPath, showLangSel, &m_nLangSel, &m_strLangCode);

  MakeWorkFolder();
  m_strGlobalConfigPath = m_strAppPath + "/globalconfig.dat";
  m_strProdConfigPath = m_strAppPath + "/prodconfig.dat";
  m_strProductTitle.LoadString(IDS_PRODUCT_TITLE);

  LoadSkinImages();

  m_dlgProgress.m_strStatus = "Initializing  ...";
  g_progressPercent = 5;
  ShowProgressDlg(FALSE, FALSE, FALSE);
  PumpStartupMessages();

  RunMainWindow();
  // FALSE tells the framework not to enter its own message loop: the modal main window has already
  // run and closed.
  return FALSE;
}

void CQorEditorApp::LoadSkinImages() {
  m_pImgTreeExpand = LoadPngThumbnail(328, m_nTreeIconCx, m_nTreeIconCy);
  m_pImgTreeCollapse = LoadPngThumbnail(327, m_nTreeIconCx, m_nTreeIconCy);
  const UINT itemIcons[] = {330, 329, 331};
  for (int i = 0; i < 3; ++i) m_pImgItemIcons[i] = LoadPngThumbnail(itemIcons[i], m_nItemIconCx, m_nItemIconCy);
  // The count is 3 even when a picture could not be loaded, so an entry below it may be null.
  m_nItemIcons = 3;
  m_pImgMenuButton = LoadPngResource(348);
  m_pImgMenuButtonHot = LoadPngResource(347);
  m_pImgCaptionIcon = LoadPngResource(362);
  m_pImgRotateHandle = LoadPngResource(367);
  m_pImgTrackVideo = LoadPngResource(372);
  m_pImgTrackAudio = LoadPngResource(365);
  m_pImgTrackText = LoadPngResource(366);
  m_pImgTrackCursor = LoadPngResource(371);
  m_pImgTrackCallout = LoadPngResource(373);
  m_pImgTrackSurvey = LoadPngResource(374);
  m_pImgMagnifier = LoadPngResource(376);
}

// Keeps the progress window painted for about half a second: 17 passes of dispatching what waits
// below WM_USER, 30 ms apart.
void CQorEditorApp::PumpStartupMessages() {
  int slept = 0;
  do {
    // Handles one message at most per pass and ignores the answer, so an empty queue does not
    // shorten the wait. After 16 passes slept is 480 and the loop goes on; after 17 it is 510 and
    // ends.
    DispatchWaitingMessage();
    ::Sleep(30);
    slept += 30;
  } while (slept <= 500);
}

BOOL CQorEditorApp::DispatchWaitingMessage() {
  MSG msg;
  // The upper bound keeps messages from WM_USER upwards in the queue for a later loop.
  if (!::PeekMessage(&msg, nullptr, 0, WM_USER - 1, PM_NOREMOVE)) return FALSE;
  if (!::PeekMessage(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE)) return FALSE;
  ::TranslateMessage(&msg);
  ::DispatchMessage(&msg);
  return TRUE;
}

void CQorEditorApp::MakeWorkFolder() {
  m_strTempPath = m_workFolder.Make(m_strAppPath) ? m_workFolder.Path() : m_strAppPath + "/Temp";
}

void CQorEditorApp::RunMainWindow() {
  if (m_pfnRunMainWindow) m_pfnRunMainWindow(this);
}

int CQorEditorApp::ExitInstance() {
  // The windows and their work have ended: the work files go, and only this program's.
  m_workFolder.Remove();
  // GDI+ goes down before COM, the reverse of the order in InitInstance.
  Gdiplus::GdiplusShutdown(g_gdiplusToken);
  CoUninitialize();
  if (m_hLangModule) {
    res::FreeModule(m_hLangModule);
    m_hLangModule = nullptr;
  }
  return CWinApp::ExitInstance();
}

void CQorEditorApp::BuildMessageBox(LPCTSTR prompt, UINT nType, TipBoxContent* box) {
  box->keepWidth = TRUE;
  // A null prompt becomes one empty line. No kind is added for the line.
  box->lines.Add(CString(prompt ? prompt : ""));
  box->ok.LoadString(IDS_TIP_OK);
  // Only the plain button types choose captions: with an icon or default-button flag the box
  // offers Ok alone.
  if (nType == MB_OKCANCEL) {
    box->twoButtons = TRUE;
    box->cancel.LoadString(IDS_TIP_CANCEL);
  } else if (nType == MB_YESNO) {
    box->ok.LoadString(IDS_TIP_YES);
    box->cancel.LoadString(IDS_TIP_NO);
    box->twoButtons = TRUE;
  }
}

int CQorEditorApp::MessageBoxResult(UINT nType, int tipResult) {
  // Compares the whole of nType, as BuildMessageBox does. MB_YESNO | MB_ICONQUESTION is 0x24, not
  // 0x04, so that box shows Ok alone and its IDOK comes back unchanged, not as IDYES.
  if (nType == MB_YESNO) {
    if (tipResult == IDOK) return IDYES;
    if (tipResult == IDCANCEL) return IDNO;
  }
  return tipResult;
}

int CQorEditorApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  TipBoxContent box;
  BuildMessageBox(lpszPrompt, nType, &box);
  return MessageBoxResult(nType, RunTipBox(box));
}

int CQorEditorApp::RunTipBox(const TipBoxContent& box) {
  CTipDlg dlg(nullptr);
  dlg.m_arrLines.Copy(box.lines);
  dlg.m_arrLineKinds.Copy(box.kinds);
  dlg.m_bKeepWidth = box.keepWidth;
  dlg.m_nBoxWidth = box.boxWidth;
  dlg.m_bTwoButtons = box.twoButtons;
  dlg.m_strOk = box.ok;
  dlg.m_strCancel = box.cancel;
  // Whatever is not IDOK counts as the second button, including the -1 of a dialog that could not
  // be made; a yes/no question then ends as IDNO.
  return dlg.DoModal() == IDOK ? IDOK : IDCANCEL;
}
