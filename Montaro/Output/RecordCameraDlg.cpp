/*
 * Records a camera on a worker thread and keeps the button, the status text and the output file in
 * step with it. OnRecord hands the thread a copy of the settings; when the recorder returns, the
 * thread raises m_workerDone and posts a message, and the dialog's own thread joins it. Stop, Ok,
 * Cancel and the destructor go through the same join. The camera settings come from a picker
 * function kept once for the whole process.
 */
#include "Montaro/Output/RecordCameraDlg.h"

#include <ctime>

#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "ReUse/WorkFolder.h"
#include "platform/mfc/CDataExchange.h"

namespace {
const UINT UM_CAMERA_RECORDING_ENDED = WM_USER + 1401;

// Built on first use, so a picker can be installed even while other source files are still
// initialising their statics.
WebCapPickerFn& Picker() {
  static WebCapPickerFn picker;
  return picker;
}
}  // namespace

void SetWebCapPicker(WebCapPickerFn picker) { Picker() = std::move(picker); }

int RunWebCapPicker(WebCapChoice* choice) {
  // Calling an empty std::function would throw, so a missing picker is answered as a cancel.
  if (!choice || !Picker()) return IDCANCEL;
  return Picker()(choice);
}

BEGIN_MESSAGE_MAP(CRecordCameraDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_CAMERA_RECORD, OnRecord)
ON_BN_CLICKED(IDC_CAMERA_EXPAND_FRAME, OnExpandFrame)
ON_BN_CLICKED(IDC_CAMERA_WEBCAP_SETTINGS, OnWebCapSettings)
ON_BN_CLICKED(IDC_CAMERA_AUDIO_SETTINGS, OnAudioSettings)
ON_MESSAGE(UM_CAMERA_RECORDING_ENDED, OnRecordingEnded)
END_MESSAGE_MAP()

CRecordCameraDlg::CRecordCameraDlg(CWnd* pParent) : CBaseSkinDlg(IDD_RECORD_CAMERA, pParent) {}

// Destroying a std::thread that is still joinable terminates the program, so the worker is joined
// first.
CRecordCameraDlg::~CRecordCameraDlg() { StopCapture(); }

void CRecordCameraDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Text(pDX, IDC_CAMERA_STATUS, m_strStatus);
  DDX_Control(pDX, IDC_CAMERA_MANUAL, m_btnManual);
  DDX_Control(pDX, IDC_CAMERA_WEBCAP_SETTINGS, m_btnWebCapSettings);
  DDX_Control(pDX, IDC_CAMERA_AUDIO_SETTINGS, m_btnAudioSettings);
  DDX_Control(pDX, IDC_CAMERA_RECORD, m_btnRecord);
  DDX_Control(pDX, IDC_CAMERA_EXPAND_FRAME, m_btnExpandFrame);
  DDX_Check(pDX, IDC_CAMERA_RECORD_SOUND, m_bRecordSound);
}

void CRecordCameraDlg::OnWebCapSettings() {
  WebCapChoice choice;
  // Without a chosen size the picker gets an empty resolution, which tells it to keep its own
  // defaults.
  if (m_settings.captureWidth > 0) {
    choice.nDevice = m_settings.videoDevice;
    choice.strResolution.Format("%d * %d", m_settings.captureWidth, m_settings.captureHeight);
    choice.nQuality = m_settings.cameraQuality;
  }
  if (RunWebCapPicker(&choice) == IDCANCEL) return;
  m_settings.videoDevice = choice.nDevice;
  CStringArray parts;
  // "640 * 480" gives 640 and 480 once the parts are trimmed; a missing part stays empty and
  // becomes 0.
  CStringManager::SplitString(choice.strResolution, "*", &parts, 0, "");
  CString width = parts.GetSize() > 0 ? parts[0] : CString();
  CString height = parts.GetSize() > 1 ? parts[1] : CString();
  width.Trim();
  height.Trim();
  m_settings.captureWidth = atoi(width);
  m_settings.captureHeight = atoi(height);
  m_settings.cameraQuality = choice.nQuality;
  UpdateData(FALSE);
}

void CRecordCameraDlg::OnAudioSettings() {
  UpdateData(TRUE);
  m_settings.recordAudio = m_bRecordSound;
}

void CRecordCameraDlg::StopCapture() {
  // A thread whose function has returned stays joinable until it is joined, so this also collects
  // a run that ended by itself. The stop request has to precede the join, which would otherwise
  // wait for a recorder nobody told to end.
  if (!m_worker.joinable()) return;
  m_recorder.StopRecording();
  m_worker.join();
}

void CRecordCameraDlg::OnRecord() {
  if (m_bRecording) {
    StopCapture();
    m_bRecording = FALSE;
    m_btnRecord.SetWindowText("Start");
    return;
  }
  StopCapture();  // a run that ended by itself leaves its thread to be joined
  m_bRecording = TRUE;
  m_btnRecord.SetWindowText("Stop");
  // A new take discards the file of the take before it, so that abandoned recordings do not pile
  // up in the work folder.
  if (!m_strRecordFile.IsEmpty() && CFileManager::FileExists(m_strRecordFile)) ::DeleteFileA(m_strRecordFile);

  char stamp[32] = {};
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  m_strRecordFile = CWorkFolder::Current() + "/" + stamp + ".mp4";
  m_settings.outputPath = m_strRecordFile;
  m_strStatus.Empty();
  SetDlgItemText(IDC_CAMERA_STATUS, m_strStatus);

  // The recorder runs the engine on its caller's thread until StopRecording ends the run. The run
  // takes the settings as they are now: a camera chosen meanwhile is the next run's.
  // The stop of an earlier run is forgotten here, before the worker starts, so that a Stop, Ok or
  // Cancel that comes at any moment after this ends this run.
  m_recorder.PrepareRecording();
  // Cleared before the thread exists; done later, it could overwrite the true of a run that ended
  // at once.
  m_workerDone = false;
  HWND self = GetSafeHwnd();
  m_worker = std::thread([this, self, settings = m_settings] {
    const int result = m_recorder.StartRecording(&settings);
    // Raised before the message is posted, because OnRecordingEnded ignores a message that finds
    // it false and the button would stay at "Stop".
    m_workerDone = true;
    ::PostMessage(self, UM_CAMERA_RECORDING_ENDED, static_cast<WPARAM>(result), 0);
  });
}

LRESULT CRecordCameraDlg::OnRecordingEnded(WPARAM wParam, LPARAM) {
  if (!m_bRecording || !m_workerDone) return 0;  // a stopped run, or a newer one already going
  StopCapture();
  m_bRecording = FALSE;
  m_btnRecord.SetWindowText("Start");
  // Result 0 shows the recorder's error text; other results leave the status empty, as OnRecord
  // set it.
  if (wParam == 0) {
    m_strStatus = m_recorder.GetLastErrorText();
    SetDlgItemText(IDC_CAMERA_STATUS, m_strStatus);
  }
  return 0;
}

void CRecordCameraDlg::OnOK() {
  StopCapture();
  m_bRecording = FALSE;
  CDialog::OnOK();
}

void CRecordCameraDlg::OnCancel() {
  // The join comes before the delete, so the recorder has returned from its run when the file is
  // removed.
  StopCapture();
  m_bRecording = FALSE;
  if (!m_strRecordFile.IsEmpty() && CFileManager::FileExists(m_strRecordFile)) ::DeleteFileA(m_strRecordFile);
  CDialog::OnCancel();
}
