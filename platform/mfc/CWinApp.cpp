/*
 * Runs the application: AfxWinMain binds the CWinApp object to the current thread, sets its
 * command line, calls InitInstance and then Run, whose result is the exit code. Run alternates
 * idle work with PumpMessage, which offers each message to PreTranslateMessage before dispatching
 * it. PumpMessage, Run and ExitInstance share m_msgCur, the message fetched last. The Afx
 * functions reach the object through g_app, and those about the thread answer null on any thread
 * but the application's.
 */
#include "platform/mfc/CWinApp.h"

#include "platform/mfc/AfxState.h"
#include "platform/res/Resources.h"

namespace {

// Set by the constructor and not owned here; a later CWinApp replaces an earlier one.
CWinApp* g_app = nullptr;

// False for messages that must not restart idle work; a steady stream of mouse moves or timer
// ticks would otherwise trigger it over and over.
bool IsIdleMessage(const MSG& m) {
  return m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE && m.message != WM_PAINT && m.message != WM_TIMER &&
         m.message != 0x0118;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) {
  if (appName) {
    m_appName = appName;
    m_pszAppName = m_appName.c_str();
  }
  m_hInstance = res::BuiltinModule();
  g_app = this;
}

CWinApp::~CWinApp() {
  // An older object must not clear the pointer of a newer one.
  if (g_app == this) g_app = nullptr;
}

// Example: "/opt/app/tool.bin", "a b" and "-x" give the name tool and the command line "a b" -x,
// with the quotes kept round the first argument.
void CWinApp::SetCommandLine(int argc, char** argv) {
  m_exeName.clear();
  m_cmdLine.clear();
  if (argc > 0 && argv && argv[0]) {
    std::string exe = argv[0];
    size_t slash = exe.find_last_of('/');
    if (slash != std::string::npos) exe = exe.substr(slash + 1);
    size_t dot = exe.find_last_of('.');
    // A dot in first place begins the name rather than an extension, so ".tool" stays whole.
    if (dot != std::string::npos && dot > 0) exe = exe.substr(0, dot);
    m_exeName = exe;
  }
  // The arguments after the program, joined as a command line; those with blanks are quoted.
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string a = argv[i];
    if (!m_cmdLine.empty()) m_cmdLine += ' ';
    // An empty argument is quoted as well, or it would vanish from the joined line.
    if (a.empty() || a.find_first_of(" \t") != std::string::npos)
      m_cmdLine += '"' + a + '"';
    else
      m_cmdLine += a;
  }
  // The raw pointers are taken once the strings are complete, since appending may move their
  // storage.
  m_pszExeName = m_exeName.c_str();
  if (!m_pszAppName) {
    m_appName = m_exeName;
    m_pszAppName = m_appName.c_str();
  }
  m_lpCmdLine = m_cmdLine.data();
}

// After WM_QUIT, wParam of the last message is the code given to PostQuitMessage.
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinApp::PumpMessage() {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // WM_KICKIDLE only wakes the loop and goes to no window; a message that PreTranslateMessage
  // handled is finished too.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  CWnd* main = AfxGetMainWnd();
  if (CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, msg)) return TRUE;
  // Modeless windows outside the main window's tree: the main window has the last word.
  if (main && msg->hwnd && ::GetAncestor(msg->hwnd, GA_ROOT) != main->m_hWnd) return main->PreTranslateMessage(msg);
  return FALSE;
}

BOOL CWinApp::OnIdle(LONG count) {
  // Runs on the first idle pass after activity, so pointers from FromHandle should not be kept
  // from one message to the next.
  if (count == 0) AfxPurgeTempMaps(false);
  return FALSE;
}

int CWinApp::Run() {
  bool idle = true;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    // Idle passes go on while the queue is empty and OnIdle asks for more. The base OnIdle returns
    // FALSE at once, so there is one pass, and then PumpMessage waits in GetMessage.
    while (idle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = false;
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  // The box is modal to the window the user works in; a thread without a main window gives it its
  // active window.
  HWND disabledMain = nullptr;
  HWND owner = AfxModalOwner(nullptr, &disabledMain);
  if (!owner && !AfxGetMainWnd()) {
    owner = ::GetActiveWindow();
    if (owner && ::GetWindowThreadProcessId(owner, nullptr) != ::GetCurrentThreadId()) owner = nullptr;
    if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  }
  const int result = ::MessageBox(owner, prompt, m_pszAppName ? m_pszAppName : "", type);
  // AfxModalOwner may have disabled the main window; it is enabled again here unless it was
  // destroyed while the box was open.
  if (disabledMain && ::IsWindow(disabledMain)) ::EnableWindow(disabledMain, TRUE);
  return result;
}

// Icons and cursors come from the current resource module, as MFC takes them from its resource
// handle.
HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadIcon(LPCTSTR name) const { return ::LoadIcon(AfxGetResourceHandle(), name); }
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }
HCURSOR CWinApp::LoadCursor(UINT id) const { return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id)); }

CWinApp* AfxGetApp() { return g_app; }

// The application object is the only thread object known here, which is why callers can cast the
// result to CWinApp.
CWinThread* AfxGetThread() {
  CWinApp* app = g_app;
  if (app && app->m_nThreadID == ::GetCurrentThreadId()) return app;
  return nullptr;
}

CWnd* AfxGetMainWnd() {
  CWinThread* t = AfxGetThread();
  return t ? t->m_pMainWnd : nullptr;
}

HWND AfxModalOwner(const CWnd* modal, HWND* disabledMain) {
  *disabledMain = nullptr;
  CWnd* main = AfxGetMainWnd();
  if (!main || main == modal || !::IsWindow(main->m_hWnd)) return nullptr;
  const HWND top = ::GetAncestor(main->m_hWnd, GA_ROOT);
  const HWND owner = ::GetAncestor(::GetLastActivePopup(top), GA_ROOT);
  // A modal box disables only its owner. When that is a pop-up over the main window, the main
  // window is disabled here and handed back through disabledMain, and the caller must enable it
  // again.
  if (owner && owner != top && ::IsWindowEnabled(top)) {
    ::EnableWindow(top, FALSE);
    *disabledMain = top;
  }
  return owner ? owner : top;
}

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : res::BuiltinModule(); }

BOOL AfxPreTranslateMessage(MSG* msg) {
  if (CWinThread* t = AfxGetThread()) return static_cast<CWinApp*>(t)->PreTranslateMessage(msg);
  // Other threads: the windows of the message's tree, up to its top-level window.
  return CWnd::WalkPreTranslateTree(nullptr, msg);
}

BOOL AfxPumpMessage() {
  if (CWinThread* t = AfxGetThread()) return static_cast<CWinApp*>(t)->PumpMessage();
  MSG msg;
  if (!::GetMessage(&msg, nullptr, 0, 0)) return FALSE;
  if (msg.message != WM_KICKIDLE && !AfxPreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  return TRUE;
}

void AfxPostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  // The thread that runs the application is its thread (AfxGetThread, AfxGetMainWnd), whichever
  // thread made the object.
  app->m_nThreadID = ::GetCurrentThreadId();
  // Comes before InitInstance so that start-up code can already read the names and m_lpCmdLine.
  app->SetCommandLine(argc, argv);
  int code;
  // When start-up fails the message loop is skipped, a main window already made is destroyed, and
  // ExitInstance still supplies the exit code.
  if (!app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  return code;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
  return ::MessageBox(::GetActiveWindow(), text, "", type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(promptId);
  // A helpId of -1 means none was given, so the prompt's own id serves as the help id.
  if (helpId == static_cast<UINT>(-1)) helpId = promptId;
  return AfxMessageBox(text, type, helpId);
}
