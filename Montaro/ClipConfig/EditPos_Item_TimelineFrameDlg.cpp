/*
 * Draws the stopped project frame and lays movable outlines over it. Position and redraw messages,
 * painting and the mouse handlers all pass through CollectObjects, which refills the base class's
 * lists from the project before the base class draws or tests them. The selection is shared with
 * other windows by messages: a click here is broadcast, and a choice made elsewhere arrives in
 * OnEditItemSelected. The project manager must be set before creation, because OnInitDialog
 * registers the window with it.
 */
#include "Montaro/ClipConfig/EditPos_Item_TimelineFrameDlg.h"

#include "Montaro/App/QorEditor.h"
#include "ReUse/GdiDrawing.h"

BEGIN_MESSAGE_MAP(CEditPos_Item_TimelineFrameDlg, CGraphicDesignerBaseDlg)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_SIZE()
ON_MESSAGE(UM_POSITION_CHANGED, OnPositionChanged)
ON_MESSAGE(UM_PLAY_CLOCK, OnPlayClock)
ON_MESSAGE(UM_TIMELINE_REDRAW, OnTimelineRedraw)
ON_MESSAGE(UM_FRAME_EDITOR_REDRAW, OnFrameEditorRedraw)
ON_MESSAGE(UM_EDIT_ITEM_SELECTED, OnEditItemSelected)
END_MESSAGE_MAP()

namespace {

// Pages and item kinds are separate number ranges: 5 is the callouts page, but as a kind it means
// text.
constexpr int kCaptionsPage = 3;
constexpr int kCalloutsPage = 5;
constexpr int kKindVideo = 2;
constexpr int kKindText = 5;
constexpr int kKindCallout = 7;

}  // namespace

CEditPos_Item_TimelineFrameDlg::CEditPos_Item_TimelineFrameDlg(CWnd* pParent)
    : CGraphicDesignerBaseDlg(IDD_EDITPOS_ITEM_TIMELINEFRAMEDLG, pParent) {}

CEditPos_Item_TimelineFrameDlg::~CEditPos_Item_TimelineFrameDlg() = default;

void CEditPos_Item_TimelineFrameDlg::DoDataExchange(CDataExchange* pDX) {
  CGraphicDesignerBaseDlg::DoDataExchange(pDX);
}

BOOL CEditPos_Item_TimelineFrameDlg::OnInitDialog() {
  CGraphicDesignerBaseDlg::OnInitDialog();
  // Registration needs the window handle, so this is the earliest point for it.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  if (m_pPlayer) m_pPlayer->projectManager = m_pProjManager;
  GetClientRect(&m_rcCanvas);
  return TRUE;
}

// Empty, like OnCancel, so that Enter or Esc can't close the child over the video area.
void CEditPos_Item_TimelineFrameDlg::OnOK() {}

void CEditPos_Item_TimelineFrameDlg::OnCancel() {}

// With another application class the cast gives null and the page is 0, for which CollectObjects
// picks the video kind.
int CEditPos_Item_TimelineFrameDlg::CurrentTaskPage() {
  auto* app = dynamic_cast<CQorEditorApp*>(AfxGetApp());
  return app ? app->m_nTaskPage : 0;
}

Gdiplus::Image* CEditPos_Item_TimelineFrameDlg::RotateHandleImage() {
  auto* app = dynamic_cast<CQorEditorApp*>(AfxGetApp());
  return app ? app->m_pImgRotateHandle : nullptr;
}

void CEditPos_Item_TimelineFrameDlg::CollectObjects() {
  const int page = CurrentTaskPage();
  int kind = kKindVideo;
  m_bRotatable = FALSE;
  m_pRotateImage = nullptr;
  if (page == kCaptionsPage) {
    kind = kKindText;
  } else if (page == kCalloutsPage) {
    kind = kKindCallout;
    m_bRotatable = TRUE;
    m_pRotateImage = RotateHandleImage();
  }
  // Emptied before the test for a project, so that without one no pointers into old records remain
  // in the lists.
  m_arrRects.RemoveAll();
  m_arrAngles.RemoveAll();
  if (!m_pProjManager) return;
  m_pProjManager->CollectActiveItemRects(&m_arrRects, kind);
  // Only callouts have angles; for the other kinds the list stays empty.
  if (m_bRotatable) m_pProjManager->CollectActiveItemAngles(&m_arrAngles, kind);
}

void CEditPos_Item_TimelineFrameDlg::Redraw(CDC* pDC) {
  if (!pDC) return;
  // The items as they stand now: since the last look, another window may have removed records or
  // made their lists move (a caption import, "Del all", a new project).
  CollectObjects();
  // During playback the frame is not drawn here, only the outlines and the selection.
  if (m_pProjManager && m_pProjManager->stoppedFlag && m_pPlayer) {
    CRect client;
    GetClientRect(&client);
    m_pPlayer->DrawFrame(pDC->GetSafeHdc(), &client);
  }
  DrawAllFrames(pDC);
  DrawSelection(pDC);
}

// Draws immediately instead of waiting for WM_PAINT. The context from GetDC must be released on
// the way out.
void CEditPos_Item_TimelineFrameDlg::RedrawOnWindow(bool withSelection) {
  CDC* dc = GetDC();
  if (!dc) return;
  Redraw(dc);
  if (withSelection) DrawSelection(dc);
  ReleaseDC(dc);
}

// Moves the project to the start of the callout: with the position at 2000 and a start of 5000,
// the position becomes 5000 and the new frame is drawn. If the position already matches, nothing
// is redrawn. The selection is dropped first because its index belongs to the items active at the
// old position.
void CEditPos_Item_TimelineFrameDlg::ShowCalloutAt(int calloutIndex) {
  m_nCalloutIndex = calloutIndex;
  m_nSelected = -1;
  if (!m_pProjManager || calloutIndex < 0 || calloutIndex >= m_pProjManager->calloutList.GetSize()) return;
  const int64_t start = m_pProjManager->calloutList[calloutIndex].start;
  if (m_pProjManager->position != start) {
    m_pProjManager->position = start;
    OnPositionChanged(0, 0);
  }
}

void CEditPos_Item_TimelineFrameDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Fills the background first, so the area is painted even when Redraw draws no frame.
  CGdiDrawing::DrawShape(&dc, m_clrBack, m_clrBack, 0, &client);
  Redraw(&dc);
}

void CEditPos_Item_TimelineFrameDlg::OnSize(UINT nType, int cx, int cy) {
  CGraphicDesignerBaseDlg::OnSize(nType, cx, cy);
  GetClientRect(&m_rcCanvas);
}

// Default passes the message on to the window procedure unhandled, so double clicks and the right
// button don't act on the items.
void CEditPos_Item_TimelineFrameDlg::OnLButtonDblClk(UINT, CPoint) { Default(); }

void CEditPos_Item_TimelineFrameDlg::OnRButtonUp(UINT, CPoint) { Default(); }

void CEditPos_Item_TimelineFrameDlg::OnRButtonDblClk(UINT, CPoint) { Default(); }

void CEditPos_Item_TimelineFrameDlg::OnMouseMove(UINT nFlags, CPoint point) {
  CollectObjects();
  CGraphicDesignerBaseDlg::OnMouseMove(nFlags, point);
}

void CEditPos_Item_TimelineFrameDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CollectObjects();
  // Kept to compare with afterwards: other windows are told only when the click changed the
  // selection, with the new index in lParam.
  const int before = m_nSelected;
  CGraphicDesignerBaseDlg::OnLButtonDown(nFlags, point);
  if (m_nSelected != before && m_pProjManager)
    m_pProjManager->BroadcastMessage(UM_FRAME_EDITOR_ITEM_SELECTED, 0, static_cast<LPARAM>(m_nSelected));
}

void CEditPos_Item_TimelineFrameDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  CollectObjects();
  CGraphicDesignerBaseDlg::OnLButtonUp(nFlags, point);
  // Only a drag that changed something needs the full redraw; clearing the flag keeps the next
  // plain click from repeating it.
  if (m_bModified) {
    RedrawOnWindow(false);
    m_bModified = FALSE;
  }
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnPositionChanged(WPARAM, LPARAM) {
  // The player's still preview is always on here: the player keeps no flag to switch it off.
  if (!m_pProjManager || !m_pProjManager->stoppedFlag) return 0;
  // OnPlayClock may have hidden the window, and drawing into a hidden window would not show, so
  // this comes before GetDC.
  ShowWindow(SW_SHOW);
  CDC* dc = GetDC();
  if (!dc) return 0;
  if (m_pPlayer) {
    CRect client;
    GetClientRect(&client);
    m_pPlayer->DrawFrameForEdit(dc->GetSafeHdc(), &client);
  }
  // The outlines go on after the frame, which would paint over them.
  CollectObjects();
  DrawAllFrames(dc);
  DrawSelection(dc);
  ReleaseDC(dc);
  return 0;
}

LRESULT CEditPos_Item_TimelineFrameDlg::OnTimelineRedraw(WPARAM, LPARAM) {
  if (!m_pProjManager || !m_pProjManager->stoppedFlag) return 0;
  CollectObjects();
  RedrawOnWindow(false);
  return 0;
}

// Takes the index without broadcasting it again, so two windows can't keep answering each other.
// An index of -1 sent as WPARAM comes back as -1 through the cast.
LRESULT CEditPos_Item_TimelineFrameDlg::OnEditItemSelected(WPARAM wParam, LPARAM) {
  m_nSelected = static_cast<int>(wParam);
  RedrawOnWindow(true);
  return 0;
}

// lParam is a pointer to a RECT in client coordinates, which must still be valid when the message
// is handled; 0 repaints the whole window.
LRESULT CEditPos_Item_TimelineFrameDlg::OnFrameEditorRedraw(WPARAM, LPARAM lParam) {
  if (lParam)
    InvalidateRect(reinterpret_cast<const RECT*>(lParam), TRUE);
  else
    Invalidate(TRUE);
  return 0;
}

// A wParam of 0 hides the window and any other value shows it.
LRESULT CEditPos_Item_TimelineFrameDlg::OnPlayClock(WPARAM wParam, LPARAM) {
  ShowWindow(wParam == 0 ? SW_HIDE : SW_SHOW);
  return 0;
}
