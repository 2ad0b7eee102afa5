// The window tree: classes, creation and destruction, z-order, styles, longs, text, geometry.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// The tests here drive the window calls and check both their return values and the messages that
// Recorder logged. A handler given to Recorder answers a message by returning a value, or returns
// nullopt to leave it to the usual processing. Where only the messages of one step matter, the log
// is cleared just before that step so that creation traffic stays out.
class WindowTree : public UserTest {};

TEST_F(WindowTree, CreationSendsItsMessagesWithTheCreateStruct) {
  int param = 7;
  std::string nameAtCreate;
  LPVOID paramAtCreate = nullptr;
  LONG styleAtCreate = 0;
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // Copied into a string while the message is being handled, so the later check does not lean
      // on the pointer in the create struct.
      nameAtCreate = cs->lpszName;
      paramAtCreate = cs->lpCreateParams;
      // The struct carries the style as requested, WS_VISIBLE included, while the window's own
      // style must still lack that bit at this moment. The two are checked against each other.
      styleAtCreate = cs->style;
      EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE);  // shown only after WM_CREATE
      char text[16];
      GetWindowText(hwnd, text, sizeof text);
      EXPECT_STREQ(text, "Main");  // the default WM_NCCREATE stored it
    }
    return std::nullopt;
  });
  HWND h = CreateWindowEx(0, RecClass(), "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                          nullptr, &param);
  ASSERT_TRUE(h);
  EXPECT_EQ(nameAtCreate, "Main");
  EXPECT_EQ(paramAtCreate, &param);
  EXPECT_TRUE(styleAtCreate & WS_VISIBLE);
  // Only the listed messages come back, in the order they were logged, so other messages sent in
  // between do not disturb the comparison.
  auto msgs = Recorder::Get().Messages(h, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                           WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS});
  std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE,   WM_NCCALCSIZE, WM_CREATE,  WM_SIZE,
                             WM_MOVE,          WM_SHOWWINDOW, WM_ACTIVATE,   WM_SETFOCUS};
  EXPECT_EQ(msgs, expected);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(WindowTree, FailedCreationLeavesNoWindow) {
  // The two refusals leave creation at different stages, so the cleanup messages differ as well.
  for (UINT failing : {WM_NCCREATE, WM_CREATE}) {
    SCOPED_TRACE(failing);
    Recorder::Get().Clear();
    // The handler ignores the window handle because none is known before creation returns. A
    // window is refused by FALSE from WM_NCCREATE but by -1 from WM_CREATE.
    Recorder::Get().SetHandler([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == failing) return failing == WM_NCCREATE ? FALSE : -1;
      return std::nullopt;
    });
    HWND h = MakeTop(RECT{0, 0, 50, 50});
    EXPECT_EQ(h, nullptr);
    // Creation gave back no handle to filter by. With nullptr the messages are collected whichever
    // window they belong to.
    auto msgs = Recorder::Get().Messages(nullptr, {WM_DESTROY, WM_NCDESTROY});
    // A window refused in WM_CREATE has already passed WM_NCCREATE, so it is taken down with both
    // messages. One refused in WM_NCCREATE gets WM_NCDESTROY alone.
    if (failing == WM_CREATE)
      EXPECT_EQ(msgs, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    else
      EXPECT_EQ(msgs, (std::vector<UINT>{WM_NCDESTROY}));
    // The log is the only source of the handle the failed window had for a while. It was cleared
    // at the top of the loop, so its first entry belongs to this round.
    HWND any = Recorder::Get().Log().front().hwnd;
    EXPECT_FALSE(IsWindow(any));
  }
}

TEST_F(WindowTree, UnknownClassAndBadParentFail) {
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // A child needs a live parent. A null parent fails here, and the handle of a destroyed window
  // fails the same way below.
  EXPECT_EQ(MakeChild(nullptr, RECT{0, 0, 10, 10}, 1), nullptr);
  HWND top = MakeTop(RECT{0, 0, 50, 50});
  DestroyWindow(top);
  EXPECT_EQ(MakeChild(top, RECT{0, 0, 10, 10}, 1), nullptr);
}

TEST_F(WindowTree, ClassesRegisterOnceAndAnswerQueries) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TreeTestClass";
  wc.cbWndExtra = 16;
  ATOM atom = RegisterClass(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClass(&wc), 0);  // already there
  WNDCLASS out{};
  ASSERT_TRUE(GetClassInfo(nullptr, "treetestclass", &out));  // names are case-insensitive
  EXPECT_EQ(out.style, wc.style);
  EXPECT_EQ(out.cbWndExtra, 16);
  // The atom from RegisterClass stands in for the class name.
  HWND h = CreateWindowEx(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  char name[32];
  // The result counts characters without the terminator, 13 for "TreeTestClass". The name keeps
  // the case it was registered with, although the lookup above used lower case.
  EXPECT_EQ(GetClassName(h, name, sizeof name), 13);
  EXPECT_STREQ(name, "TreeTestClass");
  EXPECT_EQ(GetClassLongPtr(h, GCL_STYLE), static_cast<ULONG_PTR>(wc.style));
  // A class cannot be removed while a window of it exists, so the same call succeeds only after
  // DestroyWindow.
  EXPECT_FALSE(UnregisterClass("TreeTestClass", nullptr));  // still used
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("TreeTestClass", nullptr));
  EXPECT_FALSE(GetClassInfo(nullptr, "TreeTestClass", &out));
}

TEST_F(WindowTree, ChildrenKeepCreationOrderAndTopLevelWindowsStackNewestFirst) {
  HWND parent = MakeTop(RECT{0, 0, 300, 300});
  HWND c1 = MakeChild(parent, RECT{0, 0, 10, 10}, 1);
  HWND c2 = MakeChild(parent, RECT{0, 0, 10, 10}, 2);
  HWND c3 = MakeChild(parent, RECT{0, 0, 10, 10}, 3);
  // GW_CHILD gives the child at the top of the z-order. New children go in at the bottom, so the
  // first one created is found first and the chain reads c1, c2, c3.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), c1);
  EXPECT_EQ(GetTopWindow(parent), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetNextWindow(c2, GW_HWNDNEXT), c3);
  EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDLAST), c3);
  // SWP_NOMOVE and SWP_NOSIZE make the call ignore the four zeros, so only the z-order changes.
  SetWindowPos(c3, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), c3);
  SetWindowPos(c3, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), c1);
  // A window handle as the second argument means "directly below this window". The order c1, c2,
  // c3 becomes c1, c3, c2.
  SetWindowPos(c3, c1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c3);
  EXPECT_EQ(GetDlgItem(parent, 2), c2);
  EXPECT_EQ(GetDlgCtrlID(c3), 3);
  EXPECT_EQ(GetDlgItem(parent, 99), nullptr);

  HWND topmost = MakeTop(RECT{0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
  HWND later = MakeTop(RECT{0, 0, 10, 10});
  EXPECT_EQ(GetTopWindow(nullptr), topmost);  // topmost windows stay above
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), later);
  // HWND_TOPMOST puts the window at the head of the topmost group, above the one already there,
  // and also sets WS_EX_TOPMOST in its extended style.
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), later);
  EXPECT_TRUE(GetWindowLong(later, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowTree, ParentsOwnersAndAncestors) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND child = MakeChild(top, RECT{0, 0, 100, 100}, 1);
  HWND grand = MakeChild(child, RECT{0, 0, 10, 10}, 2);
  HWND popup = MakeTop(RECT{0, 0, 50, 50}, WS_POPUP, 0, nullptr, grand);  // the owner is the top-level window
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(top), nullptr);
  // GetParent answers with the owner for an owned popup but with the real parent for a child. The
  // owner given was grand, and it was replaced by the top-level window above it.
  EXPECT_EQ(GetParent(popup), top);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetAncestor(grand, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(grand, GA_PARENT), child);
  // GA_PARENT reports the desktop for a top-level window, where GetParent reports null.
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), top);
  EXPECT_TRUE(IsChild(top, grand));
  // Owning a window does not make it a child: IsChild follows parent links only.
  EXPECT_FALSE(IsChild(top, popup));
  EXPECT_FALSE(IsChild(grand, top));
}

TEST_F(WindowTree, DestroyWindowOrder) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND child = MakeChild(top, RECT{0, 0, 100, 100}, 1);
  HWND grand = MakeChild(child, RECT{0, 0, 10, 10}, 2);
  HWND owned = MakeTop(RECT{0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, 0, nullptr, top);
  bool childAliveInParentDestroy = false;
  Recorder::Get().Clear();
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Sampled inside the parent's WM_DESTROY, since the answer is lost once DestroyWindow has
    // returned.
    if (msg == WM_DESTROY && hwnd == top) childAliveInParentDestroy = IsWindow(child) && IsWindow(grand);
    return std::nullopt;
  });
  ASSERT_TRUE(DestroyWindow(top));
  // Handles are kept beside the messages because the order across windows is what counts here.
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Rec& r : Recorder::Get().Log())
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) seen.emplace_back(r.hwnd, r.msg);
  // Owned windows go first and completely. Then WM_DESTROY runs from the parent down to the
  // grandchild, and WM_NCDESTROY runs back up, so a parent gets its last message after its
  // children have had theirs.
  std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY},   {owned, WM_NCDESTROY}, {top, WM_DESTROY},
                                              {child, WM_DESTROY},   {grand, WM_DESTROY},   {grand, WM_NCDESTROY},
                                              {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(childAliveInParentDestroy);
  for (HWND h : {top, child, grand, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTree, CallsOnADestroyedHandleFailQuietly) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  DestroyWindow(h);
  // Drops the messages of creation and destruction, so the empty log expected below speaks only
  // for the calls made on the dead handle.
  Recorder::Get().Clear();
  RECT r{1, 2, 3, 4};
  char text[8] = "x";
  EXPECT_EQ(SendMessage(h, WM_USER, 1, 2), 0);
  EXPECT_FALSE(PostMessage(h, WM_USER, 1, 2));
  EXPECT_FALSE(GetWindowRect(h, &r));
  EXPECT_FALSE(SetWindowText(h, "y"));
  EXPECT_EQ(GetWindowText(h, text, sizeof text), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 0);
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
  EXPECT_EQ(SetFocus(h), nullptr);
  EXPECT_EQ(SetCapture(h), nullptr);
  EXPECT_TRUE(Recorder::Get().Log().empty());
  // A new window may reuse the slot, never the handle.
  HWND again = MakeTop(RECT{0, 0, 50, 50});
  EXPECT_NE(again, h);
  EXPECT_FALSE(IsWindow(h));
  // Values that were never handles are not windows either.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x12345678)));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(-5))));
}

TEST_F(WindowTree, FrameMetricsShapeTheClientArea) {
  // One row gives a style pair and the space its frame takes from each side of a 400 by 300
  // window. For WS_OVERLAPPEDWINDOW the frame is 4 on every side plus a 19 high caption, so the
  // client area is 392 by 273 and starts at 104, 73 on the screen.
  struct Case {
    DWORD style, exStyle;
    int left, top, right, bottom;  // insets of the client area
  } cases[] = {
      {WS_POPUP, 0, 0, 0, 0, 0},
      {WS_POPUP | WS_BORDER, 0, 1, 1, 1, 1},
      {WS_POPUP | WS_CAPTION, 0, 3, 3 + 19, 3, 3},
      {WS_OVERLAPPEDWINDOW, 0, 4, 4 + 19, 4, 4},
      {WS_POPUP | WS_THICKFRAME, 0, 4, 4, 4, 4},
      {WS_POPUP, WS_EX_CLIENTEDGE, 2, 2, 2, 2},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, 3, 3 + 15, 3, 3},
      {WS_POPUP | WS_VSCROLL, 0, 0, 0, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.exStyle);
    HWND h = MakeTop(RECT{100, 50, 500, 350}, c.style, c.exStyle);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.top, 50);
    EXPECT_EQ(cr.right, 400 - c.left - c.right);
    EXPECT_EQ(cr.bottom, 300 - c.top - c.bottom);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x, 100 + c.left);
    EXPECT_EQ(origin.y, 50 + c.top);
    // The reverse direction: the client size grown by the frame must give the window size again.
    // For WS_OVERLAPPEDWINDOW, 0, 0, 392, 273 grows to -4, -23, 396, 277, which is 400 by 300.
    // Left and top turn negative, so differences are compared.
    RECT adj{0, 0, cr.right, cr.bottom};
    // The styles are read back from the window because creation may add bits to those requested,
    // as OverlappedWindowsGetACaption shows.
    AdjustWindowRectEx(&adj, GetWindowLong(h, GWL_STYLE), FALSE, GetWindowLong(h, GWL_EXSTYLE));
    EXPECT_EQ(adj.right - adj.left, 400);
    EXPECT_EQ(adj.bottom - adj.top, 300);
    DestroyWindow(h);
  }
  // The caption height used in the rows above and the screen width that the maximising and
  // full-screen checks count on.
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(WindowTree, AbsurdSizesAreHandled) {
  HWND huge = MakeTop(RECT{0, 0, 200000, 150000});
  ASSERT_TRUE(huge);
  RECT r;
  GetWindowRect(huge, &r);
  EXPECT_EQ(r.right, 200000);
  HDC dc = GetDC(huge);
  ASSERT_TRUE(dc);
  // The rectangle spans 30 billion pixels, far more than the screen can show, and the fill has to
  // return all the same.
  RECT all{0, 0, 200000, 150000};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(huge, dc);
  // Right is less than left, so the width works out as 5 - 10 = -5. The window is still created,
  // and its client area is empty rather than negative.
  HWND negative = MakeTop(RECT{10, 10, 5, 5});
  ASSERT_TRUE(negative);
  GetClientRect(negative, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_TRUE(MoveWindow(negative, 0, 0, -100, -100, TRUE));
  // Handles whatever the calls above left waiting, so that trouble with these sizes would also
  // show up there.
  driver.PumpUntilIdle();
}

TEST_F(WindowTree, OverlappedWindowsGetACaption) {
  HWND h = MakeTop(RECT{0, 0, 200, 100}, WS_OVERLAPPED);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing the masked value demands
  // both, where a plain truth test would pass with one.
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_CLIPSIBLINGS);
}

TEST_F(WindowTree, MoveAndSizeSendPositionMessages) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND child = MakeChild(top, RECT{10, 10, 60, 40}, 1);
  Recorder::Get().Clear();
  MoveWindow(child, 20, 30, 100, 50, TRUE);
  auto msgs =
      Recorder::Get().Messages(child, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  auto sizes = Recorder::Get().Records(child, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // WM_SIZE packs the client width into the low word and the height into the high word. WM_MOVE
  // below carries the position in the same way, relative to the parent's client area.
  EXPECT_EQ(LOWORD(sizes[0].lParam), 100);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 50);
  auto moves = Recorder::Get().Records(child, WM_MOVE);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 20);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 30);

  // A move alone sends no WM_SIZE; WM_WINDOWPOSCHANGING may change the proposal.
  Recorder::Get().Clear();
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    // Only x is changed, so the window must end up at 5, 40 after a request for 40, 40.
    if (hwnd == child && msg == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lParam)->x = 5;
    return std::nullopt;
  });
  SetWindowPos(child, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_FALSE(Contains(Recorder::Get().Messages(child), WM_SIZE));
  RECT r;
  GetWindowRect(child, &r);
  POINT p{r.left, r.top};
  // GetWindowRect answers in screen coordinates, while the request was relative to the parent.
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 40);
}

TEST_F(WindowTree, ShowWindowAndVisibility) {
  HWND top = MakeTop(RECT{0, 0, 300, 300}, WS_POPUP);
  HWND child = MakeChild(top, RECT{0, 0, 10, 10}, 1, WS_CHILD);
  // ShowWindow returns whether the window was visible before the call, not whether the call
  // worked.
  EXPECT_FALSE(ShowWindow(child, SW_SHOW));  // was hidden
  auto shows = Recorder::Get().Records(child, WM_SHOWWINDOW);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wParam, static_cast<WPARAM>(TRUE));
  // The window's own WS_VISIBLE bit is set at once, while IsWindowVisible also requires the
  // parents to be visible. Showing the parent is then enough to make the child count as visible.
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(ShowWindow(child, SW_HIDE));
  EXPECT_NE(GetActiveWindow(), child);  // child windows are never activated
}

TEST_F(WindowTree, MaximiseRestoreAndPlacement) {
  HWND h = MakeTop(RECT{100, 100, 500, 400}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Recorder::Get().Clear();
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  RECT cr;
  GetClientRect(h, &cr);
  EXPECT_EQ(cr.right, 1920);
  // Only the caption is taken from the 1920 by 1080 screen. The client area has the full width, so
  // the side borders of a maximised window lie beyond the screen edges.
  EXPECT_EQ(cr.bottom, 1080 - 19);
  auto sizes = Recorder::Get().Records(h, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  // The last WM_SIZE is the one that describes the final state, however many came before it.
  EXPECT_EQ(sizes.back().wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
  WINDOWPLACEMENT wp{};
  // The caller states the size of the structure before it is passed in.
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // The normal position keeps the rectangle from before maximising, which is where SW_RESTORE puts
  // the window back.
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 400);
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 100);
  EXPECT_EQ(wr.right, 500);
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_NE(GetActiveWindow(), h);
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.top, 100);

  // Placing a window so that its client area covers the screen, as a full-screen player does.
  wp.showCmd = SW_SHOWNORMAL;
  // With a frame of 4 and a caption of 19, the client area starts at -4 + 4 = 0 and -23 + 4 + 19 =
  // 0, and ends at 1924 - 4 = 1920 and 1084 - 4 = 1080.
  wp.rcNormalPosition = RECT{-4, -23, 1924, 1084};
  ASSERT_TRUE(SetWindowPlacement(h, &wp));
  POINT o{0, 0};
  ClientToScreen(h, &o);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  GetClientRect(h, &cr);
  EXPECT_EQ(cr.right, 1920);
  EXPECT_EQ(cr.bottom, 1080);
}

TEST_F(WindowTree, EnableWindowSendsWmEnableOnChange) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND child = MakeChild(top, RECT{0, 0, 10, 10}, 1);
  // The child must hold the focus first, or disabling it would have none to take away.
  SetFocus(child);
  Recorder::Get().Clear();
  // EnableWindow returns whether the window was disabled before the call, so the first call gives
  // FALSE and the second TRUE.
  EXPECT_FALSE(EnableWindow(child, FALSE));  // was enabled
  EXPECT_TRUE(EnableWindow(child, FALSE));   // already disabled: no message
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_EQ(Recorder::Get().Messages(child, {WM_ENABLE}).size(), 1u);
  EXPECT_EQ(GetFocus(), nullptr);  // a disabled window keeps no focus
  EXPECT_TRUE(Contains(Recorder::Get().Messages(child), WM_KILLFOCUS));
  EXPECT_EQ(SetFocus(child), nullptr);  // nor takes it
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(WindowTree, WindowLongs) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  Recorder::Get().Clear();
  // SetWindowLong returns the previous value, which is why the new bit is missing from it.
  LONG old = SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_BORDER);
  EXPECT_FALSE(old & WS_BORDER);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(Recorder::Get().Messages(h, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  SetWindowLongPtr(h, GWLP_USERDATA, 0x1234);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 0x1234);
  // The extra bytes of a dialog-sized class hold the dialog slots.
  LONG_PTR big = static_cast<LONG_PTR>(0x123456789ABLL);
  // The value needs more than 32 bits, so a slot that cut it short would show. It is read back
  // only after DWLP_USER is written, which also reveals slots that overlap.
  SetWindowLongPtr(h, DWLP_MSGRESULT, big);
  SetWindowLongPtr(h, DWLP_USER, 99);
  EXPECT_EQ(GetWindowLongPtr(h, DWLP_MSGRESULT), big);
  EXPECT_EQ(GetWindowLongPtr(h, DWLP_USER), 99);
  EXPECT_EQ(GetWindowLongPtr(h, DLGWINDOWEXTRA), 0);  // past the end
  // The write would start 4 bytes before the end of the extra bytes, and a value of 8 bytes does
  // not fit there. The start alone being in range is not enough.
  EXPECT_EQ(SetWindowLongPtr(h, DLGWINDOWEXTRA - 4, 1), 0);
  EXPECT_EQ(GetWindowLongPtr(h, -1000), 0);
}

// The procedure that SubclassProc passes messages on to. A window procedure is a plain function
// pointer and can capture nothing, so this and the counter live outside the test.
WNDPROC g_oldProc = nullptr;
int g_subclassed = 0;
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 3) {
    ++g_subclassed;
    // Adding 3 to the old procedure's answer makes the result show that both procedures ran: 10
    // from the handler becomes 13.
    return 3 + CallWindowProc(g_oldProc, h, m, w, l);
  }
  return CallWindowProc(g_oldProc, h, m, w, l);
}

TEST_F(WindowTree, SubclassingThroughTheWindowProcedure) {
  // The counter outlives a single run of the test, so it starts from zero here.
  g_subclassed = 0;
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  Recorder::Get().SetHandler([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 3) return 10;
    return std::nullopt;
  });
  g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(SendMessage(h, WM_USER + 3, 0, 0), 13);
  EXPECT_EQ(g_subclassed, 1);
  // Puts the old procedure back, after which the same message gives the bare 10 again.
  SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_oldProc));
  EXPECT_EQ(SendMessage(h, WM_USER + 3, 0, 0), 10);
}

TEST_F(WindowTree, WindowTextAndItsCut) {
  HWND h = MakeTop(RECT{0, 0, 50, 50}, WS_POPUP, 0, nullptr, nullptr, "start");
  EXPECT_EQ(GetWindowTextLength(h), 5);
  ASSERT_TRUE(SetWindowText(h, "h\xC3\xA9llo"));  // "héllo", é in two bytes
  // Lengths count bytes, so the five letters come to 6.
  EXPECT_EQ(GetWindowTextLength(h), 6);
  // The size includes the terminator, and a cut must not split a character. Size 3 leaves room for
  // two bytes, but the second would be half of the é, so only "h" is returned. Size 4 holds both
  // bytes of it, and size 7 fits the whole text exactly.
  struct Case {
    int size;
    const char* want;
  } cases[] = {{0, ""}, {1, ""}, {2, "h"}, {3, "h"}, {4, "h\xC3\xA9"}, {7, "h\xC3\xA9llo"}, {100, "h\xC3\xA9llo"}};
  for (const Case& c : cases) {
    char buf[100];
    // Filled with a visible character so that a missing terminator makes the string comparison
    // fail.
    std::memset(buf, 'x', sizeof buf);
    int n = GetWindowText(h, buf, c.size);
    // With no room even for a terminator the buffer holds no string to compare, so only the return
    // value is checked.
    if (c.size == 0) {
      EXPECT_EQ(n, 0);
      continue;
    }
    EXPECT_STREQ(buf, c.want) << c.size;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.want)));
  }
  SetWindowText(h, nullptr);
  EXPECT_EQ(GetWindowTextLength(h), 0);
}

TEST_F(WindowTree, EnumerationAndFinding) {
  HWND top = MakeTop(RECT{0, 0, 300, 300}, WS_POPUP | WS_VISIBLE, 0, nullptr, nullptr, "Finder Main");
  HWND c1 = MakeChild(top, RECT{0, 0, 10, 10}, 1);
  HWND g1 = MakeChild(c1, RECT{0, 0, 5, 5}, 11);
  HWND c2 = MakeChild(top, RECT{0, 0, 10, 10}, 2, WS_CHILD);
  std::vector<HWND> seen;
  // The lambda captures nothing, so that it can serve as a plain callback. The vector travels
  // through the LPARAM instead.
  auto collect = [](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  };
  EXPECT_TRUE(EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&seen)));
  // The walk goes depth first: g1 follows its parent c1 and comes before c2. Hidden windows such
  // as c2 are included.
  EXPECT_EQ(seen, (std::vector<HWND>{c1, g1, c2}));
  seen.clear();
  auto stopAtFirst = [](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return FALSE;
  };
  // A callback that returns FALSE ends the walk, and the call itself then returns FALSE.
  EXPECT_FALSE(EnumChildWindows(top, stopAtFirst, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen.size(), 1u);
  seen.clear();
  EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
  // Searched rather than compared as a whole, so other top-level windows in the list do no harm.
  // The child c1 must be absent because only top-level windows are listed.
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), top) != seen.end());
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), c1) == seen.end());
  EXPECT_EQ(FindWindow(nullptr, "finder main"), top);
  EXPECT_EQ(FindWindowA(RecClass(), "Finder Main"), top);
  EXPECT_EQ(FindWindow(nullptr, "Nothing like it"), nullptr);
  EXPECT_EQ(FindWindowEx(top, nullptr, RecClass(), nullptr), c1);
  // The search starts after the given child and looks at direct children only, so g1 is passed
  // over although its parent is c1.
  EXPECT_EQ(FindWindowEx(top, c1, RecClass(), nullptr), c2);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(top, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
}

TEST_F(WindowTree, WindowsUnderAPoint) {
  HWND top = MakeTop(RECT{100, 100, 400, 400});
  HWND shown = MakeChild(top, RECT{10, 10, 60, 60}, 1);
  HWND hidden = MakeChild(top, RECT{100, 10, 150, 60}, 2, WS_CHILD);
  HWND disabled = MakeChild(top, RECT{200, 10, 250, 60}, 3, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  // The three lookups treat hidden and disabled children differently. WindowFromPoint passes over
  // both, ChildWindowFromPoint returns both, and the Ex form with its two flags passes over them
  // again. When a child is passed over, the parent under it is the answer.
  struct Case {
    POINT client;
    HWND fromPoint, child, childSkipping;
  } cases[] = {
      {{20, 20}, shown, shown, shown},
      {{120, 20}, top, hidden, top},
      {{220, 20}, top, disabled, top},
      {{5, 200}, top, top, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.x << "," << c.client.y);
    POINT screen = c.client;
    ClientToScreen(top, &screen);
    EXPECT_EQ(WindowFromPoint(screen), c.fromPoint);
    EXPECT_EQ(ChildWindowFromPoint(top, c.client), c.child);
    EXPECT_EQ(ChildWindowFromPointEx(top, c.client, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED), c.childSkipping);
  }
  // A point outside the parent's client area gives null, not the parent.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{-5, 5}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{1900, 1070}), nullptr);
}

TEST_F(WindowTree, MappingPointsBetweenWindows) {
  HWND top = MakeTop(RECT{100, 100, 400, 400}, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = MakeChild(top, RECT{10, 20, 60, 60}, 1);
  POINT pts[2] = {{0, 0}, {5, 5}};
  // The result packs the shift that was applied, x in the low word and y in the high word. Both
  // are read as signed shorts because a shift can be negative. Here 5, 5 moves by 10, 20.
  int r = MapWindowPoints(child, top, pts, 2);
  EXPECT_EQ(pts[0].x, 10);
  EXPECT_EQ(pts[0].y, 20);
  EXPECT_EQ(pts[1].x, 15);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(r)), 10);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(r)), 20);
  POINT s{0, 0};
  // A null target means screen coordinates. The sum is the window's position, its 1 pixel border
  // and the child's offset: 100 + 1 + 10 = 111 and 100 + 1 + 20 = 121.
  MapWindowPoints(child, nullptr, &s, 1);
  EXPECT_EQ(s.x, 100 + 1 + 10);
  EXPECT_EQ(s.y, 100 + 1 + 20);
  ScreenToClient(child, &s);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
}

TEST_F(WindowTree, SetParentMovesAWindowBetweenParentsAndToTheTop) {
  HWND a = MakeTop(RECT{0, 0, 300, 300});
  HWND b = MakeTop(RECT{400, 0, 700, 300});
  HWND child = MakeChild(a, RECT{10, 10, 60, 60}, 1);
  // SetParent returns the previous parent on success and null when it refuses, as the last check
  // of this test shows.
  EXPECT_EQ(SetParent(child, b), a);
  EXPECT_EQ(GetParent(child), b);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
  RECT r;
  GetWindowRect(child, &r);
  // The offset of 10 within the parent is kept, so the screen position becomes 400 + 10.
  EXPECT_EQ(r.left, 410);  // the same place in the new parent
  // No parent: the window stands on the desktop, as the player's full-screen mode does.
  SetParent(child, nullptr);
  EXPECT_EQ(GetAncestor(child, GA_PARENT), GetDesktopWindow());
  MoveWindow(child, 0, 0, 1920, 1080, TRUE);
  SetWindowPos(child, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Once it stands on the desktop the window takes part in the top-level z-order, so HWND_TOPMOST
  // lifts it above both a and b.
  EXPECT_EQ(GetTopWindow(nullptr), child);
  EXPECT_EQ(WindowFromPoint(POINT{500, 500}), child);
  SetParent(child, a);
  EXPECT_EQ(GetParent(child), a);
  EXPECT_EQ(SetParent(child, child), nullptr);  // not into itself
}

TEST_F(WindowTree, LayeredWindowAttributes) {
  HWND plain = MakeTop(RECT{0, 0, 50, 50});
  // The call needs WS_EX_LAYERED on the window, which this one lacks.
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 100, LWA_ALPHA));
  HWND tip = MakeTop(RECT{0, 0, 50, 50}, WS_POPUP);
  // The layered style may be added after creation, and must be in place before the attributes are
  // set.
  SetWindowLong(tip, GWL_EXSTYLE, GetWindowLong(tip, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  ASSERT_TRUE(SetLayeredWindowAttributes(tip, 0, 255 - 140, LWA_ALPHA));
  BYTE alpha = 0;
  DWORD flags = 0;
  // The colour key is not wanted, so null is passed for it. The alpha read back is 255 - 140 =
  // 115.
  ASSERT_TRUE(GetLayeredWindowAttributes(tip, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 115);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
}

}  // namespace
