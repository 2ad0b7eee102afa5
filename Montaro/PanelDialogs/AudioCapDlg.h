// CAudioCapDlg: the voice recorder. It lists the audio capture devices and the inputs of the
// chosen one, and records from it into m_strRecordFile through the in-process FFmpeg tool engine
// on a worker thread (the file's extension chooses the container and codec); Pause and Record
// again go on with the same recording, Stop ends it, Play plays the file back.
//
// The caller sets m_strRecordFile, runs DoModal and, on any result but IDOK, deletes the file.
// The dialog ends only after the recording has stopped and its worker has finished.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "Montaro/PanelDialogs/AudioCaptureDevices.h"
#include "ReUse/Control/Button/xSkinButton.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"
#include "platform/mm/DShow.h"

#define IDD_AUDIOCAP 265
#define IDC_AUDIOCAP_DEVICES 1009
#define IDC_AUDIOCAP_INPUTS 1011
#define IDC_AUDIOCAP_MONO 1026
#define IDC_AUDIOCAP_STEREO 1027
#define IDC_AUDIOCAP_8BIT 1028
#define IDC_AUDIOCAP_16BIT 1029
#define IDC_AUDIOCAP_11KHZ 1030
#define IDC_AUDIOCAP_22KHZ 1032
#define IDC_AUDIOCAP_44KHZ 1033
#define IDC_AUDIOCAP_RECORD 1004
#define IDC_AUDIOCAP_PAUSE 1002
#define IDC_AUDIOCAP_STOP 1003
#define IDC_AUDIOCAP_PLAY 1001
#define IDC_AUDIOCAP_PROPERTIES 1025
#define IDC_AUDIOCAP_PATH 1191
#define IDC_AUDIOCAP_BROWSE 1038
#define IDC_AUDIOCAP_FILE 1008
#define IDC_AUDIOCAP_FILTERS 1012
#define IDC_AUDIOCAP_PINS_IN 1031
#define IDC_AUDIOCAP_PINS_OUT 1034
#define IDC_AUDIOCAP_AUDITION 1005
#define IDC_AUDIOCAP_WRITE 1006
#define IDC_AUDIOCAP_STATUS 1035

// The graphs' notification message: lParam 0 for the capture graph, 1 for playback.
#define WM_GRAPHNOTIFY (WM_APP + 1)
// The recorder's hot keys: stop and close, and hide or show.
#define AUDIOCAP_HOTKEY_QUIT 0xA001
#define AUDIOCAP_HOTKEY_TOGGLE 0xA002

class CAudioCapDlg : public CDialog {
 public:
  explicit CAudioCapDlg(CWnd* pParent = nullptr);
  ~CAudioCapDlg() override;

  COLORREF m_clrText = 0xDCDCDC;
  COLORREF m_clrButton = 0x646464;
  Gdiplus::Color m_clrBack{255, 180, 180, 180};
  Gdiplus::Color m_clrTitleTop{255, 100, 100, 100};
  Gdiplus::Color m_clrTitleBottom{255, 130, 130, 130};
  CString m_strRecordFile;
  CRect m_rcCaption;
  CRect m_rcTitleText{20, 2, 200, 33};
  CString m_strTitle = "Record Audio";
  BOOL m_bShowPathControls = 0;  // the system always hides the path controls
  BOOL m_bRecordByGraph = 0;     // the system always records through the engine
  CString m_strStatus = "Ready";
  CRect m_rcStatus;
  CFFMpeg m_ffmpeg;

  CxSkinButton m_btnPause, m_btnStop, m_btnPlay, m_btnRecord, m_btnProperties, m_btnOK, m_btnCancel, m_btnBrowse;

  // The devices listed, in list order, and the one chosen (-1: none).
  std::vector<AudioCaptureDevice> m_devices;
  int m_nDevice = -1;
  // The capture filter of the chosen device exists.
  BOOL m_bCaptureFilter = FALSE;
  // The playback graph of the recorded file, null when none.
  IGraphBuilder* m_pPlayGraph = nullptr;
  IMediaControl* m_pPlayControl = nullptr;
  IMediaSeeking* m_pPlaySeeking = nullptr;

  // The command line the worker runs for the current choices (no program name).
  std::vector<CString> BuildRecordArguments();
  // True while a recording worker runs.
  BOOL IsRecording() const { return m_bWorkerRunning.load(); }

  void OnSelChangeDevice();
  void OnSelChangeInput();
  void OnDeviceProperties();
  void OnPlay();
  void OnPause();
  void OnStop();
  void OnRecord();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnBrowse() {}
  afx_msg void OnSelChangeFilters() {}
  DECLARE_MESSAGE_MAP()

 private:
  // Lists the devices into 1009 and chooses the first; FALSE when there is none.
  BOOL SetUpCapture(BOOL listDevices);
  void ReleaseCaptureGraph();
  void ReleasePlayback();
  void EnableFormatButtons(BOOL enable);
  void SetStatus(const CString& text);
  // Stops a running recording and waits for its worker to finish.
  void FinishRecording();
  static void RecordThread(CAudioCapDlg* dlg, std::vector<CString> arguments);

  std::thread m_worker;
  std::atomic<bool> m_bWorkerRunning{false};
  BOOL m_bComInitialised = FALSE;
};
