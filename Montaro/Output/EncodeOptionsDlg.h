// The encoding options of the output formats: one small dialog per format, without OK or Cancel
// of their own (closing them leaves the values in the object). Each dialog with values has a
// section of the production settings file with a load and a save; the dialogs do not call them.
//
// The AVI dialog lists the video compressors and audio drivers of the AVI layer: its Microsoft
// Video 1 compressor and its PCM converter with the PCM formats.
#pragma once

#include "platform/base/base.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

#define IDD_ENCODE_MP4 220
#define IDD_ENCODE_WMV 236
#define IDD_ENCODE_MOV 235
#define IDD_ENCODE_AVI 221
#define IDD_ENCODE_M4V 237
#define IDD_ENCODE_MP3 238
#define IDD_ENCODE_RM 239
#define IDD_ENCODE_GIF 240

class CEndodeOptions_Mp4Dlg : public CDialog {
 public:
  explicit CEndodeOptions_Mp4Dlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_MP4, pParent) {}
};

class CEncodeOptions_WmvDlg : public CDialog {
 public:
  explicit CEncodeOptions_WmvDlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_WMV, pParent) {}
  CString m_strQuality;
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CEncodeOptions_MovDlg : public CDialog {
 public:
  explicit CEncodeOptions_MovDlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_MOV, pParent) {}
  CString m_strFormat;
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CEncodeOptions_AviDlg : public CDialog {
 public:
  explicit CEncodeOptions_AviDlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_AVI, pParent) {}
  int m_bAudioEncoding = 0;
  CString m_strDetails;
  int m_nCompressor = 0;
  int m_nFormat = 0;
  int m_nProperties = 0;
  CComboBox m_cmbCompressor, m_cmbFormat, m_cmbProperties;

  BOOL OnInitDialog() override;
  // The video compressors of the AVI layer into the compressor list; item 0 selected.
  void ListVideoCompressors();
  // The audio drivers of the AVI layer into the format list.
  void ListAudioDrivers();
  // The audio compressors of the AVI layer (its audio drivers that compress) in place of the
  // format list; item 0 selected. Nothing calls it; the AVI layer has none, so the list is empty.
  void ListAudioCompressors();
  // The formats of the chosen audio driver into the properties list.
  afx_msg void OnFormatSelected();
  afx_msg void OnNothing() {}
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

class CEncodeOptions_M4vDlg : public CDialog {
 public:
  explicit CEncodeOptions_M4vDlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_M4V, pParent) {}
};

class CEncodeOptions_Mp3Dlg : public CDialog {
 public:
  explicit CEncodeOptions_Mp3Dlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_MP3, pParent) {}
};

class CEnodeOptions_RmDlg : public CDialog {
 public:
  explicit CEnodeOptions_RmDlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_RM, pParent) {}
  int m_bTwoPass = 0;
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CEncodeOptions_GifDlg : public CDialog {
 public:
  explicit CEncodeOptions_GifDlg(CWnd* pParent = nullptr) : CDialog(IDD_ENCODE_GIF, pParent) {}
  CString m_strPlayTimes;
  int m_bSystemColor = 0;
  int m_bLessDithering = 0;
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
