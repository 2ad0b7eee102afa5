// CDataManPanels: the side panels that the task panel host owns: the seven page panels and the
// panels that other code opens from the host. Constructed with no parent; their windows are made
// by the host when a page is first shown.
#pragma once

#include <memory>

#include "platform/mfc/CDialog.h"

class CDataManDlg;
class CClipBinDlg;
class CMediaLib;
class CMarkersDlg;
class CTitleClip_NewDlg;
class CCaptionsDlg;
class CZoomNPanDlg;
class CCallOutDlg;
class CCursorEffectDlg;
class CStoryBoardDlg;
class CSurveyDlg;

class CDataManPanels {
 public:
  CDataManPanels();
  ~CDataManPanels();
  CDataManPanels(const CDataManPanels&) = delete;
  CDataManPanels& operator=(const CDataManPanels&) = delete;

  // The panel object shown as task page 0-6; null for a page whose panel this build lacks.
  CDialog* Page(int page);
  // Hands each panel the host's pointers and paths, as the host's table says.
  void HandOver(CDataManDlg& host);
  // Empties the clip bin's path list and the items of its list control.
  void ClearClipBin();

  std::unique_ptr<CClipBinDlg> m_dlgClipBin;
  std::unique_ptr<CMediaLib> m_dlgMediaLib;
  std::unique_ptr<CMarkersDlg> m_dlgMarkers;
  std::unique_ptr<CTitleClip_NewDlg> m_dlgTitleClipNew;  // no page: the host only holds it
  std::unique_ptr<CCaptionsDlg> m_dlgCaptions;
  std::unique_ptr<CZoomNPanDlg> m_dlgZoomNPan;
  std::unique_ptr<CCallOutDlg> m_dlgCallOut;
  // No page shows it; the main window gives it its list file and reload flag.
  std::unique_ptr<CCursorEffectDlg> m_dlgCursorEffect;
  std::unique_ptr<CStoryBoardDlg> m_dlgStoryBoard;
  std::unique_ptr<CSurveyDlg> m_dlgSurvey;  // no page shows it
};
