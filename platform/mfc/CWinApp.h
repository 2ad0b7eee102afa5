// CWinApp: the application object. Its constructor makes it the one application of the process
// (AfxGetApp); AfxWinMain runs InitInstance and, when that returns TRUE, the message loop (Run).
// A dialog application makes its main window modal in InitInstance and returns FALSE.
#pragma once

#include <string>

#include "platform/base/Thread.h"
#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CWnd.h"

#define ID_HELP 0xE146
#define WM_KICKIDLE 0x036A

class CWinApp : public CWinThread, public CCmdTarget {
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // The message loop: runs until WM_QUIT; its exit code is ExitInstance's.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PumpMessage();
  // Idle work between messages: the first call frees temporary objects of windows that are gone.
  virtual BOOL OnIdle(LONG count);
  // Every AfxMessageBox comes here: a message box modal to the window the user works in (the main
  // window, or its pop-up that was active last, and the main window with it), as a dialog without a
  // parent is; on a thread without a main window, owned by its active window.
  virtual int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId);
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  BOOL Enable3dControls() { return TRUE; }
  HICON LoadIcon(UINT id) const;
  HICON LoadIcon(LPCTSTR name) const;
  HICON LoadStandardIcon(LPCTSTR name) const;
  HCURSOR LoadCursor(UINT id) const;
  HCURSOR LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }

  HINSTANCE m_hInstance = nullptr;
  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPTSTR m_lpCmdLine = nullptr;  // the command line after the program name
  int m_nCmdShow = SW_SHOWNORMAL;
  MSG m_msgCur{};

  afx_msg void OnHelp() {}

  // Sets the command line from the program's arguments (AfxWinMain does).
  void SetCommandLine(int argc, char** argv);

  DECLARE_MESSAGE_MAP()

 private:
  std::string m_appName;
  std::string m_exeName;
  std::string m_cmdLine;
};

CWinApp* AfxGetApp();
// The current thread's CWinThread: the application's on its thread, else null.
CWinThread* AfxGetThread();
// The main window of the application thread (null on other threads).
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// Runs the application object: InitInstance, then Run or ExitInstance; the process exit code.
int AfxWinMain(int argc, char** argv);
// One message of the calling thread through PreTranslateMessage; FALSE at WM_QUIT.
BOOL AfxPumpMessage();
BOOL AfxPreTranslateMessage(MSG* msg);
void AfxPostQuitMessage(int exitCode);
inline BOOL AfxEnableControlContainer() { return TRUE; }

int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
