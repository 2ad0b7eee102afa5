// The drawing, menu, progress-window and media-properties functions that every skinned window of
// the editor shares through the application object.
#include <memory>

#include "Montaro/App/QorEditor.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// A COLORREF carries no alpha and keeps red in its low byte, while a GDI+ colour is ARGB.
// SetFromCOLORREF swaps the bytes and sets alpha to 255, so 0x0000FF becomes 0xFFFF0000, solid
// red.
Gdiplus::Color OpaqueColor(COLORREF color) {
  Gdiplus::Color c;
  c.SetFromCOLORREF(color);
  return c;
}

// Does nothing without a window or a context. The Graphics object ends with the function, so the
// caller can go on with plain GDI calls on the same context.
void FillClient(CWnd* pWnd, CDC* pDC, const Gdiplus::Color& color) {
  if (!pWnd || !pDC) return;
  CRect client;
  pWnd->GetClientRect(&client);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::SolidBrush brush(color);
  g.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
}

// The picture is scaled to the width and height of the rectangle without keeping its proportions.
// A picture that was not loaded (null) leaves the area as it was.
void DrawStretched(CDC* pDC, Gdiplus::Image* image, const CRect& rect) {
  if (!pDC || !image) return;
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  g.DrawImage(image, rect.left, rect.top, rect.Width(), rect.Height());
}

// lines and kinds are parallel arrays: entry i of one belongs to entry i of the other, so add to
// both together. Kind 1 marks the stream headings, 0 the ordinary lines.
void AddLine(TipBoxContent* box, const CString& text, UINT kind = 0) {
  box->lines.Add(text);
  box->kinds.Add(kind);
}

// The values go through a C-style variadic Format, which checks no types: each must match its
// specifier, hence the casts to int and double at the calls.
CString Formatted(const char* format, auto... values) {
  CString text;
  text.Format(format, values...);
  return text;
}

}  // namespace

void CQorEditorApp::FillPanelBackground(CWnd* pWnd, CDC* pDC) { FillClient(pWnd, pDC, m_clrPanelBack); }

// The blend runs along the diagonal, from m_clrGradientFrom at the top left corner to
// m_clrGradientTo at the bottom right.
void CQorEditorApp::FillGradientRect(CDC* pDC, CRect* pRect) {
  if (!pDC || !pRect) return;
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  const Gdiplus::Point from(pRect->left, pRect->top);
  const Gdiplus::Point to(pRect->right, pRect->bottom);
  const Gdiplus::Color colors[2] = {OpaqueColor(m_clrGradientFrom), OpaqueColor(m_clrGradientTo)};
  const Gdiplus::REAL positions[2] = {0.0f, 1.0f};
  Gdiplus::LinearGradientBrush brush(from, to, colors[0], colors[1]);
  // GDI+ requires the first position to be 0.0 and the last 1.0; a further colour needs its own
  // position between them and a higher count.
  brush.SetInterpolationColors(colors, positions, 2);
  g.FillRectangle(&brush, pRect->left, pRect->top, pRect->Width(), pRect->Height());
}

void CQorEditorApp::DrawMenuButton(CDC* pDC, CRect rect) { DrawStretched(pDC, m_pImgMenuButton, rect); }

void CQorEditorApp::DrawMenuButtonHot(CDC* pDC, CRect rect) { DrawStretched(pDC, m_pImgMenuButtonHot, rect); }

void CQorEditorApp::FillCenterGradientRect(CDC* pDC, CRect* pRect) {
  if (!pDC || !pRect) return;
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  const Gdiplus::Point corners[4] = {{pRect->left, pRect->top},
                                     {pRect->right, pRect->top},
                                     {pRect->right, pRect->bottom},
                                     {pRect->left, pRect->bottom}};
  Gdiplus::PathGradientBrush brush(corners, 4);
  // These constants are ARGB, not COLORREF: 0xFF008000 is opaque mid green, fading to a near white
  // at the edges.
  brush.SetCenterColor(Gdiplus::Color(0xFF008000));
  Gdiplus::Color surround(0xFFF5F5F5);
  INT count = 1;
  // One surround colour serves all four corners. The count is passed by address because GDI+ also
  // writes to it, so it can't be a literal.
  brush.SetSurroundColors(&surround, &count);
  g.FillRectangle(&brush, pRect->left, pRect->top, pRect->Width(), pRect->Height());
}

void CQorEditorApp::DrawGreenEllipse(CDC* pDC, CRect* pRect) {
  CGdiDrawing::DrawShape(pDC, 0x00FF00, 0x00FF00, SHAPE_ELLIPSE, pRect);
}

// The hook is in place before the menu is loaded and shown. TrackPopupMenu returns only once the
// menu has closed, so the records and the menu can be released straight after it. Meanwhile pOwner
// receives the measure and draw messages and has to pass them to MeasureSkinMenuItem and
// DrawSkinMenuItem.
void CQorEditorApp::TrackSkinPopupMenu(int x, int y, UINT nMenuID, CWnd* pOwner) {
  m_menuSkin.InstallHook(m_hInstance, TRUE);
  if (m_menuSkin.LoadMenu(nMenuID)) {
    m_menuSkin.ConvertToOwnerDraw(m_menuSkin.GetSafeHmenu(), FALSE);
    // A menu resource loads as a bar; what pops up is its first submenu. If the first entry has no
    // submenu, nothing is shown, but the clean-up below still runs.
    if (HMENU popup = ::GetSubMenu(m_menuSkin.GetSafeHmenu(), 0))
      ::TrackPopupMenu(popup, 0, x, y, 0, pOwner ? pOwner->GetSafeHwnd() : nullptr, nullptr);
    // The item records go with the menu.
    CSkinMenu::FreeItemRecords(m_menuSkin.GetSafeHmenu());
    m_menuSkin.DestroyMenu();
  }
  // Stands outside the test so that the hook also goes when the menu could not be loaded.
  m_menuSkin.RemoveHook();
}

// Windows sends control ID 0 for menus, so other IDs are owner-drawn controls and are ignored
// here. An itemData of 0 means there is no item record to draw from.
void CQorEditorApp::DrawSkinMenuItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  if (nIDCtl == 0 && lpDIS && lpDIS->itemData != 0 && lpDIS->CtlType == ODT_MENU) m_menuSkin.DrawItem(lpDIS);
}

void CQorEditorApp::MeasureSkinMenuItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  if (nIDCtl == 0 && lpMIS && lpMIS->CtlType == ODT_MENU) m_menuSkin.MeasureItem(lpMIS);
}

// Called repeatedly while the pointer moves. It compares the last position with the present one
// and repaints the button only when its edge was crossed: with a button from 0 to 20, moving from
// x=25 to x=10 repaints, moving on to x=12 does not.
void CQorEditorApp::TrackMenuButtonHover(CWnd* pWnd, CRect rcButton, CPoint* pLastPoint, UINT* pTimerId) {
  if (!pWnd || !pLastPoint || !pTimerId) return;
  CPoint point;
  ::GetCursorPos(&point);
  // GetCursorPos gives screen coordinates, but rcButton and the stored point are in client
  // coordinates.
  pWnd->ScreenToClient(&point);
  const CPoint previous = *pLastPoint;
  *pLastPoint = point;
  const bool wasInside = rcButton.PtInRect(previous);
  if (wasInside != static_cast<bool>(rcButton.PtInRect(point))) pWnd->InvalidateRect(&rcButton, TRUE);
  // The test looks at the previous point, so the call that sees the pointer enter still stops the
  // timer and hides the tip; later calls inside the button leave both alone. The value -1 marks
  // that no timer is running.
  if (!wasInside) {
    pWnd->KillTimer(*pTimerId);
    *pTimerId = static_cast<UINT>(-1);
    m_dlgHelpTip.HideTip();
  }
}

// The window is created on the first call and reused afterwards. Creation can fail, hence the
// handle tests before the calls that need a real window.
void CQorEditorApp::ShowProgressDlg(BOOL bReset, BOOL bCapture, BOOL bTopMost) {
  if (!m_dlgProgress.GetSafeHwnd() && m_dlgProgress.Create(IDD_PROGRESS, nullptr)) {
    // It only tells how far the operation has come: it never takes the activation from the window
    // the user works in, and stands out of the window list.
    m_dlgProgress.ModifyStyleEx(0, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  }
  // Must come before the text is formatted below, or a new operation would open with the last
  // percentage of the one before.
  if (bReset) g_progressPercent = 0;
  m_dlgProgress.StartProgress(bReset, bCapture);
  m_dlgProgress.m_strPercent.Format("%d%%", static_cast<int>(g_progressPercent));
  if (m_dlgProgress.GetSafeHwnd()) m_dlgProgress.UpdateData(FALSE);
  if (bTopMost && m_dlgProgress.GetSafeHwnd())
    ::SetWindowPos(m_dlgProgress.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Appends to the box without clearing it, so the caller passes an empty one. Kind 1 is sound, 2 a
// picture; every other value is handled as video.
void CQorEditorApp::BuildMediaProperties(const CString& path, TipBoxContent* box) {
  AddLine(box, "FileName: " + path);
  // Dividing by a floating-point 1048576 keeps the fraction: 1572864 bytes give "1.500 M".
  AddLine(box, Formatted("File size: %-.3f M", CFileManager::GetFileLength(path) / 1048576.0));
  CString kindName;
  switch (CQorProjManager::GetMediaKind(path)) {
    case 1: {
      kindName.LoadString(IDS_KIND_AUDIO);
      AddLine(box, "Type: " + kindName);
      MediaClipInfo clip;
      CArray<AudioStreamInfo> audio;
      GetAudioInfo(path, &clip, &audio);
      // The audio probe gives each stream's duration in seconds.
      for (int i = 0; i < audio.GetSize(); ++i) {
        // Numbered from 1 for the reader, though the array counts from 0. No streams means no
        // further lines.
        AddLine(box, Formatted("Audio Stream #%d", i + 1), 1);
        AddLine(box, "Duration: " + CDateTimeManager::FormatSeconds(audio[i].durationSeconds));
        AddLine(box, Formatted("Channels: %d", audio[i].channels));
        AddLine(box, Formatted("Sample rate: %d", audio[i].sampleRate));
      }
      break;
    }
    case 2: {
      kindName.LoadString(IDS_KIND_IMAGE);
      AddLine(box, "Type: " + kindName);
      // Read as the clip reads it: any picture format the libraries know, its size as it is shown.
      std::unique_ptr<Gdiplus::Image> image(LoadPictureFile(path));
      // A picture that can't be read gives zeros on all three lines instead of leaving them out.
      const int width = image ? static_cast<int>(image->GetWidth()) : 0;
      const int height = image ? static_cast<int>(image->GetHeight()) : 0;
      const int bits = image ? static_cast<int>(Gdiplus::GetPixelFormatSize(image->GetPixelFormat())) : 0;
      AddLine(box, Formatted("Width: %d", width));
      AddLine(box, Formatted("Height: %d", height));
      AddLine(box, Formatted("PixFormat: %d", bits));
      break;
    }
    default: {
      kindName.LoadString(IDS_KIND_VIDEO);
      AddLine(box, "Type: " + kindName);
      MediaClipInfo clip;
      CArray<AudioStreamInfo> audio;
      CArray<VideoStreamInfo> video;
      GetMediaInfo(path, &clip, &audio, &video);
      AddLine(box, "Duration: " + CDateTimeManager::FormatSeconds(clip.sourceLength / 1000.0));
      for (int i = 0; i < video.GetSize(); ++i) {
        AddLine(box, Formatted("Video Stream #%d", i + 1), 1);
        // The video probe gives the stream's end time in place of a length.
        const double seconds = (static_cast<double>(video[i].durationMs) - video[i].startMs) / 1000.0;
        // With a start of 2000 and an end of 12000 this shows 10 seconds, not 12.
        AddLine(box, "Duration: " + CDateTimeManager::FormatSeconds(seconds));
        AddLine(box, Formatted("Solution: %d x %d", video[i].width, video[i].height));
        AddLine(box, Formatted("Frame rate: %-.3f", static_cast<double>(video[i].frameRate)));
      }
      // Here the audio durations are in milliseconds.
      for (int i = 0; i < audio.GetSize(); ++i) {
        AddLine(box, Formatted("Audio Stream #%d", i + 1), 1);
        // The field holds 90500 here for what the audio branch above receives as 90.5; don't merge
        // the two loops without converting.
        AddLine(box, "Duration: " + CDateTimeManager::FormatSeconds(audio[i].durationSeconds / 1000.0));
        AddLine(box, Formatted("Channels: %d", audio[i].channels));
        AddLine(box, Formatted("Sample rate: %d Hz", audio[i].sampleRate));
      }
      break;
    }
  }
  box->boxWidth = 400;
}

// Each call fills a fresh box, so lines of an earlier file can't mix in.
void CQorEditorApp::ShowMediaProperties(CString path) {
  TipBoxContent box;
  BuildMediaProperties(path, &box);
  RunTipBox(box);
}
