// The CDC family on windows (CPaintDC in OnPaint, CClientDC outside it, CWindowDC on the frame),
// the GDI object classes, dialogs, menus and prompts taken from the current resource module, and
// the application's message loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ids.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/res/Resources.h"
#include "platform/user/TestDriver.h"

namespace {

class Canvas : public CWnd {
 public:
  int paints = 0;
  HGDIOBJ penBefore = nullptr, penRestored = nullptr;

 protected:
  afx_msg void OnPaint() {
    ++paints;
    CPaintDC dc(this);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 128, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    penBefore = oldPen ? oldPen->m_hObject : nullptr;
    dc.Rectangle(10, 10, 50, 40);  // red frame, green inside
    penRestored = dc.SelectObject(oldPen)->m_hObject;
    dc.SelectObject(oldBrush);
  }
  afx_msg BOOL OnEraseBkgnd(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(255, 255, 255));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Canvas, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class DrawingAndResources : public ::testing::Test {
 protected:
  user::TestDriver driver;
};

TEST_F(DrawingAndResources, PaintClientAndWindowDcs) {
  Canvas c;
  ASSERT_TRUE(
      c.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE | WS_BORDER, CRect(0, 0, 102, 82), nullptr, 0));
  driver.PumpUntilIdle();
  EXPECT_GE(c.paints, 1);
  EXPECT_NE(c.penBefore, nullptr);  // the DC's own pen came back from SelectObject
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(c.m_hWnd, true, &w, &h);
  ASSERT_EQ(w, 100);
  EXPECT_EQ(px[10 * w + 20] & 0xFFFFFF, 0xFF0000u);  // the frame
  EXPECT_EQ(px[20 * w + 20] & 0xFFFFFF, 0x008000u);  // the fill
  EXPECT_EQ(px[60 * w + 80] & 0xFFFFFF, 0xFFFFFFu);  // the erased background
  // An XOR line drawn outside WM_PAINT, then drawn again, leaves the pixels as they were.
  auto before = px;
  {
    CClientDC dc(&c);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* old = dc.SelectObject(&pen);
    for (int i = 0; i < 2; ++i) {
      int oldRop = dc.SetROP2(R2_XORPEN);
      dc.MoveTo(30, 0);
      dc.LineTo(30, 80);
      dc.SetROP2(oldRop);
      if (i == 0) {
        auto mid = user::TestDriver::ReadPixels(c.m_hWnd, true, &w, &h);
        EXPECT_EQ(mid[60 * w + 30] & 0xFFFFFF, 0x000000u);  // white XOR white
        EXPECT_EQ(mid[20 * w + 30] & 0xFFFFFF, 0xFF7FFFu);  // white XOR green
      }
    }
    dc.SelectObject(old);
  }
  EXPECT_EQ(user::TestDriver::ReadPixels(c.m_hWnd, true, &w, &h), before);
  // The window DC reaches the border, outside the client area.
  {
    CWindowDC dc(&c);
    dc.SetPixel(0, 0, RGB(0, 0, 255));
  }
  auto whole = user::TestDriver::ReadPixels(c.m_hWnd, false, &w, &h);
  EXPECT_EQ(w, 102);
  EXPECT_EQ(whole[0] & 0xFFFFFF, 0x0000FFu);
  c.DestroyWindow();
}

TEST_F(DrawingAndResources, GdiObjectClassesOwnTheirHandles) {
  CDC screen;
  ASSERT_TRUE(screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
  CBitmap bm;
  ASSERT_TRUE(bm.CreateCompatibleBitmap(&screen, 16, 8));
  BITMAP info{};
  bm.GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 8);
  CBitmap* old = mem.SelectObject(&bm);
  mem.FillSolidRect(0, 0, 16, 8, RGB(1, 2, 3));
  EXPECT_EQ(mem.GetPixel(15, 7), RGB(1, 2, 3));
  mem.SelectObject(old);
  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateEllipticRgn(5, 5, 25, 25);
  both.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(both.PtInRegion(1, 1));
  EXPECT_TRUE(both.PtInRegion(15, 15));
  EXPECT_FALSE(both.PtInRegion(24, 1));
  CRect box;
  both.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 25, 25));
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, "MS Sans Serif"));
  LOGFONT lf{};
  font.GetLogFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  // Deleting a held object frees its handle; the object can then hold another.
  HGDIOBJ first = a.m_hObject;
  EXPECT_TRUE(a.DeleteObject());
  EXPECT_EQ(a.m_hObject, nullptr);
  EXPECT_EQ(GetObjectType(first), 0u);
}

// A language module of its own: the same ids as the built-in one, other texts.
class Module {
 public:
  Module() {
    path_ =
        (std::filesystem::temp_directory_path() / ("montaro_mfc_lang_" + std::to_string(getpid()) + ".dat")).string();
    std::ofstream(path_)
        << "STRINGTABLE\nBEGIN\n  61001 \"Projekt speichern?\"\nEND\n"
           "101 DIALOGEX 0, 0, 120, 60\nSTYLE DS_SETFONT | WS_POPUP | WS_CAPTION\nCAPTION \"Klein\"\n"
           "FONT 8, \"MS Sans Serif\"\nBEGIN\n  DEFPUSHBUTTON \"Gut\", IDOK, 7, 40, 50, 14\nEND\n"
           "200 MENU\nBEGIN\n  POPUP \"Kontext\"\n  BEGIN\n    MENUITEM \"&Offnen\", 3001\n  END\nEND\n";
    handle_ = res::LoadModule(path_.c_str());
  }
  ~Module() {
    res::FreeModule(handle_);
    std::filesystem::remove(path_);
  }
  HINSTANCE handle() const { return handle_; }

 private:
  std::string path_;
  HINSTANCE handle_ = nullptr;
};

TEST_F(DrawingAndResources, DialogsMenusAndStringsComeFromTheCurrentResourceModule) {
  Module lang;
  ASSERT_NE(lang.handle(), nullptr) << res::LastLoadError();
  HINSTANCE builtin = AfxGetResourceHandle();
  struct Case {
    HINSTANCE module;
    const char* caption;
    const char* okText;
    const char* menuItem;
  } cases[] = {{builtin, "", "OK", "&Open\tCtrl+O"}, {lang.handle(), "Klein", "Gut", "&Offnen"}};
  for (const Case& k : cases) {
    AfxSetResourceHandle(k.module);
    CDialog dlg(IDD_SMALL);
    ASSERT_TRUE(dlg.Create(IDD_SMALL));
    CString caption, ok;
    dlg.GetWindowText(caption);
    dlg.GetDlgItemText(IDOK, ok);
    EXPECT_EQ(caption, k.caption);
    EXPECT_EQ(ok, k.okText);
    dlg.DestroyWindow();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_CONTEXT));
    CString item;
    menu.GetSubMenu(0)->GetMenuString(ID_OPEN, item, MF_BYCOMMAND);
    EXPECT_EQ(item, k.menuItem);
  }
  CString text;
  EXPECT_TRUE(text.LoadString(61001));
  EXPECT_EQ(text, "Projekt speichern?");
  AfxSetResourceHandle(builtin);
  EXPECT_FALSE(text.LoadString(61001));
}

TEST_F(DrawingAndResources, TheApplicationLoopRunsUntilQuitAndEndsThroughExitInstance) {
  CWinApp* app = AfxGetApp();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(AfxGetThread(), app);
  Canvas c;
  ASSERT_TRUE(c.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0));
  c.paints = 0;
  c.Invalidate();
  AfxPostQuitMessage(7);
  // Painting waits for an empty queue: the quit message ends the loop first.
  EXPECT_EQ(app->Run(), 7);
  driver.PumpUntilIdle();
  EXPECT_EQ(c.paints, 1);
  c.DestroyWindow();
}

}  // namespace
