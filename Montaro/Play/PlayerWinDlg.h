// CPlayerWinDlg: plays a recording of the system's own container straight from its file, without
// the project engine. It reads the recording's head and sections, turns its sound tracks into work
// files that two sound players play, and on a worker thread decodes one picture per frame
// interval and has the window paint it with the recorded cursor and the text overlay; at a quiz
// item of the recording the play pauses under the quiz page.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Montaro/Play/PlaySurveyDlg.h"
#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/DXAudioPlayer.h"
#include "ReUse/Audio/PcmBuffer.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_PLAYERWIN 195
#define IDR_APP_ICON 128
// The current frame is ready to be painted; wParam and lParam 0.
constexpr UINT UM_PLAYER_PAINT_FRAME = WM_USER + 200;

// The worker runs while the stop flag is 0 and idles while the pause flag is 1.
extern std::atomic<int> g_packagePlayerStop;
extern std::atomic<int> g_packagePlayerPause;

class CPlayerWinDlg : public CDialog {
 public:
  explicit CPlayerWinDlg(CWnd* pParent = nullptr);
  ~CPlayerWinDlg() override;

  HICON m_hIcon = nullptr;
  CString m_strWorkFolder;  // folder of the work files; set by the owner
  std::atomic<int> m_bResumeAudio{0};
  CAudioManager m_audio;
  PcmBuffer m_pcmFormat{};
  CString m_strFile;  // the recording to play; set by the owner before StartPlay
  std::atomic<int> m_nFrame{0};
  int m_nFilePos = 0;
  CString m_strQuizFile, m_strBackImageFile, m_strOverlayImageFile, m_strVoiceFile, m_strMusicFile, m_strCursorFile;
  Gdiplus::Bitmap* m_pFrameImage = nullptr;  // the picture of the current frame
  CRect m_rcFrame;
  CDXAudioPlayer m_dxVoice, m_dxMusic;
  CString m_strKey;  // the key of enciphered recording heads (the program's setting)
  RecordingTextOverlay m_textOverlay = QorZeroRecord<RecordingTextOverlay>();
  Gdiplus::Image* m_pOverlayImage = nullptr;
  RecordingWindowSettings m_windowSettings = QorZeroRecord<RecordingWindowSettings>();
  Gdiplus::Image* m_pBackImage = nullptr;
  CArray<SurveyRecord> m_arrSurveys;
  int m_nSurveyCursor = 0;
  CPlaySurveyDlg m_surveyPage;
  std::vector<int32_t> m_pFrameTable;
  VideoStreamInfo m_videoInfo = QorZeroRecord<VideoStreamInfo>();
  int m_nDataStart = 0;
  RecordingHeader m_header = QorZeroRecord<RecordingHeader>();
  AudioStreamInfo m_audioInfo = QorZeroRecord<AudioStreamInfo>();
  AudioStreamInfo m_audioInfo2 = QorZeroRecord<AudioStreamInfo>();
  std::vector<HBITMAP> m_arrCursorImages, m_arrCursorImages2;
  CArray<RecordingCursor> m_arrCursorRecords;
  std::vector<HBITMAP> m_arrCursorRecordImages;  // the records' own images, parallel to the records
  int m_nCursorRecord = -1;                      // the cursor record in force, -1 when none
  int32_t m_cursorSample[4] = {};                // image index, x, y, click state
  int m_nCentreImage = -1;
  int m_nLastKeyFrame = -1;
  int m_bFullScreen = 0;
  WINDOWPLACEMENT m_wpWindowed{};

  // Sets the work folder and the work-file names joined to it.
  void SetWorkFolder(const CString& folder);
  void StartPlay();
  void Stop();
  void Pause();
  void Resume();
  // Reads the head and the sections of m_strFile; FALSE when it holds no whole head.
  BOOL ReadHeader();
  void PaintFrame(CDC* pDC);
  // Ends a running play and waits for its worker.
  void WaitForWorker();
  bool IsPlaying() const { return m_worker.joinable() && !g_packagePlayerStop; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg LRESULT OnPaintFrame(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowSurvey(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void PlayThread();
  void ReadSettingsSections();
  void ReadQuizSection(int offset);
  void WriteSoundFiles();
  void FreeImages();
  void ToggleFullScreen();
  std::thread m_worker;
  std::atomic<bool> m_workerDone{true};
  std::mutex m_frameLock;  // guards the frame picture and the cursor sample between worker and painting
  CWnd* m_pWindowedParent = nullptr;
};
