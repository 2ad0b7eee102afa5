// CPreviewMediaDlg: the popup in which a single media file of the clip bin or the media library is
// previewed without touching the edited project. It holds a project manager, a project player and
// a play window of its own; each preview turns the file into a one-file project of its own manager
// and plays it in its play window.
#pragma once

#include "Montaro/Play/PlayWinDlg.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDialog.h"

#define IDD_PREVIEWMEDIA 190

class CPreviewMediaDlg : public CDialog {
 public:
  explicit CPreviewMediaDlg(CWnd* pParent = nullptr);
  ~CPreviewMediaDlg() override;

  int m_nStateA = 0;
  int m_nStateB = 0;
  CQorProjManager m_projManager;
  CProjPlayer m_projPlayer;
  CPlayWinDlg m_wndPlay;
  CString m_strFile;           // the media file to preview; set by the caller
  CString m_strProgramFolder;  // set by the owner and the callers
  CString m_strTempFolder;     // set by the callers

  BOOL ResetPreviewState();
  // Shows the popup and plays m_strFile in it.
  BOOL ShowPreview();

 protected:
  void OnOK() override {}
  void OnCancel() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};
