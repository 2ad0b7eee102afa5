/*
 * Records sound from a chosen capture device into m_strRecordFile and plays a file back, all from
 * one dialog. Record turns the selected device and format into a command line that m_ffmpeg runs
 * on a worker thread, steered by its m_pause and m_stop flags. Playback uses a DirectShow graph
 * instead, and a non-null m_pPlayGraph makes Pause and Stop act on playback rather than on the
 * recording. The worker uses the dialog's own engine, so OnOK, OnCancel, OnDestroy and the
 * destructor join it through FinishRecording.
 */
#include "Montaro/PanelDialogs/AudioCapDlg.h"

#include <chrono>

#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mm/ObjBase.h"

namespace {

constexpr char kNoDeviceCaption[] = "No audio capture hardware!";
constexpr char kNoDeviceText[] =
    "There were no audio capture devices detected on this system.\r\n\r\nIf your system has an audio capture "
    "device (sound card, video camera, etc.),\r\nthen make sure that it is working properly and that you are not "
    "running\r\nthis sample through a Windows XP Remote Desktop connection.\r\n\r\nThis sample will now exit.";
constexpr char kDeviceCaption[] = "DirectShow Audio Capture Sample";
// Playback has no completion event here: a timer watches the position reach the end.
constexpr UINT_PTR kPlaybackTimer = 1;
// The end of playback is noticed at the next tick, so up to about 250 ms late.
constexpr UINT kPlaybackTimerMs = 250;
// How long Stop gives the recording to end before the buttons come back.
// The engine reads at most this many arguments.
constexpr size_t kMaxArguments = 100;

// The rectangle of a control in the dialog's client coordinates.
CRect ChildRect(CWnd* dialog, int id) {
  CRect r;
  if (CWnd* child = dialog->GetDlgItem(id)) {
    child->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
  }
  return r;
}

void ListBoxReset(CWnd* dialog, int id) { dialog->SendDlgItemMessage(id, LB_RESETCONTENT, 0, 0); }
void ListBoxAdd(CWnd* dialog, int id, const CString& text) {
  dialog->SendDlgItemMessage(id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

}  // namespace

BEGIN_MESSAGE_MAP(CAudioCapDlg, CDialog)
ON_WM_PAINT()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_LBN_SELCHANGE(IDC_AUDIOCAP_DEVICES, OnSelChangeDevice)
ON_LBN_SELCHANGE(IDC_AUDIOCAP_INPUTS, OnSelChangeInput)
ON_LBN_SELCHANGE(IDC_AUDIOCAP_FILTERS, OnSelChangeFilters)
ON_BN_CLICKED(IDC_AUDIOCAP_PROPERTIES, OnDeviceProperties)
ON_BN_CLICKED(IDC_AUDIOCAP_PLAY, OnPlay)
ON_BN_CLICKED(IDC_AUDIOCAP_PAUSE, OnPause)
ON_BN_CLICKED(IDC_AUDIOCAP_STOP, OnStop)
ON_BN_CLICKED(IDC_AUDIOCAP_RECORD, OnRecord)
ON_BN_CLICKED(IDC_AUDIOCAP_BROWSE, OnBrowse)
ON_WM_CTLCOLOR()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CAudioCapDlg::CAudioCapDlg(CWnd* pParent) : CDialog(IDD_AUDIOCAP, pParent) { g_progressPercent = 0; }

// Destroying a std::thread that is still joinable would end the process, so the join is needed for
// that too. When OnDestroy has already run, both calls find nothing left to do.
CAudioCapDlg::~CAudioCapDlg() {
  // The engine belongs to the dialog: the worker must be gone before it.
  FinishRecording();
  ReleasePlayback();
}

void CAudioCapDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AUDIOCAP_PAUSE, m_btnPause);
  DDX_Control(pDX, IDC_AUDIOCAP_STOP, m_btnStop);
  DDX_Control(pDX, IDC_AUDIOCAP_PLAY, m_btnPlay);
  DDX_Control(pDX, IDC_AUDIOCAP_RECORD, m_btnRecord);
  DDX_Control(pDX, IDC_AUDIOCAP_PROPERTIES, m_btnProperties);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_AUDIOCAP_BROWSE, m_btnBrowse);
}

BOOL CAudioCapDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The hot keys are the dialog's own keys here: the window layer has no system-wide ones, so
  // WM_HOTKEY reaches the dialog only when something sends it.
  m_bComInitialised = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

  // This comes after CDialog::OnInitDialog because selecting the first device ends in OnStop,
  // which enables only buttons that DoDataExchange has attached.
  if (!SetUpCapture(TRUE)) {
    MessageBox(kNoDeviceText, kNoDeviceCaption, MB_ICONERROR);
    ReleaseCaptureGraph();
    // Without a device there is nothing to record: the recorder closes (the program goes on).
    EndDialog(IDCANCEL);
    return TRUE;
  }

  CheckDlgButton(IDC_AUDIOCAP_16BIT, BST_CHECKED);
  CheckDlgButton(IDC_AUDIOCAP_STEREO, BST_CHECKED);
  CheckDlgButton(IDC_AUDIOCAP_44KHZ, BST_CHECKED);

  for (CxSkinButton* button :
       {&m_btnPause, &m_btnStop, &m_btnPlay, &m_btnRecord, &m_btnProperties, &m_btnOK, &m_btnCancel, &m_btnBrowse}) {
    button->SetTextColor(m_clrText);
    button->SetStateColors(m_clrButton, m_clrButton, m_clrButton, m_clrButton, m_clrButton);
  }

  GetClientRect(&m_rcCaption);
  m_rcCaption.bottom = m_rcCaption.top + 30;

  // The hidden path control keeps its position, which OnPaint still uses to place the status line.
  if (!m_bShowPathControls) {
    for (int id : {IDC_AUDIOCAP_PATH, IDC_AUDIOCAP_BROWSE}) {
      if (CWnd* control = GetDlgItem(id)) {
        control->ShowWindow(SW_HIDE);
        control->EnableWindow(FALSE);
      }
    }
  }
  return TRUE;
}

// With TRUE the devices are listed anew and the first is selected; FALSE is returned only when
// that list is empty. With FALSE only the check boxes, the file name and the flag are set again,
// so OnSelChangeDevice can call this without being called back.
BOOL CAudioCapDlg::SetUpCapture(BOOL listDevices) {
  m_bCaptureFilter = FALSE;
  CheckDlgButton(IDC_AUDIOCAP_AUDITION, BST_UNCHECKED);
  CheckDlgButton(IDC_AUDIOCAP_WRITE, BST_CHECKED);
  if (CWnd* properties = GetDlgItem(IDC_AUDIOCAP_PROPERTIES)) properties->EnableWindow(FALSE);
  SetDlgItemText(IDC_AUDIOCAP_FILE, m_strRecordFile);
  if (!listDevices) return TRUE;

  ListBoxReset(this, IDC_AUDIOCAP_DEVICES);
  m_devices = AudioCapture().listDevices ? AudioCapture().listDevices() : std::vector<AudioCaptureDevice>();
  m_nDevice = -1;
  if (m_devices.empty()) {
    ListBoxAdd(this, IDC_AUDIOCAP_DEVICES, "<< No entries >>");
    return FALSE;
  }
  // The row number in the list box is used as the index into m_devices, so both have to stay in
  // the same order.
  for (const AudioCaptureDevice& device : m_devices) ListBoxAdd(this, IDC_AUDIOCAP_DEVICES, device.friendlyName);
  SendDlgItemMessage(IDC_AUDIOCAP_DEVICES, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no selection message, so the handler is called directly.
  OnSelChangeDevice();
  return TRUE;
}

// A chosen device is only an index and a flag here, so there is nothing to free. m_devices stays,
// and the rows of the list box remain valid.
void CAudioCapDlg::ReleaseCaptureGraph() {
  m_bCaptureFilter = FALSE;
  m_nDevice = -1;
}

void CAudioCapDlg::OnSelChangeDevice() {
  // The flag is still FALSE when SetUpCapture makes the first selection, so this part runs only
  // when a device had been chosen before.
  if (m_bCaptureFilter) {
    ListBoxReset(this, IDC_AUDIOCAP_INPUTS);
    ReleaseCaptureGraph();
    SetUpCapture(FALSE);
  }
  const int selected = static_cast<int>(SendDlgItemMessage(IDC_AUDIOCAP_DEVICES, LB_GETCURSEL, 0, 0));
  // No selection gives -1. The "<< No entries >>" row gives 0, which is rejected as well because
  // m_devices is then empty.
  if (selected < 0 || selected >= static_cast<int>(m_devices.size())) return;
  m_nDevice = selected;
  m_bCaptureFilter = TRUE;
  const AudioCaptureDevice& device = m_devices[static_cast<size_t>(selected)];
  ListBoxReset(this, IDC_AUDIOCAP_INPUTS);
  for (INT_PTR i = 0; i < device.inputs.GetSize(); ++i) ListBoxAdd(this, IDC_AUDIOCAP_INPUTS, device.inputs[i]);
  // No device here has property pages, so "Device Properties" stays disabled.
  if (CWnd* properties = GetDlgItem(IDC_AUDIOCAP_PROPERTIES)) properties->EnableWindow(FALSE);
  SendDlgItemMessage(IDC_AUDIOCAP_INPUTS, LB_SETCURSEL, 0, 0);
  OnSelChangeInput();
  // The hidden lists: the capture graph's filter and its inputs.
  ListBoxReset(this, IDC_AUDIOCAP_FILTERS);
  ListBoxAdd(this, IDC_AUDIOCAP_FILTERS, "Audio Capture");
  SendDlgItemMessage(IDC_AUDIOCAP_FILTERS, LB_SETCURSEL, 0, 0);
  ListBoxReset(this, IDC_AUDIOCAP_PINS_OUT);
  ListBoxReset(this, IDC_AUDIOCAP_PINS_IN);
  for (INT_PTR i = 0; i < device.inputs.GetSize(); ++i) ListBoxAdd(this, IDC_AUDIOCAP_PINS_IN, device.inputs[i]);
}

void CAudioCapDlg::OnSelChangeInput() {
  // Playback or a recording in progress is ended before the inputs are switched under it.
  OnStop();
  if (m_nDevice < 0 || m_nDevice >= static_cast<int>(m_devices.size()) || !AudioCapture().enableInput) return;
  const AudioCaptureDevice& device = m_devices[static_cast<size_t>(m_nDevice)];
  const int selected = static_cast<int>(SendDlgItemMessage(IDC_AUDIOCAP_INPUTS, LB_GETCURSEL, 0, 0));
  // Every input is told its state, not just the new one, so the previous choice is switched off.
  // With three inputs and the second selected the calls pass FALSE, TRUE, FALSE.
  for (int i = 0; i < static_cast<int>(device.inputs.GetSize()); ++i)
    AudioCapture().enableInput(device, i, i == selected ? TRUE : FALSE);
}

void CAudioCapDlg::OnDeviceProperties() {}

std::vector<CString> CAudioCapDlg::BuildRecordArguments() {
  std::vector<CString> args;
  const AudioCaptureDevice* device = m_nDevice >= 0 && m_nDevice < static_cast<int>(m_devices.size())
                                         ? &m_devices[static_cast<size_t>(m_nDevice)]
                                         : nullptr;
  args.push_back("-y");
  args.push_back("-f");
  args.push_back(device ? device->inputFormat : CString());
  args.push_back("-i");
  args.push_back(device ? device->inputName : CString());
  CString value;
  args.push_back("-ac");
  value.Format("%d", IsDlgButtonChecked(IDC_AUDIOCAP_STEREO) == BST_CHECKED ? 2 : 1);
  args.push_back(value);
  int rate = 44100;
  // 44100 needs no test because it is what remains when neither button is checked; the 11 kHz test
  // comes last and would win over 22 kHz.
  if (IsDlgButtonChecked(IDC_AUDIOCAP_22KHZ) == BST_CHECKED) rate = 22050;
  if (IsDlgButtonChecked(IDC_AUDIOCAP_11KHZ) == BST_CHECKED) rate = 11025;
  args.push_back("-ar");
  value.Format("%d", rate);
  args.push_back(value);
  args.push_back(m_strRecordFile);
  return args;
}

// The argv pointers lead into this thread's own copy of the arguments, which lives until main has
// returned. The options are reset first because one engine serves each recording in turn. Clearing
// m_bWorkerRunning is the last step, so once OnRecord sees it false, its join has next to nothing
// to wait for.
void CAudioCapDlg::RecordThread(CAudioCapDlg* dlg, std::vector<CString> arguments) {
  std::vector<char*> argv;
  for (CString& a : arguments) {
    if (argv.size() >= kMaxArguments) break;
    argv.push_back(const_cast<char*>(a.GetString()));
  }
  dlg->m_ffmpeg.m_opt.ResetOptions(dlg->m_ffmpeg.m_globals);
  dlg->m_ffmpeg.main(static_cast<int>(argv.size()), argv.data());
  g_progressPercent = 100;
  dlg->m_bWorkerRunning = false;
}

void CAudioCapDlg::EnableFormatButtons(BOOL enable) {
  for (int id : {IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_8BIT, IDC_AUDIOCAP_16BIT, IDC_AUDIOCAP_11KHZ,
                 IDC_AUDIOCAP_22KHZ, IDC_AUDIOCAP_44KHZ}) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable);
  }
}

void CAudioCapDlg::OnRecord() {
  if (m_ffmpeg.m_pause) {
    // A paused recording goes on.
    m_ffmpeg.m_pause = 0;
  } else {
    // One engine runs one command line at a time: a recording that has not ended yet is left
    // to end first.
    if (m_bWorkerRunning) return;
    // A worker that ended by itself is still joinable, and assigning a new thread over it would
    // end the process.
    if (m_worker.joinable()) m_worker.join();
    // FinishRecording leaves m_stop at 1, which would end the new run as soon as it started.
    m_ffmpeg.m_stop = 0;
    m_ffmpeg.m_pause = 0;
    // Set before the thread exists; set afterwards, it could overwrite the false of a worker that
    // had already finished and block later recordings.
    m_bWorkerRunning = true;
    m_worker = std::thread(&CAudioCapDlg::RecordThread, this, BuildRecordArguments());
  }
  m_btnRecord.EnableWindow(FALSE);
  m_btnPlay.EnableWindow(FALSE);
  m_btnPause.EnableWindow(TRUE);
  EnableFormatButtons(FALSE);
}

void CAudioCapDlg::OnPause() {
  if (m_pPlayGraph) {
    if (m_pPlayControl) m_pPlayControl->Pause();
    SetStatus("Paused audio playback");
  } else {
    // The worker stays in its run. OnRecord tests this flag to go on with the same file instead of
    // starting a new command line, which is why Record is enabled below.
    m_ffmpeg.m_pause = 1;
  }
  m_btnRecord.EnableWindow(TRUE);
}

// Ends one thing per call: playback when a graph exists, otherwise the recording. The second case
// blocks the window's thread until the worker has ended.
void CAudioCapDlg::OnStop() {
  if (m_pPlayGraph) {
    ReleasePlayback();
    ListBoxReset(this, IDC_AUDIOCAP_FILTERS);
    ListBoxReset(this, IDC_AUDIOCAP_PINS_OUT);
    ListBoxReset(this, IDC_AUDIOCAP_PINS_IN);
  } else {
    // The recording ends at the engine's next step, wherever the worker is (a stop asked before
    // the engine has started its run ends that run as soon as it starts): Stop returns once the
    // file is complete, and Record may start the next one at once.
    FinishRecording();
    EnableFormatButtons(TRUE);
  }
  for (CxSkinButton* button : {&m_btnRecord, &m_btnPause, &m_btnStop, &m_btnPlay}) {
    if (button->GetSafeHwnd()) button->EnableWindow(TRUE);
  }
  SetStatus("Ready");
}

void CAudioCapDlg::OnPlay() {
  SetStatus("Playing ...");
  char file[MAX_PATH] = {};
  GetDlgItemText(IDC_AUDIOCAP_FILE, file, MAX_PATH);
  // An earlier graph is released first, since creating a new one overwrites the pointers. Pressing
  // Play again therefore starts from the beginning.
  ReleasePlayback();
  if (FAILED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pPlayGraph))) ||
      !m_pPlayGraph) {
    m_pPlayGraph = nullptr;
    return;
  }
  m_pPlayGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pPlayControl));
  m_pPlayGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pPlaySeeking));
  const std::wstring wide = CString(file).ToWide();
  IBaseFilter* source = nullptr;
  IPin* output = nullptr;
  BOOL rendered = FALSE;
  // The file is opened as a source filter and its output pin rendered, which lets the graph add
  // the filters it needs. The conditions run left to right, so a failed step leaves the later
  // pointers null.
  if (SUCCEEDED(m_pPlayGraph->AddSourceFilter(wide.c_str(), L"Source", &source)) && source &&
      SUCCEEDED(source->FindPin(L"Output", &output)) && output)
    rendered = SUCCEEDED(m_pPlayGraph->Render(output));
  // These are this method's own references; the graph holds its own on the filters added to it.
  if (output) output->Release();
  if (source) source->Release();
  if (rendered) {
    ListBoxReset(this, IDC_AUDIOCAP_FILTERS);
    ListBoxAdd(this, IDC_AUDIOCAP_FILTERS, "Source");
    ListBoxAdd(this, IDC_AUDIOCAP_FILTERS, "Audio Renderer");
    if (m_pPlayControl) m_pPlayControl->Run();
    SetTimer(kPlaybackTimer, kPlaybackTimerMs, nullptr);
  }
  m_btnPause.EnableWindow(FALSE);
}

// Safe to repeat, because every pointer is tested and then set to null. The timer goes first so
// that no tick asks a released graph for its position, and the window test covers the call from
// the destructor, when the window may be gone.
void CAudioCapDlg::ReleasePlayback() {
  if (GetSafeHwnd()) KillTimer(kPlaybackTimer);
  if (m_pPlayControl) {
    m_pPlayControl->Stop();
    m_pPlayControl->Release();
  }
  if (m_pPlaySeeking) m_pPlaySeeking->Release();
  if (m_pPlayGraph) m_pPlayGraph->Release();
  m_pPlayControl = nullptr;
  m_pPlaySeeking = nullptr;
  m_pPlayGraph = nullptr;
}

void CAudioCapDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kPlaybackTimer && m_pPlaySeeking) {
    // The end of the file ends playback, as the graph's completion would.
    LONGLONG position = 0;
    LONGLONG duration = 0;
    // OnStop releases m_pPlaySeeking and kills this timer, so nothing may use the interface after
    // it. Position and duration come in the same time format and can be compared directly.
    if (SUCCEEDED(m_pPlaySeeking->GetCurrentPosition(&position)) && SUCCEEDED(m_pPlaySeeking->GetDuration(&duration)) &&
        position >= duration)
      OnStop();
    return;
  }
  CDialog::OnTimer(nIDEvent);
}

// Clears the pause before asking for the stop, so that a paused engine can go on to its end, then
// waits for it. After the join the thread is no longer joinable and further calls return at once.
void CAudioCapDlg::FinishRecording() {
  if (!m_worker.joinable()) return;
  m_ffmpeg.m_pause = 0;
  m_ffmpeg.m_stop = 1;
  m_worker.join();
}

void CAudioCapDlg::SetStatus(const CString& text) {
  m_strStatus = text;
  // Only the status line is redrawn, in the rectangle that the last OnPaint worked out.
  if (GetSafeHwnd()) InvalidateRect(&m_rcStatus, TRUE);
}

LRESULT CAudioCapDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GRAPHNOTIFY && lParam == 1) {
    OnStop();
  } else if (message == WM_HOTKEY && wParam == AUDIOCAP_HOTKEY_QUIT) {
    // Stops and closes the recorder, as Cancel without a question (the program goes on).
    OnStop();
    // If OnStop found a playback graph it ended only that, so the recording is finished
    // separately.
    FinishRecording();
    EndDialog(IDCANCEL);
  } else if (message == WM_HOTKEY && wParam == AUDIOCAP_HOTKEY_TOGGLE) {
    ShowWindow(IsWindowVisible() ? SW_HIDE : SW_SHOW);
  }
  // Messages handled above still go on to the base class.
  return CDialog::WindowProc(message, wParam, lParam);
}

// The join comes before EndDialog, so the recording has ended by the time the caller gets IDOK.
void CAudioCapDlg::OnOK() {
  UpdateData(TRUE);
  FinishRecording();
  EndDialog(IDOK);
}

void CAudioCapDlg::OnCancel() {
  // The question is asked only when the recording file has content; No keeps the dialog open and
  // leaves a running recording alone.
  if (!m_strRecordFile.IsEmpty() && CFileManager::GetFileLength(m_strRecordFile) > 0 &&
      AfxMessageBox(249, MB_YESNO) == IDNO)
    return;
  FinishRecording();
  EndDialog(IDCANCEL);
}

void CAudioCapDlg::OnClose() {
  ReleaseCaptureGraph();
  ReleasePlayback();
  if (m_bComInitialised) ::CoUninitialize();
  m_bComInitialised = FALSE;
  CDialog::OnClose();
}

// The playback interfaces are released before CoUninitialize, since COM objects must not be used
// after it. The flag keeps one CoUninitialize for the one successful CoInitializeEx, even when
// OnClose has run first.
void CAudioCapDlg::OnDestroy() {
  FinishRecording();
  ReleaseCaptureGraph();
  ReleasePlayback();
  if (m_bComInitialised) ::CoUninitialize();
  m_bComInitialised = FALSE;
  CDialog::OnDestroy();
}

// Reports the top 30 pixels of the client area as a caption, so the dialog can be dragged there.
// The point arrives in screen coordinates and is converted first; y = 29 drags, y = 30 does not.
LRESULT CAudioCapDlg::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  CRect rc;
  GetClientRect(&rc);
  if (rc.PtInRect(client) && client.y < m_rcCaption.bottom) return HTCAPTION;
  return CDialog::OnNcHitTest(point);
}

// Static controls get a hollow brush and transparent text, so the background drawn by OnPaint
// shows through. A stock brush is never deleted, so returning it on each call leaks nothing.
HBRUSH CAudioCapDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor == CTLCOLOR_STATIC) {
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_clrText);
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
  }
  return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CAudioCapDlg::OnPaint() {
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  {
    // The GDI+ objects live in a block of their own, so the Graphics object has let go of the
    // device context before plain GDI draws on it.
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::SolidBrush back(m_clrBack);
    g.FillRectangle(&back, c.left, c.top, c.Width(), c.Height());
    Gdiplus::Rect title(c.left, c.top, c.Width(), 34 - c.top);
    Gdiplus::LinearGradientBrush band(title, m_clrTitleTop, m_clrTitleBottom, Gdiplus::LinearGradientModeVertical);
    g.FillRectangle(&band, title);
    Gdiplus::SolidBrush bottom(m_clrTitleBottom);
    // The lower band mirrors the title's 34 pixels: a client area 400 high has it from 366 to 400.
    g.FillRectangle(&bottom, c.left, c.bottom - 34, c.Width(), 34);
  }
  CRect titleBand(c.left, c.top, c.right, 34);
  CGdiDrawing::DrawShadedRect(&dc, &titleBand, 2, 122, 122, 122, 3);

  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc.SetTextColor(m_clrText);
  CFont* oldFont = dc.SelectObject(GetFont());
  m_strTitle = "Record Audio";
  CRect titleText = m_rcTitleText;
  dc.DrawText(m_strTitle, &titleText, DT_LEFT | DT_TOP);

  const UINT label = DT_SINGLELINE | DT_VCENTER;
  // Labels are placed from the actual control positions, 20 pixels above each, so they follow a
  // change of the template.
  CRect devices = ChildRect(this, IDC_AUDIOCAP_DEVICES);
  CRect r(devices.left, devices.top - 20, devices.right, devices.top);
  dc.DrawText("Input Device", &r, label | DT_LEFT);
  CRect inputs = ChildRect(this, IDC_AUDIOCAP_INPUTS);
  r = CRect(inputs.left, inputs.top - 20, inputs.right, inputs.top);
  dc.DrawText("Input Source", &r, label | DT_LEFT);
  CRect mono = ChildRect(this, IDC_AUDIOCAP_MONO);
  r = CRect(mono.left, mono.top - 20, mono.right + 80, mono.top);
  dc.DrawText("Audio Properties", &r, label | DT_LEFT);
  CRect path = ChildRect(this, IDC_AUDIOCAP_PATH);
  r = CRect(c.left + 2, path.bottom + 10, path.left - 2, path.bottom + 30);
  dc.DrawText("Status:", &r, label | DT_RIGHT);
  // Stored for SetStatus, which invalidates just this area. With the path control's left at 80 and
  // bottom at 200, "Status:" ends at x = 78 and the text starts at 88, both from y = 210 to 230.
  m_rcStatus = CRect(r.right + 10, r.top, c.right - 20, r.bottom);
  CRect status = m_rcStatus;
  dc.DrawText(m_strStatus, &status, label | DT_LEFT);
  // The dialog's font is deselected again, and the old colour and mode restored, before the paint
  // context is released.
  dc.SelectObject(oldFont);
  dc.SetTextColor(oldColour);
  dc.SetBkMode(oldMode);
}
