// The hyperlink static: its colours while hovered, after opening and after a failed open, the
// target taken from a string resource or the control's text, and statics that are no text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "ControlTestSupport.h"
#include "ReUse/Control/StatLink/StatLink.h"

namespace {

// Puts a stand-in desktop opener first on PATH: it writes its argument into a file, or there is
// none at all (every open fails).
class FakeOpener {
 public:
  explicit FakeOpener(bool present) {
    dir_ = std::filesystem::temp_directory_path() / ("montaro_opener_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    if (present) {
      auto script = dir_ / "xdg-open";
      std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (dir_ / "opened.txt").string() << "\"\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    const char* old = std::getenv("PATH");
    oldPath_ = old ? old : "";
    ::setenv("PATH", dir_.c_str(), 1);
  }
  ~FakeOpener() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  // What the opener was given (waits a little for it to run).
  std::string Opened() const {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(dir_ / "opened.txt");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

 private:
  std::filesystem::path dir_;
  std::string oldPath_;
};

class StatLinkTest : public controltest::ControlTest {
 protected:
  void Make(CStaticLink& link, UINT id, const char* text, DWORD style = SS_LEFT) {
    ASSERT_TRUE(link.Create(text, WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 200, 30), &parent, id));
    driver.PumpUntilIdle();
  }
};

TEST_F(StatLinkTest, HoverTurnsRedUntilTheCursorLeaves) {
  CStaticLink link("https://example.invalid/");
  Make(link, 1200, "Visit");
  EXPECT_EQ(link.m_crLink, CStaticLink::kColorUnvisited);
  driver.MouseMove(link.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(link.m_bHover);
  EXPECT_EQ(link.m_crLink, CStaticLink::kColorHover);
  link.SendMessage(WM_TIMER, link.m_nLinkTimer, 0);  // the poll while the cursor is still over it
  EXPECT_TRUE(link.m_bHover);
  driver.MouseMove(parent.m_hWnd, POINT{250, 150});
  link.SendMessage(WM_TIMER, link.m_nLinkTimer, 0);
  driver.PumpUntilIdle();
  EXPECT_FALSE(link.m_bHover);
  EXPECT_EQ(link.m_crLink, CStaticLink::kColorUnvisited);
}

TEST_F(StatLinkTest, TheTargetComesFromTheLinkTheStringOfTheIdOrTheText) {
  struct Case {
    const char* url;
    UINT id;  // 109 names a string of the built-in module: "Untitled"
    const char* text;
    const char* opened;
  } cases[] = {{"https://example.invalid/a", 1201, "Text", "https://example.invalid/a"},
               {nullptr, 109, "Text", "Untitled"},
               {nullptr, 1202, "docs/readme.txt", "docs/readme.txt"}};
  for (const Case& c : cases) {
    FakeOpener opener(true);
    CStaticLink link(c.url);
    Make(link, c.id, c.text);
    driver.Click(link.m_hWnd, POINT{5, 5});
    driver.PumpUntilIdle();
    EXPECT_EQ(opener.Opened(), c.opened);
    EXPECT_EQ(link.m_crLink, CStaticLink::kColorVisited);
    link.DestroyWindow();
  }
}

TEST_F(StatLinkTest, AFailedOpenKeepsTheColourAndAnEmptyTargetStaysSilent) {
  FakeOpener none(false);
  CStaticLink link("https://example.invalid/");
  Make(link, 1203, "Visit");
  link.m_crLink = CStaticLink::kColorHover;
  link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(link.m_crLink, CStaticLink::kColorHover);
  CStaticLink empty;
  ASSERT_TRUE(empty.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 40, 200, 60), &parent, 1204));
  empty.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(empty.m_link.m_strUrl.IsEmpty());
  EXPECT_EQ(empty.m_crLink, CStaticLink::kColorUnvisited);
  EXPECT_EQ(CHyperlinkUrl().Navigate(), nullptr);
}

// The desktop opener has options of its own: a target that would read as one is refused before
// anything starts, and the link keeps its colour as after any failed open.
TEST_F(StatLinkTest, ATargetThatReadsAsAnOptionIsRefused) {
  FakeOpener opener(true);
  for (const char* target : {"--help", "-x", "--manual"}) {
    CHyperlinkUrl url(target);
    EXPECT_LE(reinterpret_cast<INT_PTR>(url.Navigate()), 32) << target;
  }
  CStaticLink link;
  Make(link, 1208, "--version");
  link.m_crLink = CStaticLink::kColorHover;
  link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(link.m_crLink, CStaticLink::kColorHover);
  // An ordinary target still opens.
  EXPECT_GT(reinterpret_cast<INT_PTR>(CHyperlinkUrl("docs/a-b.txt").Navigate()), 32);
  EXPECT_EQ(opener.Opened(), "docs/a-b.txt");
}

TEST_F(StatLinkTest, OnlyTextStaticsTakeTheLinkColours) {
  CStaticLink text, icon;
  Make(text, 1205, "Visit");
  ASSERT_TRUE(icon.Create("", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(10, 40, 40, 70), &parent, 1206));
  CClientDC dc(&text);
  EXPECT_EQ(icon.CtlColor(&dc, CTLCOLOR_STATIC), nullptr);
  EXPECT_EQ(text.CtlColor(&dc, CTLCOLOR_STATIC), static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH)));
  EXPECT_EQ(dc.GetTextColor(), CStaticLink::kColorUnvisited);
  EXPECT_NE(text.m_fontLink.GetSafeHandle(), nullptr);
  EXPECT_TRUE(
      text.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(text.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_TRUE(g_bLinkCursorLoaded);
}

TEST_F(StatLinkTest, ALinkMadeToDeleteItselfGoesWithItsWindow) {
  auto* link = new CStaticLink("https://example.invalid/", TRUE);
  Make(*link, 1207, "Visit");
  link->DestroyWindow();  // ASan reports the object if it stays
}

}  // namespace
