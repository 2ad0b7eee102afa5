/*
 * Runs one output job from the wizard's last page. Start copies the settings and starts the
 * producer, whose callback updates the preview and the percentage and, at the end, raises flags. A
 * 500 ms timer turns those flags into a merge thread, and later into the end of the run. A disc
 * job has a second thread that waits for the merge and reports its own outcome. Threads ask for
 * redraws by posted messages and share texts, rectangles and the preview bitmap under m_lock.
 * Stopping detaches the callback, joins the threads and only then decides whether to clean up.
 */
#include "Montaro/Output/Output_CreateDlg.h"

#include <chrono>
#include <thread>

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Output/OutputSettings.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/ProcessManager.h"
#include "platform/base/Process.h"
#include "platform/base/Thread.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(COutput_CreateDlg, CBaseSkinDlg)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_CREATE_START, OnStart)
ON_BN_CLICKED(IDC_CREATE_PAUSE, OnPause)
ON_MESSAGE(UM_OUTPUT_PROGRESS, OnProgressMessage)
END_MESSAGE_MAP()

std::function<BOOL(const std::vector<std::string>&)> COutput_CreateDlg::s_launch;

namespace {
const Gdiplus::Color kBarBack(255, 169, 169, 169);
const Gdiplus::Color kBarFrame(255, 245, 245, 245);
const Gdiplus::Color kBarFill(255, 173, 255, 47);
constexpr int kMargin = 15;

void DrawBar(CDC* pDC, const CRect& bar, float percent) {
  if (!pDC || bar.IsRectEmpty()) return;
  Gdiplus::Graphics graphics(pDC->GetSafeHdc());
  Gdiplus::SolidBrush back(kBarBack);
  graphics.FillRectangle(&back, bar.left, bar.top, bar.Width(), bar.Height());
  Gdiplus::Pen frame(kBarFrame, 1.0f);
  graphics.DrawRectangle(&frame, bar.left, bar.top, bar.Width(), bar.Height());
  // Only the fill is clamped; the text shows the percentage as given. A bar 202 pixels wide at 50
  // percent is filled for (202 - 2) * 0.5 = 100 pixels.
  float fraction = percent / 100.0f;
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  Gdiplus::SolidBrush fill(kBarFill);
  graphics.FillRectangle(&fill, bar.left + 1, bar.top + 1, static_cast<int>((bar.Width() - 2) * fraction),
                         bar.Height() - 2);
  CString text;
  text.Format("%.1f", percent);
  CRect r = bar;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(255, 255, 255));
  pDC->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
}  // namespace

COutput_CreateDlg::COutput_CreateDlg(CWnd* pParent) : CBaseSkinDlg(IDD_OUTPUT_CREATE, pParent) {
  m_bNoCaption = TRUE;
  m_strStatus = LoadOutputString(IDS_READY);
}

// The run has to end before the preview bitmap is deleted, because the production callback draws
// into it.
COutput_CreateDlg::~COutput_CreateDlg() {
  StopRun();
  delete m_pPreview;
}

void COutput_CreateDlg::StopRun() {
  // Raised before the join: the merge thread, the disc run and JoinWorkers all look at this flag
  // to know that they should give up.
  m_bStopWorkers = 1;
  if (m_pProducer) {
    // Nothing calls back into this page any more (a frame on its way to it has arrived); a merge
    // under way is asked to stop.
    m_pProducer->SetPreviewCallback(nullptr, nullptr);
    if (m_bRunning && !m_bRunFinished) m_pProducer->StopMerge();
  }
  JoinWorkers();
  if (m_pProducer) {
    // What the run did decides, once its workers have ended: a merge that put the output in place
    // has marked the run finished. Any other run is stopped here and what it left unfinished goes,
    // while a recording the production put in place meanwhile stays (the producer knows).
    if (m_bRunning && !m_bRunFinished) {
      m_pProducer->Cleanup();
      if (m_pProducer->RecordingPlaced()) m_bRunFinished = 1;
    }
    // Both refer to this page, so they must not stay behind in a producer that outlives it.
    m_pProducer->ffmpegTool.m_progressCallback = nullptr;
    m_pProducer->ffmpegTool.m_callbackOwner = nullptr;
  }
}

// Serves a start that fails at once as well as a failure the timer finds later. The timer goes
// first, so the same failure is not handled twice. m_bRunning is cleared only after StopRun, which
// reads it to decide on stopping the merge and cleaning up.
void COutput_CreateDlg::EndFailedRun() {
  if (m_nTimer > -1) KillTimer(static_cast<UINT_PTR>(m_nTimer));
  m_nTimer = -1;
  StopRun();
  if (m_pProducer) m_pProducer->ReleaseDrawingObjects();
  m_bRunning = FALSE;
  m_btnStart.SetWindowText(LoadOutputString(IDS_START));
  CString text = LoadOutputString(IDS_FAILED);
  const CString why = m_pProducer ? m_pProducer->Failure() : CString();
  if (!why.IsEmpty()) text += " " + why;
  SetStatusText(text);
}

void COutput_CreateDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CREATE_START, m_btnStart);
  DDX_Control(pDX, IDC_CREATE_PAUSE, m_btnPause);
  DDX_Control(pDX, IDC_CREATE_FINISH, m_cmbFinish);
}

BOOL COutput_CreateDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  m_cmbFinish.SetCurSel(0);
  Layout();
  // Until this is set, and again after OnDestroy, PostProgress drops its messages, so threads do
  // not post to a window that is not there.
  m_progressWindow = m_hWnd;
  return TRUE;
}

void COutput_CreateDlg::OnDestroy() {
  m_progressWindow = nullptr;
  CBaseSkinDlg::OnDestroy();
}

// The codes are 0 for the preview and the main bar, 1 for the disc bar and 2 for the status text.
void COutput_CreateDlg::PostProgress(WPARAM what) {
  if (HWND window = m_progressWindow.load()) ::PostMessage(window, UM_OUTPUT_PROGRESS, what, 0);
}

void COutput_CreateDlg::OnSize(UINT nType, int cx, int cy) {
  CBaseSkinDlg::OnSize(nType, cx, cy);
  Layout();
}

void COutput_CreateDlg::Layout() {
  // A size message can arrive before the controls are attached; OnInitDialog lays the page out
  // once they are.
  if (!m_cmbFinish.m_hWnd) return;
  CRect list, label, client;
  m_cmbFinish.GetWindowRect(&list);
  ScreenToClient(&list);
  GetDlgItem(IDC_CREATE_STATUS)->GetWindowRect(&label);
  ScreenToClient(&label);
  GetClientRect(&client);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rcPreview = CRect(list.right + kMargin, list.top, client.right - kMargin, client.bottom - kMargin);
    m_rcStatusLine = CRect(label.right + kMargin, label.top, list.right, label.bottom);
    m_rcProgressAt = CRect(label.left, label.bottom + kMargin, list.right, label.bottom + 2 * kMargin);
    // m_rcStatusLine and m_rcProgressAt keep the places for a one-line status; m_rcStatus and
    // m_rcProgress are the places in use, which FitStatusText may move. With a label from 40 to
    // 55, the bar starts out at 55 + 15 = 70 and ends at 85.
    m_rcStatus = m_rcStatusLine;
    m_rcProgress = m_rcProgressAt;
  }
  FitStatusText();
}

void COutput_CreateDlg::FitStatusText() {
  if (!m_hWnd) return;
  CRect line, at, oldStatus, oldProgress;
  CString text;
  {
    // Everything is copied under the lock and measured without it, so a thread that sets a new
    // status does not wait for the text measuring.
    std::lock_guard<std::mutex> hold(m_lock);
    line = m_rcStatusLine;
    at = m_rcProgressAt;
    oldStatus = m_rcStatus;
    oldProgress = m_rcProgress;
    text = m_strStatus;
  }
  if (line.IsRectEmpty()) return;
  // The height of the text broken at words to the line's width, measured as OnPaint draws it.
  CRect need(line.left, line.top, line.right, line.top), one = need;
  {
    CClientDC dc(this);
    dc.DrawText(text, &need, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
    dc.DrawText(CString("X"), &one, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  }
  const bool wraps = need.Height() > one.Height();
  CRect status = line;
  CRect progress = at;
  // With the line at 40 and the bar at 70, a text 48 high ends at 88; below is 88 + 2 - 70 = 20,
  // so the bar moves down to 90. A text 24 high ends at 64, and the bar stays.
  if (wraps) {
    status.bottom = line.top + need.Height();
    const int below = status.bottom + 2 - at.top;
    if (below > 0) progress.OffsetRect(0, below);
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Stored before the early return below, because OnPaint chooses its way of drawing by it even
    // when no rectangle has changed.
    m_bStatusWraps = wraps;
  }
  if (status == oldStatus && progress == oldProgress) return;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rcStatus = status;
    m_rcProgress = progress;
    // An empty disc rectangle means that no disc run has placed its bar yet; it must stay empty,
    // or OnPaint would draw one.
    if (!m_rcDiscProgress.IsRectEmpty()) m_rcDiscProgress = progress;
  }
  CRect dirty;
  // The old places are included so that what was drawn there is erased.
  dirty.UnionRect(&oldStatus, &status);
  dirty.UnionRect(&dirty, &oldProgress);
  dirty.UnionRect(&dirty, &progress);
  InvalidateRect(&dirty, TRUE);
}

CString COutput_CreateDlg::GetStatus() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_strStatus;
}

// May be called from any thread: the text is stored under the lock and the window redraws it when
// the posted message arrives.
void COutput_CreateDlg::SetStatusText(const CString& text) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_strStatus = text;
  }
  PostProgress(2);
}

CString COutput_CreateDlg::GetDiscStatus() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_strDiscStatus;
}

void COutput_CreateDlg::SetStatus(UINT id) { SetStatusText(LoadOutputString(id)); }

void COutput_CreateDlg::DrawPreview(CDC* pDC) {
  // Held for the whole drawing, because the production callback may delete and replace the bitmap
  // under the same lock.
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_rcPreview.IsRectEmpty()) return;
  if (m_pPreview) {
    Gdiplus::Graphics graphics(pDC->GetSafeHdc());
    graphics.DrawImage(m_pPreview, m_rcPreview.left, m_rcPreview.top, m_rcPreview.Width(), m_rcPreview.Height());
  } else {
    pDC->FillSolidRect(&m_rcPreview, RGB(0, 0, 0));
  }
}

void COutput_CreateDlg::DrawProgress(CDC* pDC) {
  CRect bar;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    bar = m_rcProgress;
  }
  DrawBar(pDC, bar, m_fPercent.load());
}

void COutput_CreateDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  DrawPreview(&dc);
  DrawProgress(&dc);
  CRect status;
  CString text;
  bool discBar = false;
  bool wraps = false;
  {
    // The disc run places its bar from its own thread.
    std::lock_guard<std::mutex> hold(m_lock);
    status = m_rcStatus;
    text = m_strStatus;
    discBar = !m_rcDiscProgress.IsRectEmpty();
    wraps = m_bStatusWraps;
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(255, 255, 255));
  // One line is centred on the label's line; a longer text runs on in lines below it.
  if (wraps)
    dc.DrawText(text, &status, DT_LEFT | DT_WORDBREAK);
  else
    dc.DrawText(text, &status, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // DrawDiscProgress takes m_lock itself, so it has to come after the block above has released it;
  // a std::mutex cannot be locked twice by one thread.
  if (discBar) DrawDiscProgress(&dc);
}

LRESULT COutput_CreateDlg::OnProgressMessage(WPARAM wParam, LPARAM) {
  if (wParam == 2) {
    // FitStatusText repaints only when a rectangle changes, so a new text of the same height would
    // not show without this.
    InvalidateRect(&m_rcStatus);
    FitStatusText();
    return 1;
  }
  CClientDC dc(this);
  if (wParam == 1) {
    DrawDiscProgress(&dc);
  } else {
    DrawPreview(&dc);
    DrawProgress(&dc);
  }
  return 1;
}

// ---- Start, stop and pause ----

void COutput_CreateDlg::OnStart() {
  // The button both starts and stops. m_bRunning stays set after a completed merge, so the next
  // click comes here and resets the page, while m_bRunFinished keeps StopRun from removing the
  // output.
  if (m_bRunning) {
    if (m_nTimer > -1) KillTimer(static_cast<UINT_PTR>(m_nTimer));
    m_nTimer = -1;
    m_btnStart.SetWindowText(LoadOutputString(IDS_START));
    StopRun();
    // A finished output stays: only a production still under way is cleaned up (StopRun).
    if (m_pProducer && m_bRunFinished) m_pProducer->ReleaseDrawingObjects();
    m_bRunning = FALSE;
    SetStatus(IDS_READY);
    return;
  }
  // Threads of an earlier run must have ended before the flags are reset: clearing m_bStopWorkers
  // under a live thread would let it carry on and raise flags that belong to the new run.
  JoinWorkers();
  m_bPhase1Done = 0;
  m_bMergeRequested = 0;
  m_bMergeDone = 0;
  m_bOpenFolder = 0;
  m_bMergeFinished = 0;
  m_bStopWorkers = 0;
  m_bRunFinished = 0;
  m_fPercent = 0;
  if (m_nTimer > -1) KillTimer(static_cast<UINT_PTR>(m_nTimer));
  m_nTimer = static_cast<int>(SetTimer(TIMER_PRODUCTION_POLL, 500, nullptr));
  SetStatus(IDS_CREATING);
  if (!m_pProducer || !m_pSettings) return;
  // The run works on its own copy, so later changes to the wizard's record do not reach it. It is
  // a member because the timer and the disc thread read it long after this method has returned.
  m_run = *m_pSettings;
  m_run.description = m_run.tags = nullptr;  // the wizard's own texts; the run reads neither
  // Set before the production starts, so that the first frame already reaches the page.
  m_pProducer->SetPreviewCallback(
      [](int64_t position, void* context, Gdiplus::Bitmap* frame) { OnProductionProgress(position, context, frame); },
      this);
  // These kinds produce a temporary video first, named by the tick count: a work folder "/work" at
  // tick 123456 gives "/work/123456.vob" for a disc.
  if (m_run.kind == kOutputUpload || m_run.kind == kOutputDisc) {
    CString path;
    path.Format("%s/%u%s", static_cast<const char*>(m_pProducer->tempFolder), static_cast<unsigned>(GetTickCount()),
                m_run.kind == kOutputUpload ? ".flv" : ".vob");
    // The wizard's record names it too, as it names the output of the other kinds.
    CopyOutputText(m_run.outputPath, path);
    CopyOutputText(m_pSettings->outputPath, path);
  }
  m_bRunning = m_pProducer->StartProduction(&m_run) ? TRUE : FALSE;
  if (m_bRunning) m_btnStart.SetWindowText(LoadOutputString(IDS_STOP));
  if (!m_bRunning && m_pProducer->Failed()) {
    EndFailedRun();
    return;
  }
  // The disc thread starts now and waits for the merge. m_bRunning and m_strTempVideo must be set
  // before it starts, since it gives up at once without a running production. The old disc status
  // is emptied so that the timer cannot take it for this run's outcome.
  if (m_run.kind == kOutputDisc) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_strDiscStatus.Empty();
    }
    SetStatus(IDS_BURNING);
    m_strTempVideo = m_run.outputPath;
    StartWorker(&m_pDiscThread, &COutput_CreateDlg::AuthorDiscThread);
  }
}

void COutput_CreateDlg::OnPause() {
  if (m_bPaused) {
    if (m_pProducer) m_pProducer->Resume();
    m_btnPause.SetWindowText(LoadOutputString(IDS_PAUSE));
  } else {
    if (m_pProducer) m_pProducer->Pause();
    m_btnPause.SetWindowText(LoadOutputString(IDS_CONTINUE));
  }
  m_bPaused = !m_bPaused;
}

// ---- Phase 1 ----

int COutput_CreateDlg::OnProductionProgress(int64_t position, void* context, Gdiplus::Bitmap* frame) {
  // Nothing here draws on the window: the frame goes into a bitmap under the lock, the redraw is
  // posted, and the next phase is left to the timer through flags.
  auto* page = static_cast<COutput_CreateDlg*>(context);
  if (!page || !page->m_pProducer) return 1;
  if (frame) {
    std::lock_guard<std::mutex> hold(page->m_lock);
    const int w = page->m_rcPreview.Width(), h = page->m_rcPreview.Height();
    // The frame is scaled into the page's own bitmap, so painting does not need the caller's frame
    // later. The bitmap is made anew only when the preview area changes size; an area without
    // width or height is skipped.
    if (w > 0 && h > 0) {
      if (!page->m_pPreview || static_cast<int>(page->m_pPreview->GetWidth()) != w ||
          static_cast<int>(page->m_pPreview->GetHeight()) != h) {
        delete page->m_pPreview;
        page->m_pPreview = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
      }
      Gdiplus::Graphics graphics(page->m_pPreview);
      graphics.DrawImage(frame, 0, 0, w, h);
    }
  }
  CQorProjManager* manager = page->m_pProducer->projectManager;
  const int64_t duration = manager ? manager->GetDuration() : 0;
  // A project without duration is done with its final call.
  const double fraction =
      duration > 0 ? static_cast<double>(position) / static_cast<double>(duration) : (frame ? 0 : 1);
  const double percent = fraction * 100;
  page->m_fPercent = static_cast<float>(percent);
  page->PostProgress(0);
  // The limit leaves room for rounding only: position 9999999 of 10000000 gives 99.99999 and is
  // not yet the end.
  if (percent > 99.999999) {
    // The request is raised first. The timer takes m_bPhase1Done and only then looks at the
    // request, so in the opposite order a tick in between would use up the first flag and the
    // merge would not start.
    page->m_bMergeRequested = 1;
    page->m_bPhase1Done = 1;
  }
  return 1;
}

// ---- Timer: the merge and the end of the run ----

void COutput_CreateDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_PRODUCTION_POLL) {
    // A failed step ends the run, whatever phase it was in.
    if (m_bRunning && m_pProducer && m_pProducer->Failed()) {
      EndFailedRun();
      return;
    }
    // exchange reads and clears the flag in one step, so each signal is acted on once. Starting
    // the merge here keeps the thread slots in the hands of the window's own handlers.
    if (m_bPhase1Done.exchange(0)) {
      if (m_bMergeRequested.exchange(0)) StartWorker(&m_pMergeThread, &COutput_CreateDlg::MergeThread);
    }
    if (m_bMergeDone.exchange(0)) {
      const CString output = m_run.outputPath;
      // The timer ends before the message box below, whose message loop would otherwise deliver
      // further ticks.
      if (m_nTimer > -1) KillTimer(static_cast<UINT_PTR>(m_nTimer));
      m_nTimer = -1;
      if (m_bRunning) m_btnStart.SetWindowText(LoadOutputString(IDS_STOP));
      if (m_run.kind == kOutputDisc) {
        // The disc run goes on after the merge; its own word ends the run. The merged video is only
        // its temporary input: nothing is made yet, so nothing is opened or offered to play.
        const CString disc = GetDiscStatus();
        // The disc run may already have failed in the time between the merge and this tick; its
        // text is then kept instead of being covered by the burning status.
        SetStatusText(disc.IsEmpty() ? LoadOutputString(IDS_BURNING) : disc);
      } else {
        if (m_bOpenFolder) Launch({std::string(CFileManager::GetFolderFromPath(output))});
        SetStatus(IDS_READY);
        if (AfxMessageBox(LoadOutputString(IDS_PLAY_WITH_LUMIVO), MB_OKCANCEL) == IDOK)
          Launch(LumivoCommand(output_paths::ProgramFolder(), output));
      }
    }
  }
  CBaseSkinDlg::OnTimer(nIDEvent);
}

// ---- Phase 2 ----

UINT COutput_CreateDlg::MergeThread(LPVOID param) {
  auto* page = static_cast<COutput_CreateDlg*>(param);
  CAVProducer* producer = page->m_pProducer;
  // The output is complete once the driver has finished it; the last frame may come before that.
  while (producer->IsProducing() && !page->m_bStopWorkers) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The wait ends for either reason, so the stop is checked again before the merge begins.
  if (page->m_bStopWorkers) return 1;
  // The owner is set before the callback and cleared after it, so a progress call does not arrive
  // without its page.
  producer->ffmpegTool.m_callbackOwner = page;
  producer->ffmpegTool.m_progressCallback = &COutput_CreateDlg::OnMergeProgress;
  page->SetStatus(IDS_MERGING);
  const int result = producer->MuxAudioIntoOutput();
  producer->ffmpegTool.m_progressCallback = nullptr;
  producer->ffmpegTool.m_callbackOwner = nullptr;
  if (result == 0) {
    page->m_bOpenFolder = 1;
    // A finished output stays whatever follows; a failed or stopped one goes (StopRun).
    page->m_bRunFinished = 1;
  }
  // Two flags for two readers: m_bMergeFinished stays set and releases the disc run, while
  // m_bMergeDone is used up by one timer tick. They are also raised after a failed merge, so that
  // nobody waits forever, and come last so that both readers find m_bOpenFolder and m_bRunFinished
  // settled.
  page->m_bMergeFinished = 1;
  page->m_bMergeDone = 1;
  return 1;
}

void COutput_CreateDlg::OnMergeProgress(int, int, int, int, float, float, int64_t, int64_t done, int64_t total,
                                        void* context) {
  auto* page = static_cast<COutput_CreateDlg*>(context);
  if (!page) return;
  // The bar runs a second time for the merge: 50 of 200 shows 25 percent, and an unknown total
  // shows 0.
  const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
  page->m_fPercent = static_cast<float>(fraction * 100);
  page->PostProgress(0);
}

// ---- Workers and programs ----

void COutput_CreateDlg::StartWorker(CWinThread** slot, UINT (*proc)(LPVOID)) {
  // A slot holds one thread, so an earlier one is waited for and deleted first.
  if (*slot) {
    ::WaitForSingleObject((*slot)->m_hThread, INFINITE);
    delete *slot;
    *slot = nullptr;
  }
  // Created suspended so that m_bAutoDelete can be turned off before it runs; otherwise a thread
  // that ended quickly would delete its own object while the slot still needs it for waiting.
  CWinThread* thread = AfxBeginThread(proc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread) return;
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  *slot = thread;
}

void COutput_CreateDlg::JoinWorkers() {
  for (CWinThread** slot : {&m_pMergeThread, &m_pDiscThread}) {
    if (!*slot) continue;
    // The stop request is repeated every 20 ms, because the merge thread may have passed its own
    // stop check without having begun the merge when the first request came. Without a stop, this
    // simply waits for the threads to end.
    while (::WaitForSingleObject((*slot)->m_hThread, 20) == WAIT_TIMEOUT) {
      if (m_bStopWorkers && m_pProducer && slot == &m_pMergeThread) m_pProducer->StopMerge();
    }
    delete *slot;
    *slot = nullptr;
  }
}

bool COutput_CreateDlg::WorkersRunning() const {
  // A timeout of 0 only asks whether the thread has ended and does not wait.
  for (CWinThread* thread : {m_pMergeThread, m_pDiscThread})
    if (thread && ::WaitForSingleObject(thread->m_hThread, 0) == WAIT_TIMEOUT) return true;
  return false;
}

std::vector<std::string> COutput_CreateDlg::LumivoCommand(const CString& programFolder, const CString& outputPath) {
  return {std::string(programFolder) + "/lumivo/lumivo", std::string(outputPath)};
}

BOOL COutput_CreateDlg::Launch(const std::vector<std::string>& argv) {
  if (argv.empty()) return FALSE;
  // When set, this function replaces the real start completely, including its result.
  if (s_launch) return s_launch(argv);
  // A single entry, such as the output folder, goes through the process manager; a program with
  // arguments is started directly below.
  if (argv.size() == 1) return CProcessManager::RunProgram(argv[0].c_str(), "", TRUE);
  PROCESS_INFORMATION info{};
  if (!CreateProcess(argv, nullptr, {}, 0, nullptr, &info)) return FALSE;
  // Closing the handles does not end the started program; it runs on by itself and nothing here
  // waits for it.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return TRUE;
}
