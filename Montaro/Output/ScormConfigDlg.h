// The settings dialogs of a course package and of sound recording, and the welcome box. Their
// load and save operations read and write the global settings file; the dialogs do not call them
// themselves, so a caller that wants the settings shown and kept calls them around DoModal.
// The packing choice is read from one key and written under the same key with "ad" in front, as
// the settings file has always had it: a saved choice is not what the next load reads.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

#define IDD_SCORM_CONFIG 232
#define IDC_SCORM_TITLE 7080
#define IDC_SCORM_DESCRIPTION 7081
#define IDC_SCORM_SUBJECT 7082
#define IDC_SCORM_DURATION 7083
#define IDC_SCORM_LANGUAGE 7084
#define IDC_SCORM_COMPRESSED 7085
#define IDC_SCORM_UNCOMPRESSED 7086
#define IDC_SCORM_BOTH 1023

class CScormConfigDlg : public CDialog {
 public:
  explicit CScormConfigDlg(CWnd* pParent = nullptr) : CDialog(IDD_SCORM_CONFIG, pParent) {}

  CString m_strTitle, m_strDescription, m_strSubject, m_strDuration;
  CComboBox m_cmbLanguage;
  CButton m_btnCompressed, m_btnUncompressed;

  // Section "ScormConfi" of the global settings file.
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

#define IDD_SOUND_SETTINGS 153
#define IDC_SOUND_VOLUME_TEXT 6648

class CSoundSettingsDlg : public CDialog {
 public:
  explicit CSoundSettingsDlg(CWnd* pParent = nullptr) : CDialog(IDD_SOUND_SETTINGS, pParent) {}

  CString m_strVolume;
  CComboBox m_cmbBits, m_cmbFrequency, m_cmbDevices, m_cmbSources;
  CButton m_btnClose, m_btnTry, m_btnPlay;

  // Key "100" of section "SoundSettings".
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

#define IDD_WELCOME 143

class CWelcomeDlg : public CDialog {
 public:
  explicit CWelcomeDlg(CWnd* pParent = nullptr) : CDialog(IDD_WELCOME, pParent) {}

  CButton m_btnClose, m_btnRecordScreen, m_btnDub, m_btnRecordPpt, m_btnImport;
  afx_msg void OnNothing() {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
