// COutput_CreateDlg: the last page of the output wizard. Start produces the project into the file
// the output settings name (phase 1, the production driver plays and encodes the project), then
// merges the mixed sound into the video on a worker thread (phase 2) and offers to play the
// result in Lumivo; for the disc kind a second worker builds the DVD folder, the image and the
// disc from the produced video. The driver's callbacks and the workers never touch the window:
// they keep their progress in atomics and post a redraw; the 500 ms timer on the page's own
// thread starts the merge and ends the run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/HulTimeline/OutputSettings.h"
#include "platform/mfc/Controls.h"

class CAVProducer;
class CWinThread;

#define TIMER_PRODUCTION_POLL 1
// Posted by the callbacks and workers: redraw the progress (wParam 0), the disc progress (1) or
// the status line (2).
//
// A step of the production that fails (the driver keeps the failure) ends the run on the next tick
// of the timer: the status line says "It is failed." with the failure, and nothing is offered.
#define UM_OUTPUT_PROGRESS (WM_USER + 1240)

class COutput_CreateDlg : public CBaseSkinDlg {
 public:
  explicit COutput_CreateDlg(CWnd* pParent = nullptr);
  // Stops a run that still goes on (the page is the only one that follows it) and waits for the
  // workers.
  ~COutput_CreateDlg() override;

  OutputSettings* m_pSettings = nullptr;
  // The run's own settings, taken from the wizard's at Start: going back in the wizard and on again
  // while the run goes on changes the wizard's settings, never what the run makes, opens or offers.
  OutputSettings m_run{};
  CAVProducer* m_pProducer = nullptr;
  CxSkinButton_Montaro m_btnStart;
  CxSkinButton_Montaro m_btnPause;
  CComboBox m_cmbFinish;
  CRect m_rcPreview, m_rcProgress, m_rcStatus, m_rcDiscProgress;
  // The status line and the progress bar as the label and the list place them. A status text
  // wider than its line is broken at words into more lines below it (m_rcStatus then reaches
  // down), and the progress bar moves down only when those lines need the room.
  CRect m_rcStatusLine, m_rcProgressAt;
  bool m_bStatusWraps = false;  // under m_lock
  CString m_strStatus;
  BOOL m_bRunning = FALSE;
  BOOL m_bPaused = FALSE;
  std::atomic<int> m_bPhase1Done{0};
  std::atomic<int> m_bMergeRequested{0};
  std::atomic<int> m_bMergeDone{0};
  std::atomic<int> m_bOpenFolder{0};
  int m_nTimer = -1;
  CString m_strTempVideo;
  std::atomic<float> m_fDiscPercent{0};
  // The disc run's last word (its failure, or "Ready"), under m_lock; empty while it runs.
  CString m_strDiscStatus;
  // The titles of a disc run (none are added in this program; the run authors one title per
  // produced video).
  CArray<DvdAuthorItem> m_arrTitles;

  // Starts a program from an argument vector without waiting; tests replace it to watch what the
  // page starts. Returns nonzero when started.
  static std::function<BOOL(const std::vector<std::string>&)> s_launch;
  // The command that plays the output in Lumivo: the player of the program folder and the output
  // path as one argument.
  static std::vector<std::string> LumivoCommand(const CString& programFolder, const CString& outputPath);

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnStart();
  afx_msg void OnPause();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);

  // The driver's frame callback: position in ms, the page, the composed frame (null at the end).
  static int OnProductionProgress(int64_t position, void* context, Gdiplus::Bitmap* frame);
  // The merge tool's progress callback.
  static void OnMergeProgress(int id, int fileIndex, int frames, int fps, float quality, float kbps, int64_t size,
                              int64_t done, int64_t total, void* context);
  static UINT MergeThread(LPVOID page);
  static UINT AuthorDiscThread(LPVOID page);
  // The disc run: DVD folder, image and disc from m_strTempVideo; a step that fails ends the run
  // with its reason on the status line and the bar short of 100 %. 1.
  int AuthorDisc();
  // Draws the disc progress bar; with a null DC on the page's own.
  void DrawDiscProgress(CDC* pDC);

  // Percent of phase 1 or 2 as the bar shows it.
  float GetProgressPercent() const { return m_fPercent.load(); }
  CString GetStatus() const;
  // The disc run's last word; empty while it runs.
  CString GetDiscStatus() const;
  // True while a worker of this page runs.
  bool WorkersRunning() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The preview area, the status line and the progress bar from the finish list and the label.
  void Layout();
  // Gives the status text the lines it needs (on the UI thread, after a layout or a new text).
  void FitStatusText();
  void SetStatus(UINT id);
  void SetStatusText(const CString& text);
  void DrawProgress(CDC* pDC);
  void DrawPreview(CDC* pDC);
  void StartWorker(CWinThread** slot, UINT (*proc)(LPVOID));
  // Waits for the workers; while a stopped run's merge still runs, it is asked to stop again and
  // again (the engine clears its stop flag when its run begins).
  void JoinWorkers();
  // Stops a run that has not finished: its merge, its workers and its play; its output and what a
  // stopped merge left beside it are removed. A finished output stays.
  void StopRun();
  // Ends a run whose production failed: it is stopped as above, and the status line says why.
  void EndFailedRun();
  BOOL Launch(const std::vector<std::string>& argv);
  // Waits until the produced video is complete (phase 1 finished and merged); false when the run
  // was stopped first.
  bool WaitForProducedVideo();
  // The disc progress bar set to (or moved on by) `percent`.
  void SetDiscProgress(float percent, bool add);
  // Ends the disc run with its last word on the status line; 1.
  int EndDiscRun(const CString& text);
  // Asks the page's window to show the progress (`what` as OnProgressMessage takes it); called
  // from the production, merge and disc threads too, so the window is read from m_progressWindow.
  void PostProgress(WPARAM what);

  mutable std::mutex m_lock;  // the preview picture and the status text
  Gdiplus::Bitmap* m_pPreview = nullptr;
  std::atomic<float> m_fPercent{0};
  // The page's window while it exists, for the threads that report progress: the window layer
  // clears m_hWnd on the window thread when the wizard closes during a run, while the run's threads
  // still report until the page object ends them.
  std::atomic<HWND> m_progressWindow{nullptr};
  std::atomic<int> m_bMergeFinished{0};
  std::atomic<int> m_bStopWorkers{0};
  std::atomic<int> m_bRunFinished{0};
  CWinThread* m_pMergeThread = nullptr;
  CWinThread* m_pDiscThread = nullptr;
};
