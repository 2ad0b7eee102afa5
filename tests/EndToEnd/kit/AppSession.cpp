#include "tests/EndToEnd/kit/AppSession.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <typeinfo>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Panels/TipDlg.h"
#include "platform/mfc/CWinApp.h"
#include "platform/user/CommDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"

namespace e2e {

namespace {

constexpr UINT kInvoke = WM_APP + 0x3E2;

// A piece of the test's work for the program's thread. The test gives up on it after the step
// limit; a piece given up is never run afterwards, and one that runs is waited for.
struct UiTask {
  std::function<void()> work;
  std::atomic<int> state{0};  // 0 waiting, 1 running, 2 done, 3 given up
};

LRESULT CALLBACK InvokerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kInvoke) {
    std::unique_ptr<std::shared_ptr<UiTask>> holder(reinterpret_cast<std::shared_ptr<UiTask>*>(lParam));
    UiTask& task = **holder;
    int waiting = 0;
    if (task.state.compare_exchange_strong(waiting, 1)) {
      task.work();
      task.state = 2;
    }
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* InvokerClass() {
  static const char* name = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = InvokerProc;
    wc.lpszClassName = "MontaroEndToEndInvoker";
    RegisterClass(&wc);
    return "MontaroEndToEndInvoker";
  }();
  return name;
}

bool Visible(HWND h) { return h && IsWindow(h) && IsWindowVisible(h); }

// Ends the test program at once, its messages so far written out.
[[noreturn]] void StopTheRun() {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

// On the program's thread: a top-level window whose modal loop runs and that is not shown yet.
bool ModalDialogAboutToShow() {
  for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowEx(nullptr, h, nullptr, nullptr)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (wnd && !IsWindowVisible(h) && wnd->ContinueModal()) return true;
  }
  return false;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string PicturesFolder() {
  const std::string folder = ProgramCopyRoot().empty() ? ProgramFolder() : ProgramCopyRoot();
  std::filesystem::create_directories(folder + "/Pictures");
  return folder + "/Pictures";
}

}  // namespace

std::string Box::Text() const {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

// ---- Start and end ----

AppSession::AppSession(std::function<void(CQorEditorApp*)> prepare, std::vector<std::string> argv)
    : seat_(InstalledSeat()), app_(std::make_unique<CQorEditorApp>()) {
  TraceStep("program starting");
  std::atomic<HWND> invoker{nullptr};
  ui_ = std::thread([this, &invoker, prepare = std::move(prepare), argv = std::move(argv)]() mutable {
    HWND made = CreateWindowEx(0, InvokerClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    invoker = made;
    if (prepare) prepare(app_.get());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    AfxWinMain(static_cast<int>(args.size()) - 1, args.data());
    DestroyWindow(made);
    ended_ = true;
  });
  if (!WaitFor([&] { return invoker.load() != nullptr; })) {
    ADD_FAILURE() << "The program's thread did not start";
    return;
  }
  invoker_ = invoker.load();
  // The main window comes up behind the start-up's progress window (when there is one), which
  // goes once the start-up's loading has ended.
  const bool up = WaitFor(
      [&] {
        if (ended_) return true;
        const HWND main = OnUi([&]() -> HWND { return app_->m_pMainWnd ? app_->m_pMainWnd->GetSafeHwnd() : nullptr; });
        const bool loading = OnUi(
            [&] { return app_->m_dlgProgress.GetSafeHwnd() && ::IsWindowVisible(app_->m_dlgProgress.GetSafeHwnd()); });
        if (Visible(main) && !loading) main_ = main;
        return main_ != nullptr;
      },
      kStepLimit, kUiLookPace);
  if (!up || !main_) {
    ADD_FAILURE() << "The program's main window did not come up";
    return;
  }
  Idle();
  TraceStep("program up");
}

AppSession::~AppSession() {
  const ClosingWaits closing;
  if (!closed_ && Running()) ADD_FAILURE() << "The program was not closed before its session ended";
  if (!WaitFor([&] { return ended_.load(); }, kStepLimit)) {
    std::fprintf(stderr, "The program did not end; the run stops here.\n");
    StopTheRun();
  }
  ui_.join();
}

void AppSession::Close() {
  closed_ = true;
  if (!Running() || !main_) return;
  // Closing may use the time the case keeps for it.
  const ClosingWaits closing;
  const RECT button = OnUi([&] { return CloseButton(); });
  Click(main_, Centre(button));
  const Box box = WaitForBox();
  if (box.hwnd) Answer(box, true);
  EXPECT_TRUE(WaitFor([&] { return ended_.load(); })) << "The program did not end after Exit";
  TraceStep("program closed");
}

bool AppSession::Running() const { return !ended_.load() && invoker_; }

// A piece of work goes to the program's thread by a send with a deadline below the case's limit.
// It is not sent to the window it concerns: a send given up there would still be handled later,
// into the test's buffers long gone, while a piece given up here is never run.
void AppSession::RunOnUi(const std::function<void()>& work, const std::string& what) {
  if (!invoker_ || ended_) {
    ADD_FAILURE() << "The program is not running (for " << what << ")";
    return;
  }
  auto task = std::make_shared<UiTask>();
  task->work = work;
  auto* handed = new std::shared_ptr<UiTask>(task);
  DWORD_PTR result = 0;
  if (!SendMessageTimeout(invoker_, kInvoke, 0, reinterpret_cast<LPARAM>(handed), SMTO_BLOCK,
                          static_cast<UINT>(WithinCase(kStepLimit).count()), &result)) {
    int waiting = 0;
    if (task->state.compare_exchange_strong(waiting, 3)) {
      ADD_FAILURE() << "The program's thread did not take " << what
                    << " within the step limit (or before the case's waits ended)";
      return;
    }
  }
  // Taken: it ends on the program's thread.
  if (!WaitFor([&] { return task->state.load() == 2; })) {
    std::fprintf(stderr, "The program's thread is stuck in %s; the run stops here.\n", what.c_str());
    StopTheRun();
  }
}

LRESULT AppSession::Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const std::string& call) {
  LRESULT answer = 0;
  RunOnUi([&] { answer = ::SendMessage(hwnd, msg, wParam, lParam); }, call);
  return answer;
}

std::string AppSession::WindowText(HWND hwnd) {
  std::string text;
  RunOnUi(
      [&] {
        text.resize(static_cast<size_t>(std::max(0, ::GetWindowTextLength(hwnd))) + 1);
        text.resize(
            static_cast<size_t>(std::max(0, ::GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size())))));
      },
      "GetWindowText");
  return text;
}

void AppSession::SetText(HWND hwnd, const std::string& text) {
  RunOnUi([&] { ::SetWindowTextA(hwnd, text.c_str()); }, "SetWindowText");
}

bool AppSession::Idle() {
  user::TestDriver driver;
  const auto limit = [] { return static_cast<int>(WithinCase(kStepLimit).count()); };
  // The program's thread comes back to its message loop at least once between the two looks.
  bool idle = driver.PumpUntilIdle(limit());
  if (Running()) OnUi([] {});
  // A modal dialog (a message box) shows itself once its loop first has nothing to do, which on a
  // busy machine may come after the looks above: one that is made and not shown yet is waited for,
  // so that the next step sees it.
  if (Running())
    WaitFor([&] { return !OnUi([] { return ModalDialogAboutToShow(); }); }, std::chrono::seconds(30), kUiLookPace);
  return driver.PumpUntilIdle(limit()) && idle;
}

// ---- Input ----

void AppSession::Click(HWND hwnd, POINT client) { seat_.Click(hwnd, client); }

void AppSession::DoubleClick(HWND hwnd, POINT client) { seat_.DoubleClick(hwnd, client); }

void AppSession::RightClick(HWND hwnd, POINT client) { seat_.RightClick(hwnd, client); }

void AppSession::MouseDown(HWND hwnd, POINT client) { seat_.MouseDown(hwnd, client); }

void AppSession::MouseMove(HWND hwnd, POINT client) { seat_.MouseMove(hwnd, client); }

void AppSession::MouseUp(HWND hwnd, POINT client) { seat_.MouseUp(hwnd, client); }

void AppSession::ClickChild(HWND dialog, int id) {
  HWND child = GetDlgItem(dialog, id);
  if (!child) {
    ADD_FAILURE() << "No control " << id << " to click";
    return;
  }
  Click(dialog, Centre(ChildRect(dialog, child)));
}

void AppSession::TypeInto(HWND edit, const std::string& text) {
  HWND parent = GetParent(edit);
  Click(parent ? parent : edit, parent ? Centre(ChildRect(parent, edit)) : POINT{2, 2});
  Idle();
  SetText(edit, "");
  seat_.Type(text);
  // Input through a display reaches the field once the program has taken it from there.
  if (!seat_.Immediate()) {
    EXPECT_TRUE(WaitFor([&] { return WindowText(edit) == text; }, kStepLimit, kUiLookPace))
        << "The field did not get the text typed: " << text << " (it holds " << WindowText(edit) << ")";
  }
  Idle();
}

// ---- Windows ----

HWND AppSession::WaitForWindow(const std::function<bool(HWND)>& match, std::chrono::milliseconds limit) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, nullptr); h;
             h = FindWindowEx(nullptr, h, nullptr, nullptr))
          if (Visible(h) && match(h)) {
            found = h;
            return true;
          }
        return false;
      },
      limit);
  return found;
}

bool AppSession::WaitGone(HWND hwnd, std::chrono::milliseconds limit) {
  return WaitFor([&] { return !Visible(hwnd); }, limit);
}

// ---- Message boxes ----

namespace {
bool IsTipBox(HWND h) { return GetDlgItem(h, IDC_TIP_OK) != nullptr; }
}  // namespace

Box AppSession::ShowingBox() {
  Box box;
  for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowEx(nullptr, h, nullptr, nullptr))
    if (Visible(h) && IsTipBox(h)) box.hwnd = h;
  if (!box.hwnd) return box;
  OnUi([&] {
    auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box.hwnd));
    if (!tip) return;
    for (INT_PTR i = 0; i < tip->m_arrLines.GetSize(); ++i) box.lines.emplace_back(tip->m_arrLines[i]);
    box.twoButtons = tip->m_bTwoButtons != FALSE;
  });
  return box;
}

Box AppSession::WaitForBox(std::chrono::milliseconds limit) {
  if (!WaitForWindow(IsTipBox, limit)) return Box{};
  return ShowingBox();
}

std::string AppSession::ShowingBoxText(HWND h) {
  return OnUi([&] {
    std::string text;
    auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(h));
    if (tip)
      for (INT_PTR i = 0; i < tip->m_arrLines.GetSize(); ++i) text += std::string(tip->m_arrLines[i]) + " ";
    return text;
  });
}

void AppSession::Answer(const Box& box, bool first) {
  if (!box.hwnd) return;
  const int button = first || !box.twoButtons ? IDC_TIP_OK : IDC_TIP_CANCEL;
  ClickChild(box.hwnd, button);
  if (WaitGone(box.hwnd)) return;
  // Where the click went, so that a box that stays says why.
  HWND child = GetDlgItem(box.hwnd, button);
  POINT p = Centre(ChildRect(box.hwnd, child));
  ClientToScreen(box.hwnd, &p);
  auto name = [this](HWND h) {
    char cls[64] = "";
    if (h) GetClassName(h, cls, sizeof cls);
    const std::string title = h ? WindowText(h).substr(0, 63) : "";
    const std::string kind = h ? OnUi([&]() -> std::string {
      CWnd* wnd = CWnd::FromHandlePermanent(h);
      return wnd ? typeid(*wnd).name() : "";
    })
                               : "";
    RECT r{};
    if (h) GetWindowRect(h, &r);
    char text[300];
    std::snprintf(text, sizeof text, "%p (%s \"%s\" %s, %d,%d-%d,%d%s)", static_cast<void*>(h), cls, title.c_str(),
                  kind.c_str(), static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                  static_cast<int>(r.bottom), h && IsWindowVisible(h) ? "" : " hidden");
    return std::string(text);
  };
  ADD_FAILURE() << "The message box stayed: " << box.Text() << "\n  box " << name(box.hwnd)
                << (IsWindowEnabled(box.hwnd) ? " enabled" : " disabled") << ", button " << name(child)
                << ", at the button's centre " << name(WindowFromPoint(p)) << ", capture " << name(GetCapture())
                << ", active " << name(GetActiveWindow());
  for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowEx(nullptr, h, nullptr, nullptr))
    if (Visible(h)) ADD_FAILURE() << "  shown: " << name(h) << (IsTipBox(h) ? " " + ShowingBoxText(h) : "");
}

std::string AppSession::AnswerBox(bool first) {
  const Box box = WaitForBox();
  if (!box.hwnd) {
    ADD_FAILURE() << "No message box came";
    return "";
  }
  Answer(box, first);
  return box.Text();
}

// ---- File dialogs ----

bool AppSession::ChooseFiles(const std::vector<std::string>& paths) {
  HWND dialog = WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_FILE_NAME) != nullptr; });
  if (!dialog || paths.empty()) {
    ADD_FAILURE() << "No file dialog came";
    return false;
  }
  HWND name = GetDlgItem(dialog, IDC_FILE_NAME);
  if (paths.size() == 1) {
    TypeInto(name, paths[0]);
  } else {
    // Several files: their folder first, then the names in quotes.
    const std::string folder = std::filesystem::path(paths[0]).parent_path().string();
    TypeInto(name, folder);
    seat_.Press(VK_RETURN);
    Idle();
    std::string names;
    for (const std::string& p : paths) names += "\"" + std::filesystem::path(p).filename().string() + "\" ";
    TypeInto(name, names);
  }
  seat_.Press(VK_RETURN);
  const bool gone = WaitGone(dialog);
  EXPECT_TRUE(gone) << "The file dialog stayed after " << paths[0];
  return gone;
}

bool AppSession::ChooseFileType(const std::string& type) {
  HWND dialog = WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_FILE_TYPES) != nullptr; });
  if (!dialog) {
    ADD_FAILURE() << "No file dialog came";
    return false;
  }
  const HWND types = GetDlgItem(dialog, IDC_FILE_TYPES);
  Click(dialog, Centre(ChildRect(dialog, types)));
  const HWND list = WaitForWindow([](HWND h) {
    char cls[16] = "";
    ::GetClassName(h, cls, sizeof cls);
    return std::string(cls) == "ComboLBox";
  });
  if (!list) {
    ADD_FAILURE() << "The \"Files of type\" list did not drop down";
    return false;
  }
  Idle();
  // The list shows the combo box's items, a row each from its top item down.
  const int count = static_cast<int>(Send(types, CB_GETCOUNT, 0, 0, "CB_GETCOUNT to the type list"));
  const int top = static_cast<int>(Send(types, CB_GETTOPINDEX, 0, 0, "CB_GETTOPINDEX to the type list"));
  const int height = static_cast<int>(Send(types, CB_GETITEMHEIGHT, 0, 0, "CB_GETITEMHEIGHT to the type list"));
  RECT client{};
  OnUi([&] { ::GetClientRect(list, &client); });
  for (int i = top; i < count; ++i) {
    char text[MAX_PATH] = {};
    Send(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text), "CB_GETLBTEXT to the type list");
    if (std::string(text).rfind(type, 0) != 0) continue;
    const RECT item{client.left, (i - top) * height, client.right, (i - top + 1) * height};
    if (item.bottom > client.bottom) break;
    Click(list, Centre(item));
    const bool gone = WaitGone(list);
    EXPECT_TRUE(gone) << "The type list stayed after the click on " << type;
    Idle();
    const bool chosen = WindowText(types).rfind(type, 0) == 0;
    EXPECT_TRUE(chosen) << "The dialog's type is " << WindowText(types) << ", not " << type;
    return gone && chosen;
  }
  ADD_FAILURE() << "The type list has no " << type;
  return false;
}

std::vector<std::string> AppSession::ChooseListedFiles(const std::string& folder) {
  std::vector<std::string> listed;
  HWND dialog = WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_FILE_NAME) != nullptr; });
  if (!dialog) {
    ADD_FAILURE() << "No file dialog came";
    return listed;
  }
  TypeInto(GetDlgItem(dialog, IDC_FILE_NAME), folder);
  seat_.Press(VK_RETURN);
  Idle();
  // The list shows folders in brackets before the files.
  HWND list = GetDlgItem(dialog, IDC_FILE_LIST);
  std::vector<int> files;
  const int count = static_cast<int>(Send(list, LB_GETCOUNT, 0, 0, "LB_GETCOUNT to the file list"));
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text), "LB_GETTEXT to the file list");
    if (text[0] == '[') continue;
    listed.emplace_back(text);
    files.push_back(i);
  }
  // Each file is added to the choice with Ctrl held, as a user picks several.
  seat_.KeyDown(VK_CONTROL);
  for (int i : files) {
    RECT item{};
    Send(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item),
         "LB_GETITEMRECT to the file list");
    Click(list, Centre(item));
    Idle();
  }
  seat_.KeyUp(VK_CONTROL);
  ClickChild(dialog, listed.empty() ? IDCANCEL : IDOK);
  EXPECT_TRUE(WaitGone(dialog)) << "The file dialog stayed in " << folder;
  return listed;
}

HelpTipLook AppSession::LookAtHelpTip() {
  struct Held {
    HelpTipLook look;
    HWND hwnd = nullptr;
    bool up = false;
  };
  Held held = OnUi([&] {
    Held h;
    h.hwnd = App().m_dlgHelpTip.GetSafeHwnd();
    h.up = h.hwnd && ::IsWindowVisible(h.hwnd);
    if (!h.hwnd) return h;
    h.look.text = std::string(App().m_dlgHelpTip.m_strTipText);
    ::GetWindowRect(h.hwnd, &h.look.window);
    h.look.owner = ::GetWindow(h.hwnd, GW_OWNER);
    return h;
  });
  HelpTipLook& look = held.look;
  if (!held.up) return look;
  // The part of the tip that lies on the screen, as the screen shows it and as the tip holds it.
  int sw = 0, sh = 0;
  const std::vector<uint32_t> screen = ScreenPixels(look.window, &sw, &sh);
  int tw = 0, th = 0;
  const std::vector<uint32_t> own = user::TestDriver::ReadPixels(held.hwnd, false, &tw, &th);
  if (screen.empty() || own.empty()) return look;
  const int dx = std::max(0, -static_cast<int>(look.window.left)), dy = std::max(0, -static_cast<int>(look.window.top));
  if (dx + sw > tw || dy + sh > th) return look;
  std::vector<uint32_t> tip;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) tip.push_back(own[static_cast<size_t>(y + dy) * tw + x + dx] & 0xFFFFFF);
  look.shows = DifferingPixels(screen, tip) == 0;
  return look;
}

HelpTipLook AppSession::WaitForHelpTip(const std::string& text) {
  HelpTipLook look;
  WaitFor([&] { return (look = LookAtHelpTip()).shows && look.text == text; }, kStepLimit, kUiLookPace);
  return look;
}

std::string AppSession::SavePicture(HWND hwnd, const std::string& name) {
  Idle();
  const std::string path = PicturesFolder() + "/" + name;
  EXPECT_TRUE(user::TestDriver::SavePng(hwnd, false, path)) << path;
  return path;
}

}  // namespace e2e
