// CRecordCameraDlg: records a camera into a new MP4 file in the running program's work folder,
// which the caller imports after IDOK (m_strRecordFile). "Web cap settings" chooses the camera,
// the frame size and the quality; one button starts and stops the recording. The recording runs
// on a worker thread so that the dialog stays responsive; Stop, Ok, Cancel and closing end it and
// wait for it. When a run ends by itself (no camera, a refused size) the status line says why.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Camera/CameraRecorder.h"
#include "ReUse/QorMan/RecordSettings.h"

#define IDD_RECORD_CAMERA 137
#define IDC_CAMERA_STATUS 6558
#define IDC_CAMERA_MANUAL 6559
#define IDC_CAMERA_WEBCAP_SETTINGS 6561
#define IDC_CAMERA_AUDIO_SETTINGS 6562
#define IDC_CAMERA_RECORD_SOUND 6563
#define IDC_CAMERA_RECORD 6564
#define IDC_CAMERA_EXPAND_FRAME 6565

// What the camera picker is given and gives back: the device index, the frame size as
// "W * H" and the quality preset (0 = 25, 1 = 15, others 5 frames per second).
struct WebCapChoice {
  int nDevice = 0;
  CString strResolution;
  int nQuality = 0;
};

// Runs the camera picker modally on the choice; IDOK with the choice filled, else IDCANCEL.
// The picker dialog is installed here by whoever links it (and by tests); without one the
// settings cannot be changed and IDCANCEL comes back.
using WebCapPickerFn = std::function<int(WebCapChoice* choice)>;
void SetWebCapPicker(WebCapPickerFn picker);
int RunWebCapPicker(WebCapChoice* choice);

class CRecordCameraDlg : public CBaseSkinDlg {
 public:
  explicit CRecordCameraDlg(CWnd* pParent = nullptr);
  ~CRecordCameraDlg() override;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOk;
  CString m_strStatus;
  CButton m_btnManual;
  CxSkinButton_Montaro m_btnWebCapSettings;
  CxSkinButton_Montaro m_btnAudioSettings;
  CxSkinButton_Montaro m_btnRecord;
  CButton m_btnExpandFrame;
  BOOL m_bRecordSound = FALSE;
  CCameraRecorder m_recorder;
  RecordSettings m_settings;
  BOOL m_bRecording = FALSE;
  CString m_strRecordFile;

  afx_msg void OnRecord();
  afx_msg void OnExpandFrame() {}
  afx_msg void OnWebCapSettings();
  afx_msg void OnAudioSettings();
  // Sent by the worker when a run has ended; wParam is the recorder's result.
  afx_msg LRESULT OnRecordingEnded(WPARAM wParam, LPARAM lParam);

  // True while a worker thread runs the recorder.
  bool IsCapturing() const { return m_worker.joinable() && !m_workerDone; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  void StopCapture();  // ends a running capture and waits for its thread
  std::thread m_worker;
  std::atomic<bool> m_workerDone{true};
};
