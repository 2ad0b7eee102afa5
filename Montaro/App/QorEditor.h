// CQorEditorApp: the editor's application object. It holds what every window of the program
// shares: the program folder and the paths built on it, the interface language, the skin (colours,
// caption geometry, product title, images), the shared progress window, hover tip and skinned
// popup menu. InitInstance prepares all of it and runs the main window modally; when that window
// closes the program ends. Every message box of the program goes through DoMessageBox into the
// program's own tip box.
#pragma once

#include "Montaro/Skin/AppSkin.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Skin/ProgressDlg.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/WorkFolder.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CWinApp.h"

#define IDD_QOREDITOR_DIALOG 102
#define IDD_TIPBOX 141
#define IDS_PRODUCT_TITLE 215
#define IDS_TIP_OK 207
#define IDS_TIP_CANCEL 208
#define IDS_TIP_YES 209
#define IDS_TIP_NO 210
#define IDS_KIND_VIDEO 104
#define IDS_KIND_AUDIO 105
#define IDS_KIND_IMAGE 106

// The contents of one tip box: its lines (one paragraph each) with a kind per line (0 text,
// 1 heading), the button captions and layout flags. The tip box shows them and answers IDOK for its
// first button and IDCANCEL for its second (or Escape).
struct TipBoxContent {
  CStringArray lines;
  CUIntArray kinds;
  BOOL keepWidth = FALSE;  // keep the template's width instead of narrowing it to the text
  int boxWidth = 0;        // minimum width in pixels; 0: the template's
  BOOL twoButtons = FALSE;
  CString ok = "Ok";
  CString cancel = "Cancel";
};

class CQorEditorApp : public CWinApp, public CQorSkin {
 public:
  CQorEditorApp();
  ~CQorEditorApp() override;

  CProgressDlg m_dlgProgress;
  COLORREF m_clrGradientFrom = 0x727272;
  COLORREF m_clrGradientTo = 0x727272;
  CString m_strGlobalConfigPath;
  CString m_strProdConfigPath;
  CString m_strAppPath;  // the program folder, without a trailing separator
  // The program's own work folder under m_strAppPath + "/Temp", made at start-up and removed at the
  // program's end (ExitInstance); m_strTempPath names it (the folder "Temp" itself when it could
  // not be made).
  CWorkFolder m_workFolder;
  CString m_strTempPath;
  int m_nTaskPage = 0;
  int m_nLangSel = 0;
  HINSTANCE m_hLangModule = nullptr;
  CString m_strLangCode;
  CHelpTipDlg m_dlgHelpTip;
  Gdiplus::Color m_clrMidGrey{255, 140, 140, 140};
  Gdiplus::Color m_clrClipListLight{255, 220, 220, 220};
  Gdiplus::Color m_clrClipListDark{255, 180, 180, 180};
  Gdiplus::Image* m_pImgRotateHandle = nullptr;
  Gdiplus::Image* m_pImgMagnifier = nullptr;
  Gdiplus::Image* m_pImgMenuButton = nullptr;
  Gdiplus::Image* m_pImgMenuButtonHot = nullptr;
  Gdiplus::Image* m_pImgTrackVideo = nullptr;
  Gdiplus::Image* m_pImgTrackAudio = nullptr;
  Gdiplus::Image* m_pImgTrackText = nullptr;
  Gdiplus::Image* m_pImgTrackCursor = nullptr;
  Gdiplus::Image* m_pImgTrackCallout = nullptr;
  Gdiplus::Image* m_pImgTrackSurvey = nullptr;
  Gdiplus::Image* m_pImgTreeExpand = nullptr;
  Gdiplus::Image* m_pImgTreeCollapse = nullptr;
  int m_nTreeIconCx = 20, m_nTreeIconCy = 20;
  int m_nItemIconCx = 16, m_nItemIconCy = 16;
  int m_nItemIcons = 0;
  Gdiplus::Image* m_pImgItemIcons[50] = {};
  Gdiplus::Color m_clrPanelBack{255, 162, 162, 162};
  CSkinMenu m_menuSkin;
  // Builds the main window on the caller's stack and runs it modally; the program sets the editor
  // shell's before it starts. Without one, start-up ends after the progress window.
  void (*m_pfnRunMainWindow)(CQorEditorApp* app) = nullptr;
  // Set by the player program before start-up: InitInstance then runs the player's start-up (no
  // language choice, splash or progress window) and the main window runs in player mode.
  BOOL m_bPlayerMode = FALSE;
  // The player's file named on its command line; empty when there is none.
  CString m_strCmdLineFile;
  // The file to open from the player's arguments: the first argument after the program, trimmed
  // of white space; empty without one. Further arguments are ignored.
  static CString CommandLineFile(int argc, char** argv);

  BOOL InitInstance() override;
  // The player's start-up; InitInstance runs it in player mode.
  BOOL InitPlayerInstance();
  int ExitInstance() override;
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
  CHelpTipDlg* GetHelpTip() override { return &m_dlgHelpTip; }

  // ---- Shared drawing ----
  void FillPanelBackground(CWnd* pWnd, CDC* pDC);
  void FillGradientRect(CDC* pDC, CRect* pRect);
  void DrawMenuButton(CDC* pDC, CRect rect);
  void DrawMenuButtonHot(CDC* pDC, CRect rect);
  void FillCenterGradientRect(CDC* pDC, CRect* pRect);
  void DrawGreenEllipse(CDC* pDC, CRect* pRect);

  // ---- Context menus ----
  // Shows the first submenu of menu resource nMenuID (of the current resource module) skinned at
  // the screen point; the chosen command reaches pOwner as WM_COMMAND.
  void TrackSkinPopupMenu(int x, int y, UINT nMenuID, CWnd* pOwner);
  void DrawSkinMenuItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  void MeasureSkinMenuItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  // One tick of a panel's menu-button hover timer: repaints the button when the cursor crossed its
  // edge, and ends the hover (kills the timer, *pTimerId = -1, hides the help tip) at the first
  // tick after one on which the cursor was already outside.
  void TrackMenuButtonHover(CWnd* pWnd, CRect rcButton, CPoint* pLastPoint, UINT* pTimerId);

  // Removes, translates and dispatches one message below WM_USER waiting for any window of the
  // thread (the hand pumps of long work on the user-interface thread); FALSE when none waits.
  static BOOL DispatchWaitingMessage();

  // ---- Progress window and media properties ----
  void ShowProgressDlg(BOOL bReset, BOOL bCapture, BOOL bTopMost);
  void ShowMediaProperties(CString path);
  // The lines of the properties box of a media file (what ShowMediaProperties shows).
  static void BuildMediaProperties(const CString& path, TipBoxContent* box);

  // The message box's contents for a prompt and a button type, and its answer mapped back from the
  // tip box's result.
  static void BuildMessageBox(LPCTSTR prompt, UINT nType, TipBoxContent* box);
  static int MessageBoxResult(UINT nType, int tipResult);

 protected:
  // The program folder (the running executable's).
  virtual CString GetProgramFolder();
  // Shows a tip box (CTipDlg) modally; IDOK for the first button, IDCANCEL for the second.
  virtual int RunTipBox(const TipBoxContent& box);
  // Builds the main window on the stack and runs it modally.
  virtual void RunMainWindow();
  // Makes the program's own work folder (removing what ended programs left in "Temp") and names
  // it in m_strTempPath.
  void MakeWorkFolder();
  // The steps of InitInstance between the language and the main window, in their order.
  void LoadSkinImages();
  void PumpStartupMessages();

  DECLARE_MESSAGE_MAP()
};

// The application object of the editor program.
extern CQorEditorApp theApp;

// What start-up gives GDI+ and the token it gets back for the shut-down.
extern Gdiplus::GdiplusStartupInput g_gdiplusStartupInput;
extern ULONG_PTR g_gdiplusToken;
