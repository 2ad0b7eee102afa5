// The storyboard as a user sees it after building a project in the real editor: a wide video and a
// tall still, made by the program folder's own tools, added to the timeline from the clip bin, a
// transition set between them through the gallery; the strip's pictures and the preview's sample
// are read back from the storyboard's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Montaro/Panels/StoryBoardDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/PixelBounds.h"

namespace {

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

// What the storyboard shows, in its client coordinates.
struct BoardLook {
  HWND board = nullptr;
  std::vector<RECT> clipCells;
  RECT preview{};
};

BoardLook LookAtBoard(e2e::Editor& editor) {
  return editor.OnUi([&] {
    BoardLook look;
    CQorEditorDlg& main = editor.Main();
    CDataManDlg* host = main.m_children ? main.m_children->TaskPanelHost() : nullptr;
    CStoryBoardDlg* board = host && host->m_pPanels ? host->m_pPanels->m_dlgStoryBoard.get() : nullptr;
    if (!board || !board->GetSafeHwnd()) return look;
    look.board = board->GetSafeHwnd();
    for (INT_PTR i = 0; i < board->m_arrClipCells.GetSize(); ++i) {
      const Gdiplus::RectF& c = board->m_arrClipCells[i];
      look.clipCells.push_back(RECT{static_cast<LONG>(c.X) + board->m_nScrollX, static_cast<LONG>(c.Y),
                                    static_cast<LONG>(c.X + c.Width) + board->m_nScrollX,
                                    static_cast<LONG>(c.Y + c.Height)});
    }
    look.preview = board->m_rcPreview;
    return look;
  });
}

double Ratio(const RECT& r) {
  return r.bottom > r.top ? static_cast<double>(r.right - r.left) / (r.bottom - r.top) : 0.0;
}

TEST(EndToEndStoryboard, ClipAndSamplePicturesKeepTheirShape) {
  e2e::MediaMaker maker(UserFiles());
  const std::string wide = maker.Video(
      "wide.mp4",
      e2e::VideoSpec{.seconds = 4, .width = 320, .height = 180, .fps = 10, .colour = "0xC03020", .toneHz = 0});
  ASSERT_FALSE(wide.empty()) << maker.LastLog();
  const std::string tall = maker.Png("tall.png", 90, 160, "0x2050D0");
  ASSERT_FALSE(tall.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({wide, tall});
  editor.AddToTimeline(0);
  editor.MenuCommand(ID_GOTO_END);
  editor.AddToTimeline(1);
  editor.SetTransition(0, "Dissolve");
  ASSERT_GT(editor.Transitions().at(0).second, 0) << "No transition was set";
  ASSERT_TRUE(editor.Idle());

  const BoardLook look = LookAtBoard(editor);
  ASSERT_NE(look.board, nullptr);
  ASSERT_GE(look.clipCells.size(), 3u);  // two clips and the empty cell
  editor.SavePicture(look.board, "storyboard.png");
  int w = 0, h = 0;
  const std::vector<uint32_t> px = user::TestDriver::ReadPixels(look.board, true, &w, &h);
  ASSERT_FALSE(px.empty());

  // Each clip's picture in its own shape, as large as the square cell holds it, centred.
  struct Clip {
    uint32_t colour;
    double ratio;
  };
  const Clip clips[] = {{0xC03020, 16.0 / 9.0}, {0x2050D0, 9.0 / 16.0}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RECT cell = look.clipCells[static_cast<size_t>(i)];
    const uint32_t c = clips[i].colour;
    const RECT shown = usertest::PixelBounds(px, w, h, cell, [&](int r, int g, int b) {
      return std::abs(r - static_cast<int>((c >> 16) & 0xFF)) < 40 &&
             std::abs(g - static_cast<int>((c >> 8) & 0xFF)) < 40 && std::abs(b - static_cast<int>(c & 0xFF)) < 40;
    });
    ASSERT_GT(shown.right, shown.left) << "The clip's picture is not in its cell";
    EXPECT_NEAR(Ratio(shown), clips[i].ratio, 0.06);
    EXPECT_NEAR(std::max(shown.right - shown.left, shown.bottom - shown.top), cell.right - cell.left, 1);
    EXPECT_NEAR((shown.left + shown.right) / 2.0, (cell.left + cell.right) / 2.0, 1.0);
    EXPECT_NEAR((shown.top + shown.bottom) / 2.0, (cell.top + cell.bottom) / 2.0, 1.0);
  }

  // The transition's sample (a 4:3 picture) across the square preview area, black above and below.
  const RECT sample = usertest::PixelBounds(px, w, h, look.preview, [](int r, int g, int b) { return r + g + b > 30; });
  ASSERT_GT(sample.right, sample.left) << "No sample picture in the preview";
  EXPECT_NEAR(Ratio(sample), 4.0 / 3.0, 0.03);
  EXPECT_EQ(sample.left, look.preview.left);
  EXPECT_EQ(sample.right, look.preview.right);
  EXPECT_GT(sample.top, look.preview.top + 10);
}

}  // namespace
