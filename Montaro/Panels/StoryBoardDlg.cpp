/*
 * Shows one video track as a strip of clip cells with a transition arrow after each clip, a square
 * preview above and page buttons below. RefreshTracks lists the project's video tracks, ShownTrack
 * turns the chosen entry into a track record, and BuildCells lays out the cells that drawing and
 * hit tests share. Cells and the selection rectangle are kept unscrolled, and m_nScrollX is added
 * on use. Choosing a transition runs a modal gallery, writes the result into the clip records and
 * broadcasts the change through the project manager. The preview animation runs on a timer until
 * StopAnimation.
 */
#include "Montaro/Panels/StoryBoardDlg.h"

#include <cmath>
#include <cstring>

#include "Montaro/Panels/PanelApp.h"
#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Panels/Transition_SelDlg.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/StringManager.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CStoryBoardDlg, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_NOTIFY(NM_CLICK, IDC_STORYBOARD_LIST, OnListNotify)
ON_NOTIFY(NM_DBLCLK, IDC_STORYBOARD_LIST, OnListNotify)
ON_BN_CLICKED(IDC_STORYBOARD_PREVIEW, OnPreview)
ON_BN_CLICKED(IDC_STORYBOARD_SETTINGS, OnSetTransition)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(IDC_STORYBOARD_REMOVE, OnRemoveTransition)
ON_CBN_SELENDOK(IDC_STORYBOARD_TRACK, OnTrackSelEndOk)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_MESSAGE(UM_TIMELINE_CLIPS_CHANGED, OnClipsChanged)
ON_MESSAGE(UM_TIMELINE_ITEM_SELECTED, OnTimelineItemSelected)
END_MESSAGE_MAP()

namespace {

// The transition table of the project manager: column 0 the keys, column 1 the names.
const CStringArray& Keys(CQorProjManager* m) { return m->tableBColumns[0]; }
const CStringArray& Names(CQorProjManager* m) { return m->tableBColumns[1]; }

BitmapRef ScaledCopy(Gdiplus::Image* image, int w, int h) {
  if (!image || w <= 0 || h <= 0) return nullptr;
  Gdiplus::Bitmap* out = nullptr;
  CGdiplusDrawing::ResizeImage(image, w, h, &out);
  return AdoptBitmap(out);
}

Gdiplus::RectF ToRectF(const CRect& r) {
  return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Width()),
                        static_cast<float>(r.Height()));
}

// The largest rectangle of the picture's shape that fits the box, centred, in whole pixels.
CRect FitPictureRect(const CRect& box, Gdiplus::Image* picture) {
  if (!picture) return box;
  const Gdiplus::RectF r =
      FitPictureInto(ToRectF(box), static_cast<float>(picture->GetWidth()), static_cast<float>(picture->GetHeight()));
  // Edges are rounded, not sizes: a 1920 by 1080 picture in a 100 by 100 box at 0,0 fits as 56.25
  // high from 21.875, which gives rows 22 to 78.
  return CRect(static_cast<int>(std::lround(r.X)), static_cast<int>(std::lround(r.Y)),
               static_cast<int>(std::lround(r.X + r.Width)), static_cast<int>(std::lround(r.Y + r.Height)));
}

// Where a clip's thumbnail goes in its cell. The thumbnail itself is square, so the shape is
// the clip's first frame (an image clip's picture) when there is one.
CRect ClipPictureRect(const ClipRecord& clip, const CRect& cell) {
  return FitPictureRect(cell, clip.frameImage ? clip.frameImage.get() : clip.thumbnail.get());
}

}  // namespace

CStoryBoardDlg::CStoryBoardDlg(CWnd* pParent) : CDialog(IDD_STORYBOARD, pParent) {}

// The window may already be gone here; StopAnimation checks m_hWnd before it touches the timer or
// the device context.
CStoryBoardDlg::~CStoryBoardDlg() { StopAnimation(); }

void CStoryBoardDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STORYBOARD_TRACK, m_cmbTrack);
  DDX_CBIndex(pDX, IDC_STORYBOARD_TRACK, m_nTrackSel);
}

BOOL CStoryBoardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Needs the window handle, so it cannot be done in the constructor, and m_pProjManager must be
  // set before the dialog is created.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  m_arrTips.RemoveAll();
  CEncryptAppDataManager::ReadLines(PanelAppFolder() + "/Datas/Tips/pgctrltips.dat", "\r\n", &m_arrTips);
  Layout();
  return TRUE;
}

// Goes from the combo position through m_arrVideoTracks to the project's track: with tracks video,
// audio, video the list is 0, 2 and position 1 means track 2. Both steps are checked because the
// project can change while the list is still the old one. The pointer leads into project->tracks,
// so fetch it again after the project may have changed.
TrackRecord* CStoryBoardDlg::ShownTrack() {
  if (!m_pProjManager || m_nTrackSel < 0 || m_nTrackSel >= m_arrVideoTracks.GetSize()) return nullptr;
  ProjectRecord* project = m_pProjManager->GetCurrentProject();
  const UINT index = m_arrVideoTracks[m_nTrackSel];
  if (!project || index >= project->tracks.size()) return nullptr;
  return &project->tracks[index];
}

CString CStoryBoardDlg::TransitionName(const TransitionRecord& t) const {
  if (!m_pProjManager) return CString();
  const CStringArray& names = Names(m_pProjManager);
  return t.transitionIndex >= 0 && t.transitionIndex < names.GetSize() ? names[t.transitionIndex] : CString();
}

// m_nScrollX is 0 or negative, so with -600 a cell at X 735 is drawn at 135.
CRect CStoryBoardDlg::Drawn(const Gdiplus::RectF& cell) const {
  return CRect(static_cast<int>(cell.X) + m_nScrollX, static_cast<int>(cell.Y),
               static_cast<int>(cell.X + cell.Width) + m_nScrollX, static_cast<int>(cell.Y + cell.Height));
}

CRect CStoryBoardDlg::PreviewPictureRect(Gdiplus::Image* picture) const { return FitPictureRect(m_rcPreview, picture); }

// Takes its height from the first clip cell, 2 px larger each way: a cell from 300 to 400 gives
// 298 to 402. DrawStrip clips to this band and scrolling repaints it, so both must use the same
// one.
CRect CStoryBoardDlg::StripBand() const {
  const int top = m_arrClipCells.GetSize() ? static_cast<int>(m_arrClipCells[0].Y) : m_rcStrip.top;
  const int bottom =
      m_arrClipCells.GetSize() ? static_cast<int>(m_arrClipCells[0].Y + m_arrClipCells[0].Height) : m_rcStrip.bottom;
  return CRect(m_rcStrip.left, top - 2, m_rcStrip.right - 20, bottom + 2);
}

// ---- Layout and cells ----

void CStoryBoardDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  Layout();
}

// Works up from the bottom edge: the page buttons start 30 px above it, the strip ends 90 px above
// it, and the preview lies between y 20 and the strip. The strip has to be set first because the
// buttons, preview and cells are placed from it.
void CStoryBoardDlg::Layout() {
  CRect C;
  GetClientRect(&C);
  m_rcMenuButton = CRect(C.left, C.top, C.left + 24, C.top + 24);
  m_rcStrip = C;
  m_rcStrip.bottom = C.bottom - 90;
  m_rcStrip.top = m_rcStrip.bottom - m_nStripHeight;
  const int x0 = m_rcStrip.left + (m_rcStrip.Width() - (m_nCellGap + 15) * 4) / 2;
  for (int k = 0; k < 4; ++k) {
    const int left = x0 + 30 * k, top = C.bottom - 30;
    m_rcPageButtons[k] = CRect(left, top, left + 15, top + 15);
  }
  m_rcPreview.top = 20;
  m_rcPreview.bottom = m_rcStrip.top + m_nStripHeight / 2 - m_nCellUnit - 5;
  const int side = m_rcPreview.bottom - m_rcPreview.top;
  m_rcPreview.left = m_rcStrip.left + (m_rcStrip.Width() - side) / 2;
  m_rcPreview.right = m_rcPreview.left + side;
  if (m_cmbTrack.GetSafeHwnd())
    m_cmbTrack.MoveWindow(20, m_rcPageButtons[0].top, m_rcPageButtons[0].left - 20 - 20, m_rcPageButtons[0].Height());
  BuildCells();
}

// For a track with clips, rebuilding selects the first arrow again, also after a resize, since
// Layout ends here. Clip i and arrow i share an index. One clip takes 100 + 15 + 50 + 15 = 180 px,
// so with the strip at 0 the clips start at 15, 195 and 375 and the arrows at 130 and 310.
void CStoryBoardDlg::BuildCells() {
  if (m_nTrackSel < 0) return;
  m_arrClipCells.RemoveAll();
  m_arrTransitionCells.RemoveAll();
  TrackRecord* track = ShownTrack();
  const int n = track ? track->clipCount() : 0;
  float x = static_cast<float>(m_rcStrip.left + 15);
  const float mid = static_cast<float>(m_rcStrip.top + m_nStripHeight / 2 - m_nCellUnit);
  for (int i = 0; i < n; ++i) {
    m_arrClipCells.Add(Gdiplus::RectF(x, mid, 100, 100));
    x += 100 + 15;
    const Gdiplus::RectF transition(x, static_cast<float>(m_rcStrip.top), static_cast<float>(m_nCellUnit),
                                    static_cast<float>(m_nStripHeight));
    m_arrTransitionCells.Add(transition);
    if (i == 0) {
      m_rcSelected =
          CRect(static_cast<int>(transition.X), static_cast<int>(transition.Y),
                static_cast<int>(transition.X + transition.Width), static_cast<int>(transition.Y + transition.Height));
      m_nSelTransition = 0;
    }
    x += 50 + 15;
  }
  // One more cell closes the strip. It has no arrow, so m_arrClipCells is one longer than
  // m_arrTransitionCells, HitTestCells does not reach it, and ScrollStrip takes its right edge as
  // the end.
  m_arrClipCells.Add(Gdiplus::RectF(x, static_cast<float>(m_rcStrip.top - 30), 100, 100));
}

// Combo entries and m_arrVideoTracks are filled in step, so the combo must keep the order in which
// strings are added.
void CStoryBoardDlg::RefreshTracks() {
  if (!m_cmbTrack.GetSafeHwnd()) return;
  m_cmbTrack.ResetContent();
  m_arrVideoTracks.RemoveAll();
  if (ProjectRecord* project = m_pProjManager ? m_pProjManager->GetCurrentProject() : nullptr) {
    for (size_t i = 0; i < project->tracks.size(); ++i) {
      if (project->tracks[i].kind != kTrackVideo) continue;
      m_arrVideoTracks.Add(static_cast<UINT>(i));
      m_cmbTrack.AddString(PanelText(project->tracks[i].trackName, sizeof project->tracks[i].trackName));
    }
  }
  // ResetContent dropped the combo's selection; UpdateData(FALSE) sets it again from m_nTrackSel,
  // which moves to the first entry if it was negative.
  if (m_nTrackSel < 0) m_nTrackSel = 0;
  UpdateData(FALSE);
  BuildCells();
}

void CStoryBoardDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // Runs on hiding as well as showing, and ShowCurrentProject counts on it to load a project
  // chosen while the page was hidden.
  RefreshTracks();
}

void CStoryBoardDlg::OnTrackSelEndOk() {
  UpdateData(TRUE);
  BuildCells();
  if (m_arrClipCells.GetSize()) {
    CRect band = StripBand();
    InvalidateRect(&band, TRUE);
  }
}

LRESULT CStoryBoardDlg::OnClipsChanged(WPARAM, LPARAM) {
  BuildCells();
  Invalidate(TRUE);
  return 1;
}

LRESULT CStoryBoardDlg::OnTimelineItemSelected(WPARAM, LPARAM) {
  // Every item the user opens on the timeline is announced; only a transition arrow is the
  // storyboard's. Captions, callouts, effects and the rest belong to other pages.
  if (!m_pProjManager || m_pProjManager->SelectedTransition() < 0) return 0;
  m_nSelTransition = m_pProjManager->SelectedTransition();
  OnSetTransition();
  return 1;
}

void CStoryBoardDlg::ShowCurrentProject() {
  // The animation was given a raw pointer to the preview picture, so it ends before the pictures
  // are dropped. The clip selection and scroll offset go too, as they belong to the previous
  // project.
  StopAnimation();
  if (m_nTrackSel > 0) m_nTrackSel = 0;
  m_pPreviewImage = nullptr;
  m_pPreviewFromImage = nullptr;
  m_nSelClip = -1;
  m_nScrollX = 0;
  if (!GetSafeHwnd() || !IsWindowVisible()) return;  // it refreshes itself whenever it is shown
  RefreshTracks();
  Invalidate(TRUE);
}

// ---- Drawing ----

void CStoryBoardDlg::OnPaint() {
  CPaintDC dc(this);
  if (CQorEditorApp* app = PanelApp()) {
    app->FillPanelBackground(this, &dc);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (m_rcMenuButton.PtInRect(cursor))
      app->DrawMenuButtonHot(&dc, m_rcMenuButton);
    else
      app->DrawMenuButton(&dc, m_rcMenuButton);
  }
  DrawPageButtons(&dc);
  DrawStrip(&dc);
}

// The buttons stand for start, back, forward and end, as ScrollStrip numbers them. The outer two
// give 4 px to a bar: a first button at 300 has its bar from 300 to 304 and its shape from 304 to
// 315.
void CStoryBoardDlg::DrawPageButtons(CDC* pDC) {
  for (int k = 0; k < m_nPageButtons && k < 4; ++k) {
    CRect b = m_rcPageButtons[k];
    const COLORREF c = b.PtInRect(m_ptMouse) ? RGB(180, 180, 180) : RGB(236, 236, 236);
    switch (k) {
      case 0: {
        CRect bar(b.left, b.top + 3, b.left + 4, b.bottom - 3), rest(b.left + 4, b.top, b.right, b.bottom);
        CGdiDrawing::DrawShape(pDC, c, c, 0, &bar);
        CGdiDrawing::DrawShape(pDC, c, c, 4, &rest);
        break;
      }
      case 1: CGdiDrawing::DrawShape(pDC, c, c, 4, &b); break;
      case 2: CGdiDrawing::DrawShape(pDC, c, c, 5, &b); break;
      default: {
        CRect rest(b.left, b.top, b.right - 4, b.bottom), bar(b.right - 4, b.top + 3, b.right, b.bottom - 3);
        CGdiDrawing::DrawShape(pDC, c, c, 5, &rest);
        CGdiDrawing::DrawShape(pDC, c, c, 0, &bar);
        break;
      }
    }
  }
}

void CStoryBoardDlg::DrawStrip(CDC* pDC) {
  if (m_arrClipCells.GetSize() == 0) return;
  {
    // The picture keeps its shape inside the square area, on black.
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    // Painted before a track is looked up and before the clip region is set, so the preview area
    // shows even without a project and is not cut to the band.
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    g.FillRectangle(&black, m_rcPreview.left, m_rcPreview.top, m_rcPreview.Width(), m_rcPreview.Height());
    if (m_pPreviewImage) {
      const CRect picture = PreviewPictureRect(m_pPreviewImage.get());
      g.DrawImage(m_pPreviewImage.get(), picture.left, picture.top, picture.Width(), picture.Height());
    }
  }
  TrackRecord* track = ShownTrack();
  ProjectRecord* project = m_pProjManager ? m_pProjManager->GetCurrentProject() : nullptr;
  if (!track || !project || project->tracks.empty()) return;
  const int n = track->clipCount();
  const CRect band = StripBand();
  // SelectClipRgn works on a copy, so the region handle stays ours and is deleted at the end,
  // after the clip is lifted from the DC.
  HRGN clip = ::CreateRectRgn(band.left, band.top, band.right, band.bottom);
  ::SelectClipRgn(pDC->GetSafeHdc(), clip);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(11, 11, 255));
  for (INT_PTR i = 0; i < m_arrClipCells.GetSize(); ++i) {
    CRect cell = Drawn(m_arrClipCells[i]);
    CGdiDrawing::DrawShape(pDC, RGB(255, 255, 255), RGB(255, 255, 255), 0, &cell);
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    // m_rcSelected is either the clip cell or the arrow cell of this index. The green goes on
    // after the white base and before the thumbnail, so it cannot hide the picture.
    if ((i == m_nSelTransition || i == m_nSelClip) && !m_rcSelected.IsRectEmpty()) {
      Gdiplus::SolidBrush green(Gdiplus::Color(255, 144, 238, 144));
      g.FillRectangle(&green, m_rcSelected.left + m_nScrollX, m_rcSelected.top, m_rcSelected.Width(),
                      m_rcSelected.Height());
    }
    if (i >= n) continue;
    const ClipRecord& clipRecord = track->clips[static_cast<size_t>(i)];
    if (clipRecord.thumbnail) {
      const CRect picture = ClipPictureRect(clipRecord, cell);
      g.DrawImage(clipRecord.thumbnail.get(), picture.left, picture.top, picture.Width(), picture.Height());
    }
    CRect t = Drawn(m_arrTransitionCells[i]);
    // White would wipe out the green just painted on a selected arrow.
    if (i != m_nSelTransition) CGdiDrawing::DrawShape(pDC, RGB(255, 255, 255), RGB(255, 255, 255), 0, &t);
    const int L = t.left, T = t.top, R = t.right, B = t.bottom, H = B - T;
    // Seven points, clockwise from the shaft's top left. In a cell 50 by 50 at 0,0 the shaft spans
    // 7 to 36 across and 14 to 36 down, the head 7 to 43 down, and the tip is at 43,25.
    const Gdiplus::Point arrow[7] = {{L + 7, T + 14}, {R - 14, T + 14}, {R - 14, T + 7}, {R - 7, T + H / 2},
                                     {R - 14, B - 7}, {R - 14, B - 14}, {L + 7, B - 14}};
    if (clipRecord.transition) {
      Gdiplus::LinearGradientBrush brush(Gdiplus::Point(L, T), Gdiplus::Point(R, B), Gdiplus::Color(255, 255, 0, 0),
                                         Gdiplus::Color(255, 0, 255, 0));
      const Gdiplus::Color colors[4] = {Gdiplus::Color(255, 255, 0, 0), Gdiplus::Color(255, 255, 255, 0),
                                        Gdiplus::Color(255, 0, 0, 255), Gdiplus::Color(255, 0, 255, 0)};
      const Gdiplus::REAL positions[4] = {0.0f, 0.33f, 0.66f, 1.0f};
      brush.SetInterpolationColors(colors, positions, 4);
      g.FillPolygon(&brush, arrow, 7);
      CRect text(L, B - 12, R, B);
      pDC->DrawText(TransitionName(*clipRecord.transition), &text, DT_SINGLELINE | DT_VCENTER);
    } else {
      Gdiplus::SolidBrush grey(Gdiplus::Color(255, 180, 180, 180));
      g.FillPolygon(&grey, arrow, 7);
    }
  }
  ::SelectClipRgn(pDC->GetSafeHdc(), nullptr);
  ::DeleteObject(clip);
}

// ---- Scrolling, hits and the mouse ----

void CStoryBoardDlg::ScrollStrip(int k) {
  if (m_arrClipCells.GetSize() == 0) return;
  const int W = m_rcStrip.Width();
  const Gdiplus::RectF& last = m_arrClipCells[m_arrClipCells.GetSize() - 1];
  const float lastRight = last.X + last.Width;
  switch (k) {
    case 0: m_nScrollX = 0; break;
    case 1: m_nScrollX += W; break;
    case 2: m_nScrollX -= W; break;
    default:
      if (W > 0) m_nScrollX = -static_cast<int>(std::ceil((lastRight - m_rcStrip.left) / W)) * W;
      break;
  }
  const int lowest = -static_cast<int>(lastRight + 20);
  if (m_nScrollX < lowest) m_nScrollX = lowest;
  if (m_nScrollX > 0) m_nScrollX = 0;
  CRect band = StripBand();
  InvalidateRect(&band, TRUE);
}

// Clears the selection first, so a point on no cell leaves nothing selected. Looping over the
// arrows keeps the closing cell out. The loop stops at the first hit, so at most one of m_nSelClip
// and m_nSelTransition is set afterwards.
void CStoryBoardDlg::HitTestCells(CPoint point) {
  CRect previous = m_rcSelected;
  m_nSelClip = -1;
  m_nSelTransition = -1;
  m_rcSelected.SetRectEmpty();
  const INT_PTR n = m_arrTransitionCells.GetSize();
  for (INT_PTR i = 0; i < n; ++i) {
    if (Drawn(m_arrClipCells[i]).PtInRect(point)) {
      m_nSelClip = static_cast<int>(i);
      m_rcSelected = Drawn(m_arrClipCells[i]);
      break;
    }
    if (Drawn(m_arrTransitionCells[i]).PtInRect(point)) {
      m_nSelTransition = static_cast<int>(i);
      m_rcSelected = Drawn(m_arrTransitionCells[i]);
      break;
    }
  }
  // m_rcSelected is kept in strip coordinates without scrolling, like the cells.
  if (!m_rcSelected.IsRectEmpty()) m_rcSelected.OffsetRect(-m_nScrollX, 0);
  // The old rectangle is moved to where it is drawn now; without a repaint its green would stay on
  // screen.
  if (!previous.IsRectEmpty()) {
    previous.OffsetRect(m_nScrollX, 0);
    InvalidateRect(&previous, TRUE);
  }
  if (!m_rcSelected.IsRectEmpty()) {
    CRect now = m_rcSelected;
    now.OffsetRect(m_nScrollX, 0);
    InvalidateRect(&now, TRUE);
  }
  TrackRecord* track = ShownTrack();
  if (m_nSelTransition >= 0 && track && m_nSelTransition < track->clipCount()) {
    if (TransitionRecord* t = track->clips[static_cast<size_t>(m_nSelTransition)].transition.get()) {
      m_pPreviewFromImage = t->fromImage;
      m_pPreviewImage = t->toImage;
      InvalidateRect(&m_rcPreview, TRUE);
    }
  }
}

// Takes screen coordinates. With this window as the owner, the chosen command comes to OnCommand
// and the items are measured and drawn through OnMeasureItem and OnDrawItem.
void CStoryBoardDlg::ShowMenuAt(int x, int y) {
  HidePanelTip();
  if (CQorEditorApp* app = PanelApp()) app->TrackSkinPopupMenu(x, y, IDR_STORYBOARD_MENU, this);
}

void CStoryBoardDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_rcMenuButton.PtInRect(point)) {
    CPoint at(m_rcMenuButton.right, m_rcMenuButton.bottom);
    ClientToScreen(&at);
    ShowMenuAt(at.x, at.y);
  }
  m_bLButtonDown = TRUE;
  CDialog::OnLButtonDown(nFlags, point);
}

void CStoryBoardDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  // A release counts only if the press came here too, so a drag begun in another window neither
  // scrolls nor selects.
  if (m_bLButtonDown) {
    // Scrolling comes first, so the hit test sees the cells where they are after it.
    for (int k = 0; k < 4; ++k)
      if (m_rcPageButtons[k].PtInRect(point)) ScrollStrip(k);
    HitTestCells(point);
  }
  m_bLButtonDown = FALSE;
  CDialog::OnLButtonUp(nFlags, point);
}

void CStoryBoardDlg::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The first click's release has already selected the arrow. m_bLButtonDown is not set here, so
  // OnLButtonUp ignores the second release and the selection stays.
  CRect selected = m_rcSelected;
  selected.OffsetRect(m_nScrollX, 0);
  if (m_nSelTransition >= 0 && selected.PtInRect(point)) OnSetTransition();
  CDialog::OnLButtonDblClk(nFlags, point);
}

void CStoryBoardDlg::OnRButtonDown(UINT nFlags, CPoint point) {
  for (INT_PTR i = 0; i < m_arrTransitionCells.GetSize(); ++i) {
    const CRect cell = Drawn(m_arrTransitionCells[i]);
    if (!cell.PtInRect(point)) continue;
    CPoint at(cell.CenterPoint().x, m_rcMenuButton.bottom + 2);
    ClientToScreen(&at);
    ShowMenuAt(at.x, at.y);
    break;
  }
  CDialog::OnRButtonDown(nFlags, point);
}

// A move goes to the first area that holds the pointer, in the order menu button, arrows, page
// buttons. The do block runs once and is there so that break can leave it.
void CStoryBoardDlg::OnMouseMove(UINT nFlags, CPoint point) {
  const CPoint previous = m_ptMouse;
  m_ptMouse = point;
  auto tipAt = [&](const CRect& r, const CString& text) {
    CPoint at(r.left, r.bottom + 1);
    ClientToScreen(&at);
    ShowPanelTip(this, text, at.x, at.y);
  };
  // True when the move crossed the rectangle's edge, so a tip or repaint comes once per crossing.
  auto changed = [&](const CRect& r) { return (r.PtInRect(previous) != FALSE) != (r.PtInRect(point) != FALSE); };
  do {
    if (changed(m_rcMenuButton)) {
      if (m_rcMenuButton.PtInRect(point)) {
        CString text;
        text.LoadString(192);
        tipAt(m_rcMenuButton, text);
      }
      InvalidateRect(&m_rcMenuButton, TRUE);
    }
    if (m_rcMenuButton.PtInRect(point)) {
      if (m_nHoverTimer == -1) m_nHoverTimer = static_cast<int>(SetTimer(TIMER_PANEL_HOVER_STORY, 80, nullptr));
      break;
    }
    bool handled = false;
    TrackRecord* track = ShownTrack();
    for (INT_PTR i = 0; i < m_arrTransitionCells.GetSize() && !handled; ++i) {
      const CRect cell = Drawn(m_arrTransitionCells[i]);
      if (changed(cell)) {
        if (cell.PtInRect(point) && track && i < track->clipCount())
          if (TransitionRecord* t = track->clips[static_cast<size_t>(i)].transition.get())
            tipAt(cell, TransitionName(*t));
        CRect dirty = cell;
        InvalidateRect(&dirty, TRUE);
      }
      handled = cell.PtInRect(point) != FALSE;
    }
    if (handled) break;
    for (int k = 0; k < 4; ++k) {
      const CRect& b = m_rcPageButtons[k];
      if (b.PtInRect(point)) m_nHoverTimer = static_cast<int>(SetTimer(TIMER_PANEL_HOVER_STORY, 80, nullptr));
      if (changed(b)) {
        if (b.PtInRect(point) && k < m_arrTips.GetSize()) tipAt(b, m_arrTips[k]);
        CRect dirty = b;
        InvalidateRect(&dirty, TRUE);
      }
      if (b.PtInRect(point)) break;
    }
  } while (false);
  CDialog::OnMouseMove(nFlags, point);
}

void CStoryBoardDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_TRANSITION_ANIMATION) {
    // The hold ticks begin when the transition has no steps left, as && asks NextHoldTick only
    // then. When both are done, the repaint shows m_pPreviewImage.
    if (!m_imageSpecial.NextTransitionStep() && !m_imageSpecial.NextHoldTick()) {
      StopAnimation();
      InvalidateRect(&m_rcPreview, TRUE);
    }
    return;
  }
  if (nIDEvent == TIMER_PANEL_HOVER_STORY) {
    // Move messages stop after the pointer leaves the window, so the cursor is polled. The tick
    // that sees it leave repaints, and the next one, with the previous position off the buttons,
    // stops the timer and hides the tip.
    const CPoint previous = m_ptMouse;
    ::GetCursorPos(&m_ptMouse);
    ScreenToClient(&m_ptMouse);
    bool wasOver = m_rcMenuButton.PtInRect(previous) != FALSE;
    auto check = [&](const CRect& r) {
      if ((r.PtInRect(previous) != FALSE) != (r.PtInRect(m_ptMouse) != FALSE)) {
        CRect dirty = r;
        InvalidateRect(&dirty, TRUE);
      }
    };
    check(m_rcMenuButton);
    for (const CRect& b : m_rcPageButtons) {
      check(b);
      wasOver = wasOver || b.PtInRect(previous);
    }
    if (!wasOver) {
      if (m_nHoverTimer >= 0) KillTimer(static_cast<UINT_PTR>(m_nHoverTimer));
      m_nHoverTimer = -1;
      HidePanelTip();
    }
  }
  CDialog::OnTimer(nIDEvent);
}

// ---- Transitions ----

void CStoryBoardDlg::OnSetTransition() {
  if (m_nSelTransition < 0) {
    AfxMessageBox(107);
    return;
  }
  EditTransition(m_nSelTransition);
}

void CStoryBoardDlg::EditTransition(int index) {
  TrackRecord* track = ShownTrack();
  if (!track || index >= track->clipCount() || !m_pProjManager) return;
  const CStringArray& keys = Keys(m_pProjManager);
  CTransition_SelDlg gallery(nullptr);
  gallery.m_strAppFolder = m_strAppFolder;
  gallery.m_pNames = &Names(m_pProjManager);
  gallery.m_pKeys = &keys;
  if (TransitionRecord* t = track->clips[static_cast<size_t>(index)].transition.get()) {
    // The record holds a thousand times the gallery's number: 1,500,000 becomes 1500 here and is
    // multiplied back below.
    gallery.m_nDuration = static_cast<int>(t->duration / 1000);
    // The key, not transitionIndex, picks the preselected entry, so a table in another order still
    // finds it.
    const CString key = PanelText(t->transitionName, sizeof t->transitionName);
    if (!key.IsEmpty()) gallery.m_nSelected = CStringManager::IndexOfString(&keys, key);
  }
  if (gallery.DoModal() == IDCANCEL) return;
  const int sel = gallery.m_nSelected;
  // The dialog may have run a nested loop in which the project changed: look the clip up again.
  track = ShownTrack();
  if (sel < 0 || sel >= keys.GetSize() || !track || index >= track->clipCount()) return;
  ClipRecord& clip = track->clips[static_cast<size_t>(index)];
  if (!clip.transition) clip.transition.emplace();
  TransitionRecord* t = clip.transition.get();
  const CString key = keys[sel];
  // The key is what later lookups search the table for; transitionIndex below serves
  // TransitionName.
  CopyPanelText(t->transitionName, sizeof t->transitionName, key.Left(36));
  t->duration = static_cast<int64_t>(gallery.m_nDuration) * 1000;
  // A transition ends where its clip ends: start 10,000,000, length 5,000,000 and duration
  // 1,500,000 give 13,500,000.
  t->start = clip.start + clip.timelineLength - t->duration;
  t->transitionIndex = sel;
  // Either choice gives a transition to every clip of the track that lacks one. The start is
  // worked out again per clip because it depends on that clip's own end.
  if (gallery.m_bApplyDurationToAll || gallery.m_bApplyTypeToAll) {
    for (ClipRecord& other : track->clips) {
      if (!other.transition) other.transition.emplace();
      TransitionRecord* o = other.transition.get();
      if (gallery.m_bApplyDurationToAll) o->duration = static_cast<int64_t>(gallery.m_nDuration) * 1000;
      if (gallery.m_bApplyTypeToAll) {
        CopyPanelText(o->transitionName, sizeof o->transitionName, key.Left(36));
        o->transitionIndex = sel;
      }
      o->start = other.start + other.timelineLength - o->duration;
    }
  }
  // Both pictures at the largest size of their own shape that the preview area holds.
  const CRect from = PreviewPictureRect(gallery.m_pFromImage), to = PreviewPictureRect(gallery.m_pCurrentImage);
  t->fromImage = ScaledCopy(gallery.m_pFromImage, from.Width(), from.Height());
  t->toImage = ScaledCopy(gallery.m_pCurrentImage, to.Width(), to.Height());
  // The gallery's pictures are freed here once the scaled copies exist. The pointers are cleared
  // because the gallery object lives on to the end of the method.
  delete gallery.m_pFromImage;
  delete gallery.m_pCurrentImage;
  gallery.m_pFromImage = nullptr;
  gallery.m_pCurrentImage = nullptr;
  m_pPreviewImage = t->toImage;
  if (index < m_arrTransitionCells.GetSize()) {
    CRect cell = Drawn(m_arrTransitionCells[index]);
    InvalidateRect(&cell, TRUE);
  }
  InvalidateRect(&m_rcPreview, TRUE);
  // Sent last, when the records are complete, so that windows reading them see the final values.
  m_pProjManager->BroadcastMessage(UM_TRACK_ITEMS_CHANGED, 0, 0);
}

void CStoryBoardDlg::OnPreview() {
  if (m_nSelTransition < 0) {
    AfxMessageBox(107);
    return;
  }
  m_pPreviewImage = nullptr;
  m_pPreviewFromImage = nullptr;
  TrackRecord* track = ShownTrack();
  if (!track || m_nSelTransition >= track->clipCount() || !m_pProjManager) return;
  TransitionRecord* t = track->clips[static_cast<size_t>(m_nSelTransition)].transition.get();
  if (!t) return;
  const int index =
      CStringManager::IndexOfString(&Keys(m_pProjManager), PanelText(t->transitionName, sizeof t->transitionName));
  m_pPreviewFromImage = t->fromImage;
  m_pPreviewImage = t->toImage;
  AnimatePreview(index);
}

void CStoryBoardDlg::AnimatePreview(int index) {
  // Ends a running animation first, or its timer id and device context would be lost when the
  // members are overwritten.
  StopAnimation();
  if (!m_pPreviewFromImage) return;
  m_pAnimDC = GetDC();
  HDC dc = m_pAnimDC->GetSafeHdc();
  // The transition plays over the picture shown, in the shape of the incoming one.
  const CRect area = PreviewPictureRect(m_pPreviewFromImage.get());
  m_imageSpecial.SetTarget(&dc, m_pPreviewFromImage.get(), &area);
  // A key missing from the table animates with code 0, which draws nothing.
  m_imageSpecial.SetTransition(2, index + 1, 10);
  // Draws the first step at once; the timer brings the others 20 ms apart.
  m_imageSpecial.NextTransitionStep();
  m_nAnimTimer = static_cast<int>(SetTimer(TIMER_TRANSITION_ANIMATION, 20, nullptr));
}

// Can be called when nothing runs, and more than once, because the id goes to -1 and the device
// context to null. Without a window there is nothing to kill or release, so just the members are
// reset.
void CStoryBoardDlg::StopAnimation() {
  if (m_nAnimTimer >= 0 && m_hWnd) KillTimer(static_cast<UINT_PTR>(m_nAnimTimer));
  m_nAnimTimer = -1;
  if (m_pAnimDC && m_hWnd) ReleaseDC(m_pAnimDC);
  m_pAnimDC = nullptr;
}

void CStoryBoardDlg::OnRemoveTransition() {
  if (m_nSelTransition < 0) {
    AfxMessageBox(107);
    return;
  }
  TrackRecord* track = ShownTrack();
  if (!track || m_nSelTransition >= track->clipCount() || !m_pProjManager) return;
  track->clips[static_cast<size_t>(m_nSelTransition)].transition.reset();
  if (m_nSelTransition < m_arrTransitionCells.GetSize()) {
    CRect cell = Drawn(m_arrTransitionCells[m_nSelTransition]);
    InvalidateRect(&cell, TRUE);
  }
  m_pProjManager->BroadcastMessage(UM_TRACK_ITEMS_CHANGED, 0, 0);
}

// Handles the pop-up menu's commands, then passes everything on, so button and combo notifications
// still reach the message map.
BOOL CStoryBoardDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_STORYBOARD_SET: OnSetTransition(); break;
    case ID_STORYBOARD_PREVIEW: OnPreview(); break;
    case ID_STORYBOARD_REMOVE: OnRemoveTransition(); break;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CStoryBoardDlg::OnListNotify(NMHDR*, LRESULT* pResult) { *pResult = 0; }

// The skin menu's items are drawn by the application object; without one the base class handles
// the message alone.
void CStoryBoardDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  if (CQorEditorApp* app = PanelApp()) app->DrawSkinMenuItem(nIDCtl, lpDIS);
  CDialog::OnDrawItem(nIDCtl, lpDIS);
}

void CStoryBoardDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  if (CQorEditorApp* app = PanelApp()) app->MeasureSkinMenuItem(nIDCtl, lpMIS);
  CDialog::OnMeasureItem(nIDCtl, lpMIS);
}
