// The colour, gradient and transparency pickers: what they return on Ok and Cancel, the eyedropper
// over the query window's picture, the gradient's stops and type list, and the transparency
// preview.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "ClipConfigTestApp.h"
#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/ClipConfig/ClipConfigPickers.h"
#include "Montaro/ClipConfig/GradientConfigDlg.h"
#include "Montaro/ClipConfig/SelectColorDlg.h"
#include "Montaro/ClipConfig/TransparencyDlg.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;

ClipConfigTestApp theApp;

namespace {

// Compares channel by channel, with the limit inclusive: 104 against 107 passes at the default
// tolerance, 108 does not. One channel too far off fails the whole colour, however well the other
// two match.
bool Near(COLORREF a, COLORREF b, int tolerance = 3) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A window that answers the picture query with a picture of its own (or with none).
class PictureOwner : public CDialog {
 public:
  PictureOwner() : CDialog(360) {}
  // Borrowed, not owned: the bitmap must outlive the queries. Left null, the window still answers
  // but hands over no picture.
  Gdiplus::Bitmap* picture = nullptr;
  int queries = 0;

 protected:
  // lParam carries the address of the asker's image pointer, and the answer is written through it.
  // The return value is 1 even when the picture is null, so the asker has to look at the pointer
  // to tell the two cases apart.
  afx_msg LRESULT OnQuery(WPARAM, LPARAM lParam) {
    ++queries;
    *reinterpret_cast<Gdiplus::Image**>(lParam) = picture;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PictureOwner, CDialog)
ON_MESSAGE(UM_QUERY_PICK_COLOR, OnQuery)
END_MESSAGE_MAP()

class PickerTest : public usertest::UserTest {};

}  // namespace

TEST_F(PickerTest, TheEyedropperEndsWithTheColourDrawnUnderThePointer) {
  // Left half blue, right half orange.
  Gdiplus::Bitmap bmp(40, 20, Gdiplus::PixelFormat32bppARGB);
  {
    // The inner scope destroys the Graphics before the bitmap is handed to the owner window, so
    // drawing is finished by then.
    Gdiplus::Graphics g(&bmp);
    Gdiplus::SolidBrush blue(Gdiplus::Color(255, 0, 0, 255));
    Gdiplus::SolidBrush orange(Gdiplus::Color(255, 255, 128, 0));
    g.FillRectangle(&blue, 0, 0, 20, 20);
    g.FillRectangle(&orange, 20, 0, 20, 20);
  }
  PictureOwner owner;
  owner.picture = &bmp;
  ASSERT_TRUE(owner.Create(360));
  struct Case {
    double fx;  // where in the picture, as a share of its width
    COLORREF expected;
  };
  // A quarter and three quarters of the width fall in the middle of each half, source columns 10
  // and 30. That keeps the sample away from the edge at column 20, where scaling could blend the
  // two colours.
  for (const Case c : {Case{0.25, RGB(0, 0, 255)}, Case{0.75, RGB(255, 128, 0)}}) {
    CSelectColorDlg dlg;
    dlg.m_hQueryWnd = owner.m_hWnd;
    std::atomic<bool> swatch{false};
    // The driver has to exist before DoModal, which does not return until the dialog ends. It is
    // declared after the dialog and the flag its callback uses, so it is destroyed before them.
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      // A failed ASSERT inside the lambda leaves only the lambda; the test body carries on.
      ASSERT_NE(h, nullptr);
      const CRect pic = dlg.m_rcPicture;
      const POINT p{pic.left + static_cast<int>(pic.Width() * c.fx), pic.top + pic.Height() / 2};
      user::TestDriver d;
      d.MouseMove(h, p);
      d.PumpUntilIdle();
      // Sampled between the move and the click, because the click ends the dialog. Two pixels in
      // from the corner avoids the swatch's outline.
      swatch = Near(ClientPixel(h, dlg.m_rcSwatch.left + 2, dlg.m_rcSwatch.top + 2), c.expected);
      d.Click(h, p);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(Near(dlg.m_clrCurrent, c.expected)) << std::hex << dlg.m_clrCurrent;
    EXPECT_TRUE(swatch);
  }
  EXPECT_EQ(owner.queries, 2);
  owner.DestroyWindow();
}

TEST_F(PickerTest, TheEyedropperIsTheShippedCursorFileOrTheCrossWithoutIt) {
  Gdiplus::Bitmap bmp(40, 20, Gdiplus::PixelFormat32bppARGB);
  PictureOwner owner;
  owner.picture = &bmp;
  ASSERT_TRUE(owner.Create(360));
  // A system cursor loaded with a null instance is shared, so its handle can be compared directly
  // with the one the dialog holds.
  const HCURSOR cross = ::LoadCursor(nullptr, IDC_CROSS);
  struct Case {
    CString file;
    bool fromFile;
  } cases[] = {{MONTARO_SOURCE_DIR "/data/Datas/Cursors/Images/pick.cur", true}, {"/nowhere/pick.cur", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.GetString());
    HCURSOR shown = nullptr, loaded = nullptr;
    {
      // The inner scope destroys the dialog before the checks below, which look at what became of
      // its cursor. Both handles are therefore copied out while it is open.
      CSelectColorDlg dlg;
      dlg.m_hQueryWnd = owner.m_hWnd;
      dlg.m_strCursorFile = c.file;
      ModalDriver drive("#32770", nullptr, [&](HWND h) {
        ASSERT_NE(h, nullptr);
        user::TestDriver d;
        d.MouseMove(h, dlg.m_rcPicture.CenterPoint());
        d.PumpUntilIdle();
        shown = ::GetCursor();
        loaded = dlg.m_hPickCursor;
        d.Click(h, dlg.m_rcPicture.CenterPoint());  // picks and ends the dialog
      });
      EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    ASSERT_TRUE(loaded);
    EXPECT_EQ(shown, loaded);
    // Holds in both directions: the file case must not end up with the cross, and the missing path
    // must.
    EXPECT_EQ(loaded == cross, !c.fromFile);
    if (c.fromFile) {
      // The shipped eyedropper points with its tip at the bottom left; it goes with the dialog.
      EXPECT_NE(::GetCursor(), loaded);
      ICONINFO info{};
      // GetIconInfo fails on a destroyed handle, which is how the cursor's release is observed.
      EXPECT_FALSE(::GetIconInfo(loaded, &info));
    }
  }
  // The shipped cursor itself: 32 x 32, its hot spot at the tip.
  HCURSOR pick = ::LoadCursorFromFile(MONTARO_SOURCE_DIR "/data/Datas/Cursors/Images/pick.cur");
  ASSERT_TRUE(pick);
  ICONINFO info{};
  // GetIconInfo creates copies of the mask and colour bitmaps that the caller owns, hence the two
  // deletions below besides destroying the cursor.
  ASSERT_TRUE(::GetIconInfo(pick, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 30u);
  ::DeleteObject(info.hbmMask);
  ::DeleteObject(info.hbmColor);
  ::DestroyCursor(pick);
  owner.DestroyWindow();
}

TEST_F(PickerTest, WithoutAPictureOnlyTheStandardColourDialogShows) {
  PictureOwner owner;  // answers, but with no picture
  ASSERT_TRUE(owner.Create(360));
  for (const bool take : {true, false}) {
    CSelectColorDlg dlg;
    dlg.m_hQueryWnd = owner.m_hWnd;
    dlg.m_clrCurrent = RGB(1, 2, 3);
    // Starts as true so that the check below fails if the callback never gets to store a result.
    std::atomic<bool> ownShown{true};
    ModalDriver drive("#32770", "Color", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      // The dialog's own window stays hidden behind the standard one.
      ownShown = dlg.m_hWnd && ::IsWindowVisible(dlg.m_hWnd);
      ClickAt(h, ChildRect(h, take ? IDOK : IDCANCEL).CenterPoint());
    });
    EXPECT_EQ(dlg.DoModal(), take ? IDOK : IDCANCEL);
    EXPECT_FALSE(ownShown);
    if (!take) {
      EXPECT_EQ(dlg.m_clrCurrent, RGB(1, 2, 3));
    }
  }
  owner.DestroyWindow();
}

TEST_F(PickerTest, GradientOkWithoutChangesReturnsTypeZeroAndTheStartingColours) {
  struct Case {
    COLORREF first, second;  // 0 and 0: the opener sets nothing
    COLORREF expect1, expect2;
  };
  // A COLORREF holds red in its lowest byte, so the defaults 0x0000FF and 0x00FF00 are red and
  // green.
  for (const Case c : {Case{0, 0, 0x0000FF, 0x00FF00}, Case{0x112233, 0x445566, 0x112233, 0x445566}}) {
    COLORREF a = c.first, b = c.second;
    // Any value but 0 would do: it shows that Ok really writes the type.
    int type = 3;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ClickAt(h, ChildRect(h, IDOK).CenterPoint());
    });
    EXPECT_TRUE(ChooseGradientWithDialog(nullptr, &a, &b, &type));
    EXPECT_EQ(a, c.expect1);
    EXPECT_EQ(b, c.expect2);
    EXPECT_EQ(type, 0);
  }
  // Cancel writes nothing back.
  COLORREF a = 5, b = 6;
  int type = 2;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ClickAt(h, ChildRect(h, IDCANCEL).CenterPoint());
  });
  EXPECT_FALSE(ChooseGradientWithDialog(nullptr, &a, &b, &type));
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 6u);
  EXPECT_EQ(type, 2);
}

TEST_F(PickerTest, GradientBarStopsAndTypeList) {
  CGradientConfigDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_GRADIENTCONFIGDLG));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CRect client;
  dlg.GetClientRect(&client);
  const CRect color = ChildRect(dlg.m_hWnd, IDC_GRADIENT_COLOR);
  EXPECT_EQ(dlg.m_rcBar, CRect(20, color.top - 65, client.right - 20, color.top - 45));
  EXPECT_EQ(dlg.m_rcType, ChildRect(dlg.m_hWnd, IDC_GRADIENT_TYPE));
  ASSERT_EQ(dlg.m_arrTypeNames.GetSize(), 4);
  EXPECT_STREQ(dlg.m_arrTypeNames[2], "Center to edge");
  EXPECT_FALSE(dlg.m_dlgTypeList.IsWindowVisible());
  // The bar runs from red at the left to green at the right; the stops' squares sit under it.
  const int y = dlg.m_rcBar.CenterPoint().y;
  // One pixel in, the gradient has already moved slightly towards the other stop, so the tolerance
  // is wider than usual.
  EXPECT_TRUE(Near(ClientPixel(dlg.m_hWnd, dlg.m_rcBar.left + 1, y), RGB(255, 0, 0), 12));
  EXPECT_TRUE(Near(ClientPixel(dlg.m_hWnd, dlg.m_rcBar.right - 2, y), RGB(0, 255, 0), 12));
  EXPECT_EQ(dlg.StopSquare(1),
            CRect(dlg.m_rcBar.right - 5, dlg.m_rcBar.bottom + 10, dlg.m_rcBar.right + 5, dlg.m_rcBar.bottom + 20));
  EXPECT_EQ(ClientPixel(dlg.m_hWnd, dlg.StopSquare(1).CenterPoint().x, dlg.StopSquare(1).CenterPoint().y),
            RGB(0, 255, 0));
  EXPECT_EQ(dlg.m_btnColor.GetColor(), 0x0000FFu);

  // Pressing the second square makes it current; a colour taken from the picker goes to it.
  driver.Click(dlg.m_hWnd, dlg.StopSquare(1).CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg.m_nCurStop, 1);
  EXPECT_EQ(dlg.m_btnColor.GetColor(), 0x00FF00u);
  dlg.m_btnColor.SetColor(RGB(10, 20, 30));
  // Stands in for the picker's own notification, with the colour in WPARAM and the control id in
  // LPARAM. SendMessage returns after handling, so the stops can be checked without pumping.
  dlg.SendMessage(UM_COLOR_SELENDOK, RGB(10, 20, 30), IDC_GRADIENT_COLOR);
  EXPECT_EQ(dlg.m_arrStops[1].color, RGB(10, 20, 30));
  EXPECT_EQ(dlg.m_arrStops[0].color, 0x0000FFu);

  // The type list drops down under the type box; choosing closes it and shows the new type.
  driver.Click(dlg.m_hWnd, dlg.m_rcType.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_TRUE(dlg.m_dlgTypeList.IsWindowVisible());
  EXPECT_EQ(dlg.m_rcTypeList,
            CRect(dlg.m_rcType.left, dlg.m_rcType.bottom + 1, dlg.m_rcType.right, dlg.m_rcType.bottom + 161));
  EXPECT_EQ(dlg.m_dlgTypeList.m_nItemCount, 4);
  // Guards the access to cell 3 below; there may be more cells than items.
  ASSERT_GE(dlg.m_dlgTypeList.m_arrCells.GetSize(), 4);
  const Gdiplus::RectF cell = dlg.m_dlgTypeList.m_arrCells[3];
  driver.Click(dlg.m_dlgTypeList.m_hWnd,
               POINT{static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2)});
  driver.PumpUntilIdle();
  EXPECT_FALSE(dlg.m_dlgTypeList.IsWindowVisible());
  EXPECT_EQ(dlg.m_nGradientType, 3);
  dlg.DestroyWindow();
}

TEST_F(PickerTest, TransparencyPreviewFadesTheInnerSquare) {
  struct Case {
    int transparency;
    COLORREF inner;
  };
  // At 50 each channel lies halfway between the two ends: (104+165)/2, (251+74)/2 and (79+255)/2
  // give 134.5, 162.5 and 167, hence 135, 163, 167.
  for (const Case c : {Case{0, RGB(104, 251, 79)}, Case{100, RGB(165, 74, 255)}, Case{50, RGB(135, 163, 167)}}) {
    CTransparencyDlg dlg;
    // Set before Create, so that the slider position checked below comes from this value.
    dlg.m_nTransparency = c.transparency;
    ASSERT_TRUE(dlg.Create(IDD_TRANSPARENCYDLG));
    dlg.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
    EXPECT_EQ(dlg.m_sldTransparency.GetPos(), c.transparency);
    const CRect r = dlg.PreviewRect();
    EXPECT_EQ(r.Width(), 100);
    // The top of the square lies under the slider; its lower part shows.
    EXPECT_EQ(ClientPixel(dlg.m_hWnd, r.left + 5, r.bottom - 5), RGB(165, 74, 255));
    EXPECT_TRUE(Near(ClientPixel(dlg.m_hWnd, r.left + 50, r.top + 50), c.inner, 3))
        << c.transparency << " " << std::hex << ClientPixel(dlg.m_hWnd, r.left + 50, r.top + 50);
    dlg.DestroyWindow();
  }
}

TEST_F(PickerTest, TransparencyReadsTheSliderBackOnOkOnly) {
  // Fills the shared picker table that the call below goes through; the reset at the end keeps it
  // from leaking into other tests.
  InstallClipConfigPickers();
  for (const bool ok : {true, false}) {
    // Differs from the 80 set on the slider, so a write on Cancel would show.
    int value = 30;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ::SendDlgItemMessage(h, IDC_TRANSPARENCY_SLIDER, TBM_SETPOS, TRUE, 80);
      ClickAt(h, ChildRect(h, ok ? IDOK : IDCANCEL).CenterPoint());
    });
    EXPECT_EQ(Pickers().chooseTransparency(nullptr, &value), ok ? TRUE : FALSE);
    EXPECT_EQ(value, ok ? 80 : 30);
  }
  ResetPickers();
}
