// CTrackManDlg: the dialog in which the user adds a track to the timeline. The caller gives it the
// project's tracks; the dialog proposes the place where a track of the chosen type belongs (right
// after the last track of that type, else the end of the list) and a name "Track%d" for that
// place. After IDOK the caller reads m_nTrackType, m_strTrackName and m_nInsertIndex.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

struct TrackRecord;

#define IDD_TRACKMAN 254
#define IDC_TRACK_TYPE 1166
#define IDC_TRACK_NAME 1167
#define IDS_TRACK_MANAGER 171

class CTrackManDlg : public CBaseSkinDlg {
 public:
  explicit CTrackManDlg(CWnd* pParent = nullptr);
  ~CTrackManDlg() override = default;

  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  int m_nTrackType = 0;  // 0 video, 1 audio, 2 captions
  CString m_strTrackName = "Track1";
  int m_nInsertIndex = 0;
  const TrackRecord* m_pTracks = nullptr;  // set by the caller
  int m_nTracks = 0;
  int m_nButtonGap = 20;

  // The TrackKind a type index stands for.
  static int KindOfType(int type);
  // Computes the proposed place and name for the chosen type.
  afx_msg void OnTypeSelEndOk();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
