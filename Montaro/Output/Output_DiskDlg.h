// COutput_DiskDlg: the wizard page of the disc kind: the volume label, aspect ratio, TV standard,
// disc type and video quality, the DVD folder, burning and the image file, with an estimate of
// the video's size against the disc's capacity and the folder's free space (drawn in red when it
// does not fit; nothing stops the user).
#pragma once

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/HulTimeline/OutputSettings.h"
#include "platform/mfc/Controls.h"

class COutput_DiskDlg : public CBaseSkinDlg {
 public:
  explicit COutput_DiskDlg(CWnd* pParent = nullptr);

  BOOL m_bBurn = FALSE;
  BOOL m_bImage = FALSE;
  CString m_strFolder;
  CString m_strLabel;
  CString m_strVolume;
  float m_fDuration = 0;  // project duration in seconds, the base of the estimate
  float m_fSizeMB = 0;
  float m_fFreeMB = 0;
  CString m_strSize;
  CComboBox m_cmbAspect, m_cmbStandard, m_cmbType, m_cmbQuality, m_cmbDrives;

  // (video kbit/s of the quality + 128 kbit/s of sound) x duration / 8 / 1000 megabytes.
  float EstimateSizeMB();
  // The size line: the estimate, "/" and the free space ("%.1fGB" from 1024 MB, else "%.1fMB").
  CString SizeLineText() const;
  // The capacity of the chosen disc type: 8500 MB for "D9", else 4700 MB.
  int CapacityMB() const;
  // The Next step for the disc kind: the page's values into the record, with the video and sound
  // parameters of a DVD in the chosen TV standard and quality.
  void WriteSettings(OutputSettings* settings);

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint() override;
  afx_msg void OnBrowseFolder();
  afx_msg void OnQualityChanged();
  afx_msg void OnDiscTypeChanged();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  CRect ItemRect(int id);
};
