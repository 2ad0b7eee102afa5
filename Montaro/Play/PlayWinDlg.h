// CPlayWinDlg: the preview window in which a project plays: a child window with a thin title
// strip, the video area, a seek bar with a round thumb, a time read-out and six painted transport
// buttons (play/pause, stop, step back, step forward, full screen, volume). It starts and stops
// its project player, follows the playback clock and the project position through the project
// manager's messages, moves the position from its seek bar, switches itself to full screen and
// sets the master volume. Given a file path instead of a project, it dispatches on the file's
// extension: packaged recordings go to its packaged-recording player, other media to the external
// player helper, which draws into its video host child. In the media player a file that holds a
// still picture, whatever its name, is shown as the window's picture.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Play/FFPlayWin.h"
#include "Montaro/Play/PlayerWinDlg.h"
#include "ReUse/DllPlayer/DllPlayer.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_PLAYWIN 183
#define IDR_PLAY_BUTTON_FACE 345
#define TIMER_SEEK_DRAG 1
#ifndef TIMER_HOVER_TRACK
#define TIMER_HOVER_TRACK 200
#endif

// Play window to its owner: wParam 1 on entering and 0 on leaving full screen, lParam 0.
// Redraws the seek bar and the time read-out.
constexpr UINT UM_PLAYWIN_REDRAW_SEEKBAR = WM_USER + 699;

// The player library's progress and end reports, carried from its thread to the window's:
// progress: wParam = duration, lParam = position (microseconds); end: wParam = the event type.
constexpr UINT UM_DLLPLAYER_PROGRESS = WM_USER + 9601;
constexpr UINT UM_DLLPLAYER_EVENT = WM_USER + 9602;

// The transport buttons by index.
enum PlayWinButton {
  kPlayButtonPlayPause = 0,
  kPlayButtonStop = 1,
  kPlayButtonStepBack = 2,
  kPlayButtonStepForward = 3,
  kPlayButtonFullScreen = 4,
  kPlayButtonVolume = 5,
};

class CPlayWinDlg : public CDialog {
 public:
  explicit CPlayWinDlg(CWnd* pParent = nullptr);
  ~CPlayWinDlg() override;

  CString m_strFile;  // the path of the last PlayFile; empty: the current project
  int m_bStarted = 0;
  CRect m_rcClient;
  COLORREF m_crBackground = 0x404040;
  CRect m_rcTitleStrip, m_rcControlArea, m_rcSeekTrack, m_rcTimeText;
  CRect m_rcButtons[6];
  int m_nButtons = 6;
  int m_nButtonSize = 24;
  int m_nPanelTransparency = 40;
  CStringArray m_arrTips;
  CFFPlayWin m_wndVideoHost;
  CPlayerWinDlg m_wndPackagePlayer;
  CPoint m_ptLastCursor{-1, -1};
  int m_nSeekTimer = -1;
  int m_nHoverTimer = -1;
  int64_t m_llDuration = 120000;
  int64_t m_llPosition = 0;
  int m_bButtonDown = 0;
  int m_bThumbDrag = 0;
  CRect m_rcThumb;
  Gdiplus::Bitmap* m_pImgButton = nullptr;
  Gdiplus::Bitmap* m_pImgButtonHover = nullptr;
  float m_fVolume = 0.5f;
  Gdiplus::Bitmap* m_pImgFullScreen = nullptr;
  Gdiplus::Bitmap* m_pImgFullScreenExit = nullptr;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strProgramFolder, m_strTempFolder, m_strHelperFolder;
  int m_nMode = 3;  // what the last file play started: 0 picture, 2 packaged recording, 3 external media
  CRect m_rcVideo;
  // Where a project's frame is shown: over the whole video area (the editor's preview, whose frame
  // the area is), or, set by the preview of one file and in full screen, whole at the project's
  // proportions, centred on black (ProjectFrameRect).
  BOOL m_bFitProjectFrame = FALSE;
  CRect ProjectFrameRect();
  bool FitsProjectFrame() const;
  int m_nMargin = 20;
  CProjPlayer* m_pProjPlayer = nullptr;
  int m_bShowPlaySymbol = 1;
  int m_bFullScreen = 0;
  // A project play is open (started and not yet stopped): a paused one shows its still, drawn by
  // the window at whatever size the window has.
  BOOL m_bProjectPlay = FALSE;
  CRect m_rcWindowed;  // where the window returns from full screen, in the parent's coordinates
  CWnd* m_pSavedParent = nullptr;

  // ---- Player mode (the media player's play window) ----
  // Single media files play through the player library inside the video host; the time text
  // reads "h:m:s.t/h:m:s.t"; a click on the seek bar moves the library's play.
  BOOL m_bPlayerMode = FALSE;
  int m_bPaused = 1;  // 1 while nothing plays or the play is paused
  // Drawn over the video area when set, fitted to it at its own proportions (a playlist entry's
  // picture: a photo, or a video's first frame; owned by the playlist).
  Gdiplus::Bitmap* m_pPicture = nullptr;
  // How many plays of the player library have come to rest (their end or stop handled), so that
  // whoever follows the plays can tell of one that ended between two looks.
  int m_nPlaysEnded = 0;
  std::unique_ptr<CDllPlayer> m_dllPlayer;  // made when player mode is switched on
  // The library's latest progress report on its way to the window's thread. One report at a time
  // is posted and the window shows the latest when it takes it, so a window slower to draw than the
  // library is to report (a report a picture) never falls behind the play.
  std::mutex m_dllProgressLock;
  int64_t m_dllProgressDuration = 0, m_dllProgressPosition = 0;
  bool m_dllProgressPosted = false;
  CStringArray m_arrDllArgs;
  CString m_strDllOptions;  // extra options for the library, split at blanks

  // Switches player mode on (before or after the window is created).
  void SetPlayerMode();
  // Player mode: shows the picture (owned by the caller; null for none) in the video area, in
  // front of what the video host showed last.
  void ShowPicture(Gdiplus::Bitmap* picture);
  // Whether a file plays as a still picture: in player mode a file that holds one, told by what it
  // holds whatever its name (as the playlist tells it); else a name ending "bmp", "png", "jpg" or
  // "gif" (`ext`, without its dot).
  bool PlaysAsPicture(const CString& path, const CString& ext) const;
  // Pause or resume the running play, by m_bPaused.
  void TogglePause();
  // Starts the player library on a file in the video host; what the library's start returns (0).
  int StartDllPlayback(CString path);
  // The library's callbacks (called on the library's thread; they post to the window).
  static void OnDllProgress(int64_t duration, int64_t position, void* user);
  static void OnDllEvent(int event, void* user);
  // Player mode: the time text ("h:m:s.t/h:m:s.t").
  void DrawSeekBar(CDC* pDC);
  // The text DrawSeekBar shows for a position and a duration in milliseconds.
  static CString PlayerTimeText(int64_t positionMs, int64_t durationMs);
  // Player mode: position 0 and the thumb drawn at the left end of the seek bar.
  void ResetSeekBar();

  void PlayFile(CString path);
  BOOL PlayMedia(CString path, int64_t startMs);
  void PressButton(int index);
  void StopPlayback();
  void DropStoppedPlayReports();
  void ToggleFullScreen();
  void Relayout();
  int HitTestButton(int x, int y) const;
  void ApplyVolume();
  void SetVolumeFromPoint(int x, int y);
  void SetHelperEnvironment();
  // The arguments of the external player helper for a media file, its output file and its
  // environment variable (the helper is started directly, never through a shell).
  void BuildHelperCommand(const CString& path, std::vector<std::string>* argv, CString* outputFile,
                          CString* environment) const;
  // "h:m:s;f" of a time in milliseconds at the current project's frame rate.
  CString FormatTimeCode(int64_t ms) const;
  // The x of the thumb's centre for the position shown.
  int ThumbX() const;
  // The position of an x on the seek track (clamped to the track).
  int64_t PositionFromX(int x) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayClock(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRedrawSeekBar(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDllPlayerProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDllPlayerEvent(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // Player mode: the play button, the seek-bar click and the file dispatch.
  void PressPlayerButton(int index);
  void PlayerSeekClick(CPoint point);

  void DrawSeekThumb(CDC* pDC, CPoint point);
  void DrawTimeText(CDC* pDC);
  void DrawButtons(CDC* pDC);
  void StartHelper(const CString& path);
  // The window's DC handed to the project player for a play: taken where the window stands at the
  // play's start and at each switch of full screen (a window DC draws where its window stood when
  // it was taken), with those handed before that the play may still draw with.
  HDC m_hPlayDC = nullptr;
  std::vector<HDC> m_arrOldPlayDCs;
  // Hands the project player a DC of the window as it stands now and the frame's rectangle in it;
  // a running play draws its next picture there.
  void MovePlayTarget();
  // Releases the DCs handed before, but for `inUse`.
  void ReleaseOldPlayDCs(HDC inUse);
};
