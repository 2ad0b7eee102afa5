/*
 * Edits the text and image overlay settings kept in one section of the global configuration file.
 * OnInitDialog loads them into members and then into the controls; OnCancel reads the controls
 * back and saves. Between the two, the handlers keep members and controls in step through
 * UpdateData, which moves all bound fields at once, so its direction and order matter. The chosen
 * image is also shown as a preview, from which dragging the mouse picks the transparent colour.
 */
#include "Montaro/PanelDialogs/UserInfoEditDlg.h"

#include "Montaro/App/QorEditor.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/StringManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CFontDialog.h"

namespace {

constexpr int kOk = 6400, kCancel = 6401, kTextCorner = 6402, kTextX = 6403, kTextY = 6404, kTextWidth = 6405,
              kTextHeight = 6406, kText = 6407, kFont = 6408, kImageX = 6409, kImageY = 6410, kImageCorner = 6411,
              kInterval = 6412, kTransparentColor = 6413, kSelectImage = 6414, kShowText = 6415, kShowImage = 6416,
              kTransparency = 6417, kTransparencyText = 6418, kImageFile = 1006, kBackColor = 1008;

// Top left, top right, bottom left, bottom right: the list position is the index that SetCorner
// switches on, so the two orders must match.
const char* const kCorners[] = {"左上角", "右上角", "左下角", "右下角"};

}  // namespace

BEGIN_MESSAGE_MAP(CUserInfoEditDlg, CBaseSkinDlg)
ON_CBN_SELENDOK(kTextCorner, OnTextCornerSelected)
ON_CBN_SELENDOK(kImageCorner, OnImageCornerSelected)
ON_NOTIFY(NM_RELEASEDCAPTURE, kTransparency, OnTransparencyReleased)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CUserInfoEditDlg::CUserInfoEditDlg(CWnd* pParent) : CBaseSkinDlg(IDD_USERINFOEDIT, pParent) {}

// The dialog owns the preview image; deleting null is harmless when none was loaded.
CUserInfoEditDlg::~CUserInfoEditDlg() { delete m_pPreview; }

CString CUserInfoEditDlg::SettingsFile() const {
  return static_cast<CQorEditorApp*>(AfxGetApp())->m_strGlobalConfigPath;
}

void CUserInfoEditDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, kTextCorner, m_cmbTextCorner);
  DDX_Control(pDX, kImageCorner, m_cmbImageCorner);
  DDX_Control(pDX, kTransparency, m_sldTransparency);
  DDX_Control(pDX, kBackColor, m_btnBackColor);
  DDX_Control(pDX, kTransparentColor, m_btnTransparentColor);
  DDX_Check(pDX, kShowText, m_nShowText);
  DDX_Text(pDX, kTextX, m_strTextX);
  DDX_Text(pDX, kTextY, m_strTextY);
  DDX_Text(pDX, kTextWidth, m_strTextWidth);
  DDX_Text(pDX, kTextHeight, m_strTextHeight);
  DDX_Text(pDX, kText, m_strText);
  DDX_Check(pDX, kShowImage, m_nShowImage);
  DDX_Text(pDX, kImageX, m_strImageX);
  DDX_Text(pDX, kImageY, m_strImageY);
  DDX_Text(pDX, kInterval, m_strInterval);
  DDX_Text(pDX, kTransparencyText, m_nTransparency);
  DDX_Text(pDX, kImageFile, m_strImageFile);
}

BOOL CUserInfoEditDlg::OnInitDialog() {
  m_strTitle.LoadString(IDS_USERINFOEDIT);
  CBaseSkinDlg::OnInitDialog();
  for (const char* corner : kCorners) {
    m_cmbTextCorner.AddString(corner);
    m_cmbImageCorner.AddString(corner);
  }
  // Runs after the base call, which attaches the colour buttons, because LoadSettings sets colours
  // only on buttons that have a window. The UpdateData(FALSE) below then shows the loaded fields.
  LoadSettings();
  // The range comes before the position because a trackbar clamps its position to the range.
  m_sldTransparency.SetRange(1, 100);
  m_sldTransparency.SetPos(m_nTransparency);
  m_sldTransparency.SetLineSize(10);
  m_sldTransparency.SendMessage(TBM_SETTICFREQ, 5, 0);
  UpdateData(FALSE);

  CRect button;
  GetDlgItem(kSelectImage)->GetWindowRect(&button);
  ScreenToClient(&button);
  CRect client;
  GetClientRect(&client);
  // The preview takes the space right of the image button, down to the client's corner. With the
  // button's right at 200 and top at 100 in a 500 by 400 client, it is (205, 95) to (495, 395).
  m_rcPreview.SetRect(button.right + 5, button.top - 5, client.right - 5, client.bottom - 5);
  m_rcPreviewReset = m_rcPreview;
  if (CFileManager::FileExists(m_strImageFile)) {
    LoadPreview();
    InvalidateRect(&m_rcPreview, TRUE);
  }
  m_nScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  m_nScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  return TRUE;
}

void CUserInfoEditDlg::LoadSettings() {
  const CString file = SettingsFile();
  auto text = [&](const char* key) { return CFileDataManager::ReadIniString(file, kSection, key); };
  auto number = [&](const char* key) { return CFileDataManager::ReadIniInt(file, kSection, key); };
  m_nShowText = number("xianshiwenzi");
  m_strTextX = text("Xzuobiao1");
  m_strTextY = text("Yzuobiao1");
  m_strTextWidth = text("shuipingjuli");
  m_strTextHeight = text("chuizhijuli");
  m_strText = text("xianshineirong");
  const CString font = text("ZiTi");
  // With no stored font the dialog's own font is the starting point.
  if (font.IsEmpty()) {
    if (CFont* own = GetFont()) own->GetLogFont(&m_logFont);
  } else {
    CStringManager::StringToLogFont(font, &m_logFont);
  }
  // Colours are stored as the integer value of a COLORREF, with red in the low byte: pure red is
  // 255, pure blue 16711680.
  m_clrText = static_cast<COLORREF>(number("ZiTiyanse"));
  m_nShowImage = number("xianshituxing");
  m_strImageX = text("Xzuobiao2");
  m_strImageY = text("Yzuobiao2");
  m_strInterval = text("suijibianhuashijian");
  if (m_strInterval.IsEmpty()) m_strInterval = "1";
  m_nTransparency = number("toumingdu");
  if (m_nTransparency < 0) m_nTransparency = 0;
  m_strImageFile = text("tuxingwenjian");
  if (m_btnBackColor.m_hWnd) m_btnBackColor.SetColor(static_cast<COLORREF>(number("beijingse")));
  if (m_btnTransparentColor.m_hWnd) m_btnTransparentColor.SetColor(static_cast<COLORREF>(number("toumingse")));
}

void CUserInfoEditDlg::SaveSettings() {
  // Pulls the typed values into the members first; without this the file would get the values of
  // the last exchange.
  UpdateData(TRUE);
  const CString file = SettingsFile();
  auto text = [&](const char* key, const CString& value) {
    CFileDataManager::WriteIniString(file, kSection, key, value);
  };
  auto number = [&](const char* key, int value) { CFileDataManager::WriteIniInt(file, kSection, key, value); };
  number("xianshiwenzi", m_nShowText);
  text("Xzuobiao1", m_strTextX);
  text("Yzuobiao1", m_strTextY);
  text("shuipingjuli", m_strTextWidth);
  text("chuizhijuli", m_strTextHeight);
  text("xianshineirong", m_strText);
  const CString font = CStringManager::LogFontToString(&m_logFont);
  // If the font gives no text, the key is not written and the stored font stays.
  if (!font.IsEmpty()) text("ZiTi", font);
  number("ZiTiyanse", static_cast<int>(m_clrText));
  number("beijingse", static_cast<int>(m_btnBackColor.GetColor()));
  number("xianshituxing", m_nShowImage);
  text("Xzuobiao2", m_strImageX);
  text("Yzuobiao2", m_strImageY);
  text("suijibianhuashijian", m_strInterval);
  number("toumingdu", m_nTransparency);
  number("toumingse", static_cast<int>(m_btnTransparentColor.GetColor()));
  text("tuxingwenjian", m_strImageFile);
}

// Handles three buttons by id and returns TRUE, so the base class does not see those clicks; the
// rest goes on to it.
BOOL CUserInfoEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kCancel: OnCancel(); return TRUE;
      case kFont: ChooseFont(); return TRUE;
      case kSelectImage: ChooseImageFile(); return TRUE;
      default: break;
    }
  }
  return CBaseSkinDlg::OnCommand(wParam, lParam);
}

// Saves while the controls can still be read, then closes, so leaving through Cancel keeps the
// edits.
void CUserInfoEditDlg::OnCancel() {
  SaveSettings();
  CBaseSkinDlg::OnCancel();
}

// The font and colour chosen here stay in the members until SaveSettings writes them.
void CUserInfoEditDlg::ChooseFont() {
  CFontDialog dlg(&m_logFont, CF_SCREENFONTS | CF_EFFECTS);
  dlg.m_cf.rgbColors = m_clrText;
  if (dlg.DoModal() != IDOK) return;
  dlg.GetCurrentFont(&m_logFont);
  m_clrText = dlg.GetColor();
  Invalidate(TRUE);
}

void CUserInfoEditDlg::ChooseImageFile() {
  char file[MAX_PATH] = {};
  // The filter is a list of null-separated pairs ended by an empty string; the literal's own
  // terminator supplies the second null.
  static const char kFilter[] = "Bmp(*.bmp)\0*.bmp\0";
  if (!CFileManager::ChooseOpenFile(m_hWnd, kFilter, file, MAX_PATH, FALSE)) return;
  m_strImageFile = file;
  UpdateData(FALSE);
  LoadPreview();
  m_rcPreview = m_rcPreviewReset;
  InvalidateRect(&m_rcPreview, TRUE);
}

void CUserInfoEditDlg::LoadPreview() {
  delete m_pPreview;
  // Cleared before the file test, so a missing file leaves no preview and no dangling pointer.
  m_pPreview = nullptr;
  if (CFileManager::FileExists(m_strImageFile)) m_pPreview = CGdiplusDrawing::LoadImageFile(m_strImageFile);
}

// Puts the screen coordinates of a corner into x and y. On a 1920 by 1080 screen, index 1 gives
// "1920" and "0", index 3 "1920" and "1080". With no selection the index is -1 and nothing
// changes.
void CUserInfoEditDlg::SetCorner(int index, CString* x, CString* y) {
  switch (index) {
    case 0:
      *x = "0";
      *y = "0";
      break;
    case 1:
      x->Format("%d", m_nScreenWidth);
      *y = "0";
      break;
    case 2:
      *x = "0";
      y->Format("%d", m_nScreenHeight);
      break;
    case 3:
      x->Format("%d", m_nScreenWidth);
      y->Format("%d", m_nScreenHeight);
      break;
    default: return;
  }
  UpdateData(FALSE);
}

void CUserInfoEditDlg::OnTextCornerSelected() {
  // SetCorner ends by rewriting all bound controls, so typed text must be read first or it would
  // be lost.
  UpdateData(TRUE);
  SetCorner(m_cmbTextCorner.GetCurSel(), &m_strTextX, &m_strTextY);
}

void CUserInfoEditDlg::OnImageCornerSelected() {
  UpdateData(TRUE);
  SetCorner(m_cmbImageCorner.GetCurSel(), &m_strImageX, &m_strImageY);
}

// Runs when the user lets go of the slider. The position is taken after UpdateData(TRUE), which
// would otherwise overwrite it with the old number from the text field.
void CUserInfoEditDlg::OnTransparencyReleased(NMHDR*, LRESULT* pResult) {
  UpdateData(TRUE);
  m_nTransparency = m_sldTransparency.GetPos();
  UpdateData(FALSE);
  if (pResult) *pResult = 0;
}

void CUserInfoEditDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  // Gives null both when there is no preview and when the image is not a bitmap; then only the
  // skin is drawn.
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(m_pPreview);
  if (!bitmap) return;
  HBITMAP handle = nullptr;
  // GetHBITMAP creates a new GDI bitmap that belongs to the caller, so it is deleted after
  // drawing, once per paint.
  if (bitmap->GetHBITMAP(Gdiplus::Color(0, 0, 0), &handle) != Gdiplus::Ok || !handle) return;
  CRect area = m_rcPreview;
  CGdiDrawing::DrawBitmapTransparent(handle, dc.GetSafeHdc(), &area);
  ::DeleteObject(handle);
}

// Samples the pixel as displayed in the window, not the image file, so it returns whatever is
// drawn at that point.
COLORREF CUserInfoEditDlg::ColourUnderCursor(CPoint point) {
  CClientDC dc(this);
  return dc.GetPixel(point);
}

void CUserInfoEditDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  // Picking starts only from a press inside the preview; OnMouseMove then updates the colour
  // button live until OnLButtonUp.
  if (m_rcPreview.PtInRect(point)) m_bPicking = TRUE;
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

void CUserInfoEditDlg::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bPicking && m_rcPreview.PtInRect(point)) m_btnTransparentColor.SetColor(ColourUnderCursor(point));
  CBaseSkinDlg::OnMouseMove(nFlags, point);
}

void CUserInfoEditDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bPicking) {
    m_bPicking = FALSE;
    // A release outside the preview ends picking but keeps the last colour sampled on the way.
    if (m_rcPreview.PtInRect(point)) m_btnTransparentColor.SetColor(ColourUnderCursor(point));
  }
  CBaseSkinDlg::OnLButtonUp(nFlags, point);
}
