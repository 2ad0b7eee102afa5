/*
 * Lets the user pick a cursor picture, a decoration, two click marks and a transparency, and
 * previews all but the transparency. A change of shape, colour or size pulls the controls into the
 * members with UpdateData and then invalidates a preview area, so OnPaint draws from members
 * alone. The picture sources meet in LoadCursorImage, which turns m_strImagePath into a bitmap, a
 * cursor or an icon, with at most one of them held at a time. Slider moves come in both as
 * custom-draw notices and as WM_HSCROLL, and both routes end in the same update methods.
 */
#include "Montaro/Annotation/CursorSettingDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/user/CommCtrlImages.h"

namespace {

// The shipped cursor pictures, under the program folder.
constexpr const char kCursorImageFolder[] = "/Datas/Cursors/Images";
// The area the picture preview repaints: the preview with room for a cursor larger than it.
const CRect kPreviewRepaint(300, 16, 600, 200);
// The open-file choices of an imported cursor.
constexpr char kCursorFilter[] =
    "Cur(*.cur)\0*.cur\0Ani(*.ani)\0*.ani\0Icon(*.ico)\0*.ico\0Bmp(*.bmp)\0*.bmp\0"
    "Png(*.png)\0*.png\0Jpg(*.jpg)\0*.jpg\0Gif(*.gif)\0*.gif\0";

// Without an application object the result is empty, and paths built on it then start at "/Datas".
CString ProgramFolder() {
  CQorEditorApp* app = EditorApp();
  return app ? app->m_strAppPath : CString();
}

// A control's rectangle in the dialog's client coordinates.
CRect ChildRect(CWnd* dialog, int id) {
  // GetWindowRect gives screen coordinates, so the rectangle must be converted before it can be
  // used for painting in the dialog.
  CRect r;
  if (CWnd* child = dialog->GetDlgItem(id)) {
    child->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
  }
  return r;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCursorSettingDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_CURSOR_SYSTEM, OnSystemCursor)
ON_BN_CLICKED(IDC_CURSOR_SELECTED, OnSelectedCursor)
ON_BN_CLICKED(IDC_CURSOR_IMPORTED, OnImportedCursor)
ON_BN_CLICKED(IDC_CURSOR_SHOW, OnShowCursor)
ON_BN_CLICKED(IDC_CURSOR_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_CURSOR_DECORATION_COLOR, OnDecorationColorClicked)
ON_CBN_SELENDOK(IDC_CURSOR_DECORATION_SHAPE, UpdateDecorationColor)
ON_CBN_SELENDOK(IDC_CURSOR_LEFT_SHAPE, UpdateLeftClickColor)
ON_CBN_SELENDOK(IDC_CURSOR_RIGHT_SHAPE, UpdateRightClickColor)
ON_CBN_SELENDOK(IDC_CURSOR_IMAGE, LoadSelectedImage)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_CURSOR_DECORATION_SIZE, OnDecorationSizeDraw)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_CURSOR_LEFT_SIZE, OnLeftSizeDraw)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_CURSOR_RIGHT_SIZE, OnRightSizeDraw)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_CURSOR_SIZE, OnCursorSizeDraw)
ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_CURSOR_SIZE, OnCursorSizeReleased)
ON_WM_HSCROLL()
ON_MESSAGE(UM_COLOR_SELENDOK, OnColorSelEndOk)
END_MESSAGE_MAP()

CCursorSettingDlg::CCursorSettingDlg(CWnd* pParent) : CBaseSkinDlg(IDD_CURSOR_SETTING, pParent) {}

// The picture is released with the object and not when the window closes, so m_bitmap can still be
// read after the modal run ends.
CCursorSettingDlg::~CCursorSettingDlg() { ReleaseImage(); }

// Runs in both directions: UpdateData(TRUE) fills the members, UpdateData(FALSE) sets the
// controls. A list with no selection reads as -1, which is why the code tests indexes with "< 1"
// or "< 0". The three colours are not exchanged here; they travel through the pickers' SetColor
// and GetColor.
void CCursorSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CURSOR_DECORATION_COLOR, m_btnDecorationColor);
  DDX_Control(pDX, IDC_CURSOR_LEFT_COLOR, m_btnLeftColor);
  DDX_Control(pDX, IDC_CURSOR_RIGHT_COLOR, m_btnRightColor);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_CBIndex(pDX, IDC_CURSOR_RIGHT_SHAPE, m_nRightShape);
  DDX_CBIndex(pDX, IDC_CURSOR_LEFT_SHAPE, m_nLeftShape);
  DDX_CBIndex(pDX, IDC_CURSOR_TRANSPARENCY, m_nTransparency);
  DDX_CBIndex(pDX, IDC_CURSOR_DECORATION_SHAPE, m_nDecorationShape);
  DDX_Check(pDX, IDC_CURSOR_SHOW, m_bShowCursor);
  DDX_Slider(pDX, IDC_CURSOR_RIGHT_SIZE, m_nRightSize);
  DDX_Slider(pDX, IDC_CURSOR_LEFT_SIZE, m_nLeftSize);
  DDX_Slider(pDX, IDC_CURSOR_SIZE, m_nCursorSize);
  DDX_Slider(pDX, IDC_CURSOR_DECORATION_SIZE, m_nDecorationSize);
  DDX_CBIndex(pDX, IDC_CURSOR_IMAGE, m_nImageIndex);
}

BOOL CCursorSettingDlg::OnInitDialog() {
  m_strTitle = LoadStringText(156);
  CBaseSkinDlg::OnInitDialog();

  // The ranges must be in place before the UpdateData(FALSE) at the end sets the sliders. A
  // trackbar starts with the range 0 to 100 and would hold a cursor size of 150 at 100.
  const struct {
    int id;
    int max;
  } ranges[] = {{IDC_CURSOR_SIZE, 180},
                {IDC_CURSOR_DECORATION_SIZE, 32},
                {IDC_CURSOR_LEFT_SIZE, 32},
                {IDC_CURSOR_RIGHT_SIZE, 32}};
  for (const auto& r : ranges) {
    SendDlgItemMessage(r.id, TBM_SETRANGE, TRUE, MAKELPARAM(1, r.max));
  }

  // The shape previews: under each shape list, at the left.
  const CRect decoration = ChildRect(this, IDC_CURSOR_DECORATION_SHAPE);
  // Each shape preview is a box of 32 by 32 pixels, equal to the largest mark size, so a mark at
  // full size just fits. A change to the slider maximum of 32 needs a change here too.
  m_rcDecorationPreview = CRect(16, decoration.bottom, 48, decoration.bottom + 32);
  const CRect left = ChildRect(this, IDC_CURSOR_LEFT_SHAPE);
  m_rcLeftPreview = CRect(60, left.bottom + 20, 92, left.bottom + 52);
  const CRect right = ChildRect(this, IDC_CURSOR_RIGHT_SHAPE);
  m_rcRightPreview = CRect(60, right.bottom, 92, right.bottom + 32);
  // OnPaint shrinks or grows this rectangle to the cursor size, so a new run of the same dialog
  // object starts again from the full area.
  m_rcPreview = CRect(300, 16, 600, 180);

  // The list control and m_arrImageNames must keep the same order, because LoadSelectedImage uses
  // the selected index to find the file name. The names are cleared first, since the object can be
  // run again.
  m_arrImageNames.RemoveAll();
  CFileManager::ListFiles(ProgramFolder() + kCursorImageFolder, "*.*", &m_arrImageNames);
  SendDlgItemMessage(IDC_CURSOR_IMAGE, CB_RESETCONTENT, 0, 0);
  for (INT_PTR i = 0; i < m_arrImageNames.GetSize(); ++i) {
    const CString title = CFileManager::GetFileTitleFromPath(m_arrImageNames[i]);
    SendDlgItemMessage(IDC_CURSOR_IMAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.GetString()));
  }
  // Each run starts at the first picture; -1 leaves the list without a selection when the folder
  // yields no files.
  m_nImageIndex = m_arrImageNames.GetSize() == 0 ? -1 : 0;
  // CheckDlgButton only sets the mark and sends no click notice, so SetShapeSource does not run
  // here.
  CheckDlgButton(IDC_CURSOR_SELECTED, BST_CHECKED);
  // The pickers must get the stored colours now, because the update methods read the colour back
  // from the picker even when only a size has changed.
  m_btnDecorationColor.SetColor(m_clrDecoration);
  m_btnLeftColor.SetColor(m_clrLeftClick);
  m_btnRightColor.SetColor(m_clrRightClick);
  UpdateData(FALSE);
  return TRUE;
}

// Drops the picture in whichever form it is held. Resetting m_bitmap gives up this dialog's
// reference only, so a record sharing the bitmap keeps it. The cursor and the icon belong to the
// dialog alone and are destroyed; clearing the handles makes a second call harmless.
void CCursorSettingDlg::ReleaseImage() {
  m_bitmap.reset();
  if (m_hCursor) ::DestroyIcon(reinterpret_cast<HICON>(m_hCursor));
  if (m_hIcon) ::DestroyIcon(m_hIcon);
  m_hCursor = nullptr;
  m_hIcon = nullptr;
}

// Does nothing while there is no window. The TRUE erases the background, so a smaller picture
// leaves no rest of a larger one.
void CCursorSettingDlg::InvalidatePreview(const CRect& area) {
  if (GetSafeHwnd()) InvalidateRect(&area, TRUE);
}

// Switches the picture source. Both source controls are disabled first and only the one that fits
// the choice is enabled again. The system choice therefore ends with both disabled and no picture
// loaded.
void CCursorSettingDlg::SetShapeSource(UINT id) {
  ReleaseImage();
  if (CWnd* images = GetDlgItem(IDC_CURSOR_IMAGE)) images->EnableWindow(FALSE);
  if (CWnd* browse = GetDlgItem(IDC_CURSOR_BROWSE)) browse->EnableWindow(FALSE);
  if (id == IDC_CURSOR_SELECTED) {
    LoadSelectedImage();
    if (CWnd* images = GetDlgItem(IDC_CURSOR_IMAGE)) images->EnableWindow(TRUE);
  } else if (id == IDC_CURSOR_IMPORTED) {
    if (CWnd* browse = GetDlgItem(IDC_CURSOR_BROWSE)) browse->EnableWindow(TRUE);
    // The last imported file is remembered apart from m_strImagePath, so switching to another
    // source and back loads it again without a new browse.
    m_strImagePath = m_strImportedPath;
    if (!m_strImagePath.IsEmpty()) LoadCursorImage();
  }
  InvalidatePreview(m_rcPreview);
}

void CCursorSettingDlg::OnSelectedCursor() { SetShapeSource(IDC_CURSOR_SELECTED); }

// Reads the list's index from the control first, then builds the full path under the program
// folder. Both the source switch and a new choice in the list come through here.
void CCursorSettingDlg::LoadSelectedImage() {
  UpdateData(TRUE);
  // Without shipped pictures there is nothing to load: the preview stays empty.
  if (m_nImageIndex < 0 || m_nImageIndex >= m_arrImageNames.GetSize()) {
    ReleaseImage();
    m_strImagePath.Empty();
    InvalidatePreview(kPreviewRepaint);
    return;
  }
  m_strImagePath = ProgramFolder() + kCursorImageFolder + "/" + m_arrImageNames[m_nImageIndex];
  LoadCursorImage();
}

void CCursorSettingDlg::OnBrowse() {
  CString path;
  // A cancelled or empty choice returns before any member changes, so the current picture stays.
  if (!Pickers().chooseOpenFile(this, kCursorFilter, &path) || path.IsEmpty()) return;
  m_strImportedPath = path;
  m_strImagePath = path;
  LoadCursorImage();
}

// Loads m_strImagePath by the last three letters of its name, in any case: "Arrow.CUR" gives "cur"
// and goes to the cursor loader, while any ending other than cur, ani or ico goes to GDI+. The old
// picture is released first, so a failed load leaves the preview empty.
void CCursorSettingDlg::LoadCursorImage() {
  ReleaseImage();
  CString kind = m_strImagePath.Right(3);
  kind.MakeLower();
  if (kind == "cur" || kind == "ani") {
    m_hCursor = ::LoadCursorFromFile(m_strImagePath);
  } else if (kind == "ico") {
    // The icon is requested at 1000 by 1000 pixels; OnPaint scales it to the chosen cursor size.
    m_hIcon = static_cast<HICON>(::LoadImage(nullptr, m_strImagePath, IMAGE_ICON, 1000, 1000, LR_LOADFROMFILE));
  } else if (!m_strImagePath.IsEmpty()) {
    std::unique_ptr<Gdiplus::Image> image(CGdiplusDrawing::LoadImageFile(m_strImagePath));
    if (image && image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0) {
      Gdiplus::Bitmap* bitmap = static_cast<Gdiplus::Bitmap*>(image.get());
      HBITMAP handle = nullptr;
      // GetHBITMAP creates a separate GDI bitmap, with transparent parts blended over opaque
      // white. The caller has to delete it, which the deleter passed to m_bitmap does, so it
      // outlives the GDI+ image freed at the end of this block.
      if (bitmap->GetHBITMAP(Gdiplus::Color(255, 255, 255, 255), &handle) == Gdiplus::Ok && handle)
        m_bitmap = BitmapHandleRef(handle, [](HBITMAP b) { ::DeleteObject(b); });
    }
  }
  InvalidatePreview(kPreviewRepaint);
}

// Shared by the shape list, the colour picker and the size slider. UpdateData also brings in the
// new size, which OnPaint needs. With no shape chosen (0 or -1) the stored colour is left as it
// was.
void CCursorSettingDlg::UpdateDecorationColor() {
  UpdateData(TRUE);
  if (m_nDecorationShape < 1) return;
  m_clrDecoration = m_btnDecorationColor.GetColor();
  InvalidatePreview(m_rcDecorationPreview);
}

void CCursorSettingDlg::UpdateLeftClickColor() {
  UpdateData(TRUE);
  if (m_nLeftShape < 1) return;
  m_clrLeftClick = m_btnLeftColor.GetColor();
  InvalidatePreview(m_rcLeftPreview);
}

void CCursorSettingDlg::UpdateRightClickColor() {
  UpdateData(TRUE);
  if (m_nRightShape < 1) return;
  m_clrRightClick = m_btnRightColor.GetColor();
  InvalidatePreview(m_rcRightPreview);
}

// The message carries the picker's control ID in lParam, which selects the mark to update.
LRESULT CCursorSettingDlg::OnColorSelEndOk(WPARAM, LPARAM lParam) {
  switch (static_cast<int>(lParam)) {
    case IDC_CURSOR_DECORATION_COLOR: UpdateDecorationColor(); break;
    case IDC_CURSOR_LEFT_COLOR: UpdateLeftClickColor(); break;
    case IDC_CURSOR_RIGHT_COLOR: UpdateRightClickColor(); break;
    default: break;
  }
  return 0;
}

// A result of 0 lets the slider draw itself as usual. The notice serves only as a sign that the
// slider may have moved.
void CCursorSettingDlg::OnDecorationSizeDraw(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  UpdateDecorationColor();
}

void CCursorSettingDlg::OnLeftSizeDraw(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  UpdateLeftClickColor();
}

void CCursorSettingDlg::OnRightSizeDraw(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  UpdateRightClickColor();
}

void CCursorSettingDlg::OnCursorSizeDraw(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  CursorSizeChanged();
}

// Nothing is left to do on release, since the size was already taken over while the slider moved.
void CCursorSettingDlg::OnCursorSizeReleased(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

void CCursorSettingDlg::CursorSizeChanged() {
  UpdateData(TRUE);
  // The fixed area is used because m_rcPreview keeps the old size until the next paint. At the
  // largest size, 180, the picture reaches 480 across and 196 down, inside the 600 by 200 limit.
  InvalidatePreview(kPreviewRepaint);
}

// The sliders of this platform tell their moves through WM_HSCROLL: the same updates as their
// drawing notifications.
void CCursorSettingDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  CBaseSkinDlg::OnHScroll(code, pos, bar);
  // The bar is the window of the slider that moved.
  CWnd* slider = reinterpret_cast<CWnd*>(bar);
  // Without a slider window the ID is 0, which matches no case.
  const int id = slider ? ::GetDlgCtrlID(slider->GetSafeHwnd()) : 0;
  switch (id) {
    case IDC_CURSOR_DECORATION_SIZE: UpdateDecorationColor(); break;
    case IDC_CURSOR_LEFT_SIZE: UpdateLeftClickColor(); break;
    case IDC_CURSOR_RIGHT_SIZE: UpdateRightClickColor(); break;
    case IDC_CURSOR_SIZE: CursorSizeChanged(); break;
    default: break;
  }
}

void CCursorSettingDlg::OnShowCursor() {
  // The box governs the other controls: they are usable while it is clear.
  const BOOL enable = IsDlgButtonChecked(IDC_CURSOR_SHOW) != BST_CHECKED;
  for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    // The box itself is left out, or it could not be cleared again.
    if (child->GetDlgCtrlID() != IDC_CURSOR_SHOW) child->EnableWindow(enable);
  }
  if (!enable) return;
  // Enabled again, the picture's source controls follow the chosen source, and the system-cursor
  // choice stays unavailable.
  if (CWnd* system = GetDlgItem(IDC_CURSOR_SYSTEM)) system->EnableWindow(FALSE);
  if (CWnd* images = GetDlgItem(IDC_CURSOR_IMAGE))
    images->EnableWindow(IsDlgButtonChecked(IDC_CURSOR_SELECTED) == BST_CHECKED);
  if (CWnd* browse = GetDlgItem(IDC_CURSOR_BROWSE))
    browse->EnableWindow(IsDlgButtonChecked(IDC_CURSOR_IMPORTED) == BST_CHECKED);
}

// Paints the skin, the frames, the picture and then the marks, in that order, so the content lies
// over the frames.
void CCursorSettingDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
  CPen* oldPen = dc.SelectObject(&pen);
  // The empty brush keeps the frames from filling their boxes over the skin.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(300, 16, 500, 180);
  for (const CRect* r : {&m_rcDecorationPreview, &m_rcLeftPreview, &m_rcRightPreview}) dc.Rectangle(r);
  // The pen must be out of the device context before it is destroyed at the end of the method.
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);

  // The preview square follows the slider: size 16 gives 300, 16 to 316, 32. SetShapeSource later
  // invalidates this same square.
  m_rcPreview.right = m_rcPreview.left + m_nCursorSize;
  m_rcPreview.bottom = m_rcPreview.top + m_nCursorSize;
  if (m_hCursor || m_hIcon) {
    ::DrawIconEx(dc.GetSafeHdc(), m_rcPreview.left, m_rcPreview.top,
                 m_hIcon ? m_hIcon : reinterpret_cast<HICON>(m_hCursor), m_nCursorSize, m_nCursorSize, 0, nullptr,
                 DI_NORMAL);
  } else if (m_bitmap) {
    // A copy is passed, so m_rcPreview keeps its value whatever the call does through the pointer.
    CRect area = m_rcPreview;
    CGdiDrawing::DrawBitmapTransparent(m_bitmap.get(), dc.GetSafeHdc(), &area);
  }
  const struct {
    int shape;
    COLORREF colour;
    int size;
    const CRect* box;
  } marks[] = {{m_nDecorationShape, m_clrDecoration, m_nDecorationSize, &m_rcDecorationPreview},
               {m_nLeftShape, m_clrLeftClick, m_nLeftSize, &m_rcLeftPreview},
               {m_nRightShape, m_clrRightClick, m_nRightSize, &m_rcRightPreview}};
  for (const auto& m : marks) {
    // Index 0 is "none" and -1 is an empty selection. Other indexes are one above the shape kind,
    // so index 3 draws kind 2.
    if (m.shape <= 0) continue;
    // The mark grows from the box's top left corner and is not centred: size 16 covers the upper
    // left quarter of the box.
    CRect square(m.box->left, m.box->top, m.box->left + m.size, m.box->top + m.size);
    CGdiDrawing::DrawShape(&dc, m.colour, m.colour, m.shape - 1, &square);
  }
}

void CCursorSettingDlg::OnOK() {
  // Needed for values that have no update handler of their own, such as the transparency.
  UpdateData(TRUE);
  EndDialog(IDOK);
}
