#include "Montaro/Shell/DataManPanels.h"

#include "Montaro/Annotation/CallOutDlg.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Annotation/MarkersDlg.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/StoryBoardDlg.h"
#include "Montaro/Shell/DataManDlg.h"

// The panels in the host's order: clip bin, (media library), markers, (title clips), captions,
// (zoom-and-pan), callouts, (cursor effects), storyboard, (surveys). The ones in brackets are not
// part of the program yet; their pages stay empty.
CDataManPanels::CDataManPanels()
    : m_dlgClipBin(std::make_unique<CClipBinDlg>()),
      m_dlgMarkers(std::make_unique<CMarkersDlg>()),
      m_dlgCaptions(std::make_unique<CCaptionsDlg>()),
      m_dlgCallOut(std::make_unique<CCallOutDlg>()),
      m_dlgStoryBoard(std::make_unique<CStoryBoardDlg>()) {}

CDataManPanels::~CDataManPanels() {
  // Reverse order of construction; the host has destroyed the windows already.
  m_dlgStoryBoard.reset();
  m_dlgCallOut.reset();
  m_dlgCaptions.reset();
  m_dlgMarkers.reset();
  m_dlgClipBin.reset();
}

CDialog* CDataManPanels::Page(int page) {
  switch (page) {
    case 0: return m_dlgClipBin.get();
    case 2: return m_dlgMarkers.get();
    case 3: return m_dlgCaptions.get();
    case 5: return m_dlgCallOut.get();
    case 6: return m_dlgStoryBoard.get();
    default: return nullptr;
  }
}

void CDataManPanels::HandOver(CDataManDlg& host) {
  const HWND timeline = host.m_pTimelineWnd ? host.m_pTimelineWnd->GetSafeHwnd() : nullptr;
  CClipBinDlg& bin = *m_dlgClipBin;
  bin.m_pTransfer = host.m_pTransfer;
  bin.m_pProjManager = host.m_pProjManager;
  bin.m_hTimelineWnd = timeline;
  bin.m_strItemFile = host.m_strClipBinPath;
  bin.m_strAppFolder = host.m_strAppPath;
  bin.m_strTempFolder = host.m_strTempPath;
  bin.m_pPreviewDlg = reinterpret_cast<CPreviewMediaDlg*>(host.m_pPreviewWnd);
  m_dlgMarkers->m_pProjManager = host.m_pProjManager;
  m_dlgCaptions->m_pProjManager = host.m_pProjManager;
  m_dlgCallOut->m_pProjManager = host.m_pProjManager;
  m_dlgStoryBoard->m_pProjManager = host.m_pProjManager;
  m_dlgStoryBoard->m_strAppFolder = host.m_strAppPath;
  m_dlgStoryBoard->m_strTempFolder = host.m_strTempPath;
}

void CDataManPanels::ClearClipBin() { m_dlgClipBin->ClearItems(); }
