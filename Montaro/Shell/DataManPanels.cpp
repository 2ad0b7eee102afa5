/*
 * Owns the ten side panels of the task panel and connects them to their host. The constructor
 * makes all the objects without windows; Page then lends seven of them to the host by page number,
 * and HandOver copies the host's pointers and paths into them. HandOver has to run before a page's
 * window is created, and the host must destroy the windows before this object goes.
 */
#include "Montaro/Shell/DataManPanels.h"

#include "Montaro/Annotation/CallOutDlg.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Annotation/CursorEffectDlg.h"
#include "Montaro/Annotation/MarkersDlg.h"
#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/EffectPanels/ZoomNPanDlg.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/MediaLib.h"
#include "Montaro/Panels/StoryBoardDlg.h"
#include "Montaro/Panels/TitleClip_NewDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Survey/SurveyDlg.h"

// The panels in the host's order: clip bin, media library, markers, title clips (new-title page),
// captions, zoom-and-pan, callouts, cursor effects, storyboard, surveys. The new-title page, the
// cursor effects and the surveys panels are members but no pages: other windows open them.
CDataManPanels::CDataManPanels()
    : m_dlgClipBin(std::make_unique<CClipBinDlg>()),
      m_dlgMediaLib(std::make_unique<CMediaLib>()),
      m_dlgMarkers(std::make_unique<CMarkersDlg>()),
      m_dlgTitleClipNew(std::make_unique<CTitleClip_NewDlg>()),
      m_dlgCaptions(std::make_unique<CCaptionsDlg>()),
      m_dlgZoomNPan(std::make_unique<CZoomNPanDlg>()),
      m_dlgCallOut(std::make_unique<CCallOutDlg>()),
      m_dlgCursorEffect(std::make_unique<CCursorEffectDlg>()),
      m_dlgStoryBoard(std::make_unique<CStoryBoardDlg>()),
      m_dlgSurvey(std::make_unique<CSurveyDlg>()) {}

// The explicit resets fix the order of destruction, whatever order the members are declared in.
CDataManPanels::~CDataManPanels() {
  // Reverse order of construction; the host has destroyed the windows already.
  m_dlgSurvey.reset();
  m_dlgStoryBoard.reset();
  m_dlgCursorEffect.reset();
  m_dlgCallOut.reset();
  m_dlgZoomNPan.reset();
  m_dlgCaptions.reset();
  m_dlgTitleClipNew.reset();
  m_dlgMarkers.reset();
  m_dlgMediaLib.reset();
  m_dlgClipBin.reset();
}

// Lends a pointer that stays owned here. The numbering must agree with the host's kPageDialogs,
// its timeline mapping and the entries of the dropdown list; a change in one needs the others
// changed too.
CDialog* CDataManPanels::Page(int page) {
  switch (page) {
    case 0: return m_dlgClipBin.get();
    case 1: return m_dlgMediaLib.get();
    case 2: return m_dlgMarkers.get();
    case 3: return m_dlgCaptions.get();
    case 4: return m_dlgZoomNPan.get();
    case 5: return m_dlgCallOut.get();
    case 6: return m_dlgStoryBoard.get();
    // The host checks for null before it uses a page.
    default: return nullptr;
  }
}

void CDataManPanels::HandOver(CDataManDlg& host) {
  // The panels get a window handle, not the object, so the timeline window must already exist at
  // this moment; otherwise they receive null.
  const HWND timeline = host.m_pTimelineWnd ? host.m_pTimelineWnd->GetSafeHwnd() : nullptr;
  CClipBinDlg& bin = *m_dlgClipBin;
  bin.m_pTransfer = host.m_pTransfer;
  bin.m_pProjManager = host.m_pProjManager;
  bin.m_hTimelineWnd = timeline;
  bin.m_strItemFile = host.m_strClipBinPath;
  bin.m_strAppFolder = host.m_strAppPath;
  bin.m_strTempFolder = host.m_strTempPath;
  // The host knows the preview only as a CWnd, and this cast checks nothing: m_pPreviewWnd must
  // really point to a CPreviewMediaDlg or be null.
  bin.m_pPreviewDlg = reinterpret_cast<CPreviewMediaDlg*>(host.m_pPreviewWnd);
  CMediaLib& library = *m_dlgMediaLib;
  library.m_hTimelineWnd = timeline;
  library.m_pTransfer = host.m_pTransfer;
  library.m_pProjManager = host.m_pProjManager;
  library.m_pPreviewDlg = reinterpret_cast<CPreviewMediaDlg*>(host.m_pPreviewWnd);
  // Without a path from the main window the library file lies in the program folder: "C:/App"
  // gives "C:/App/Medias.mlb".
  library.m_strLibraryFile =
      host.m_strMediaLibPath.IsEmpty() ? host.m_strAppPath + "/Medias.mlb" : host.m_strMediaLibPath;
  library.m_strAppFolder = host.m_strAppPath;
  library.m_strTempFolder = host.m_strTempPath;
  m_dlgMarkers->m_pProjManager = host.m_pProjManager;
  m_dlgCaptions->m_pProjManager = host.m_pProjManager;
  m_dlgZoomNPan->m_pProjManager = host.m_pProjManager;
  m_dlgZoomNPan->m_hTimelineWnd = timeline;
  // The panel keeps the address of the shared object, not a copy, so that object must outlive the
  // panel's use of it.
  m_dlgZoomNPan->m_pVideoEffects = &EditorVideoEffects();
  m_dlgCallOut->m_pProjManager = host.m_pProjManager;
  // This panel and the surveys panel are no pages, but they get the project manager here too,
  // ready for the windows that open them.
  m_dlgCursorEffect->m_pProjManager = host.m_pProjManager;
  m_dlgStoryBoard->m_pProjManager = host.m_pProjManager;
  m_dlgStoryBoard->m_strAppFolder = host.m_strAppPath;
  m_dlgStoryBoard->m_strTempFolder = host.m_strTempPath;
  m_dlgSurvey->m_pProjManager = host.m_pProjManager;
}

void CDataManPanels::ClearClipBin() { m_dlgClipBin->ClearItems(); }
