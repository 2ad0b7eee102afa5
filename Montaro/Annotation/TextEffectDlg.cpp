/*
 * Runs the caption editor on a record that the caller owns. OnInitDialog copies the record, stacks
 * the controls from top to bottom and builds the pages through the functions in Pickers(), which
 * must be installed before the dialog opens. The font page writes through pointers into the
 * caption and the grid pages report a row to OnAnimationChosen or OnStyleChosen, while the text
 * waits in m_strText until OnOK. OnLButtonDown and OnPaint work from the same m_tabRects and
 * m_nCurrentTab.
 */
#include "Montaro/Annotation/TextEffectDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CTextEffectDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CTextEffectDlg::CTextEffectDlg(CWnd* pParent) : CBaseSkinDlg(IDD_TEXT_EFFECT, pParent) {
  m_btnOK.SetTextColor(RGB(220, 220, 220));
  m_btnCancel.SetTextColor(RGB(220, 220, 220));
}

CTextEffectDlg::~CTextEffectDlg() = default;

void CTextEffectDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_TEXT_EFFECT_TEXT, m_strText);
}

// Index 0 and anything outside the array give null: with 5 presets, 1 to 4 find one. The pointer
// leads into the manager's own array and is not a copy.
TextEffectPreset* CTextEffectDlg::StylePresetOf(const CaptionRecord& caption, CTextEffectManager* presets) {
  const int i = captionfields::StyleIndex(caption);
  if (!presets || i < 1 || i >= presets->presets.GetSize()) return nullptr;
  return &presets->presets[i];
}

BOOL CTextEffectDlg::OnInitDialog() {
  m_strTitle = LoadStringText(180);
  CBaseSkinDlg::OnInitDialog();
  if (m_pCaption) {
    // The copy must be taken before the pages exist, because they edit the record in place. It
    // holds the same motion object as the caption, which is how OnAnimationChosen tells a first
    // choice from a later one.
    m_backup = *m_pCaption;
    if (!m_pCaption->text.IsEmpty()) {
      m_strText = m_pCaption->text;
      UpdateData(FALSE);
    }
  }
  m_tabLabels[0] = LoadStringText(138);
  m_tabLabels[1] = LoadStringText(139);
  m_tabLabels[2] = LoadStringText(140);

  // Band, tab strip and page area above the text; the text, the buttons and the window below.
  CRect client;
  GetClientRect(&client);
  CWnd* edit = GetDlgItem(IDC_TEXT_EFFECT_TEXT);
  CRect e;
  edit->GetWindowRect(&e);
  ScreenToClient(&e);
  m_rcBand = CRect(client.left, client.top, client.right, client.top + 30);
  m_rcTabStrip = CRect(e.left, m_rcBand.bottom + 5, e.right, m_rcBand.bottom + 35);
  // With a client height of 400 and a text box 60 high, the band ends at 30, the tabs run from 35
  // to 65, the pages from 70 to 400 - 95 = 305, the text from 310 to 370, and the buttons start at
  // 375.
  m_rcPages = CRect(e.left, m_rcTabStrip.bottom + 5, e.right, client.bottom - (e.Height() + 35));
  // In a short window the pages could end up with a negative height. They get at least 60 and push
  // the text and buttons down; the window is resized to fit afterwards.
  if (m_rcPages.bottom < m_rcPages.top + 60) m_rcPages.bottom = m_rcPages.top + 60;
  const int editTop = m_rcPages.bottom + 5;
  edit->MoveWindow(e.left, editTop, e.Width(), e.Height());
  int buttonsBottom = editTop + e.Height();
  for (int id : {IDOK, IDCANCEL}) {
    CWnd* button = GetDlgItem(id);
    CRect b;
    button->GetWindowRect(&b);
    ScreenToClient(&b);
    button->MoveWindow(b.left, editTop + e.Height() + 5, b.Width(), b.Height());
    buttonsBottom = std::max(buttonsBottom, static_cast<int>(editTop + e.Height() + 5 + b.Height()));
  }
  CRect window;
  GetWindowRect(&window);
  // SetWindowPos takes the outer size, so the height of the frame is added to the wanted client
  // height.
  const int frameY = window.Height() - client.Height();
  SetWindowPos(nullptr, 0, 0, window.Width(), buttonsBottom + 5 + frameY, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(&client);
  m_rcBottomBand = CRect(client.left, editTop + e.Height() + 2, client.right, client.bottom);

  m_pages[0] = Pickers().createFontPage(this, m_pCaption);
  // A missing preset set leaves its page null, and ShowTab skips it. The callbacks hold this,
  // which works because m_pages owns the pages.
  if (m_pAnimationPresets)
    m_pages[1] = Pickers().createGridPage(this, &m_pAnimationPresets->names, &m_pAnimationPresets->pictures,
                                          [this](int i) { OnAnimationChosen(i); });
  if (m_pStylePresets)
    m_pages[2] = Pickers().createGridPage(this, &m_pStylePresets->names, &m_pStylePresets->pictures,
                                          [this](int i) { OnStyleChosen(i); });
  for (auto& page : m_pages)
    if (page && page->GetSafeHwnd()) page->MoveWindow(&m_rcPages);
  // Tabs are 100 wide with a gap of 1: from a left edge of 10 they span 10 to 110, 111 to 211 and
  // 212 to 312.
  for (int i = 0; i < 3; ++i)
    m_tabRects[i] =
        CRect(m_rcTabStrip.left + i * 101, m_rcTabStrip.top, m_rcTabStrip.left + i * 101 + 100, m_rcTabStrip.bottom);
  m_nCurrentTab = 0;
  ShowTab(0);
  return TRUE;
}

// The hidden pages are disabled too, so that they cannot take keyboard input behind the current
// one.
void CTextEffectDlg::ShowTab(int tab) {
  for (int i = 0; i < 3; ++i) {
    CWnd* page = m_pages[i].get();
    if (!page || !page->GetSafeHwnd()) continue;
    page->ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
    page->EnableWindow(i == tab);
  }
}

void CTextEffectDlg::OnAnimationChosen(int i) {
  if (!m_pCaption) return;
  captionfields::SetAnimationIndex(*m_pCaption, i);
  // The name comes from the style presets' name list at the same row, as the style choice does.
  CString name;
  if (m_pStylePresets && i >= 0 && i < m_pStylePresets->names.GetSize()) name = m_pStylePresets->names[i];
  captionfields::SetAnimationName(*m_pCaption, name);
  // The motion object the caption came in with is shared: with the backup that Cancel restores, with
  // the play list's copy that the renderer draws, with a caption copied from this one. The choice
  // goes into an object of the dialog's own, made at the first choice and reused by later ones.
  if (!m_pCaption->motionState || m_pCaption->motionState == m_backup.motionState) {
    m_pCaption->motionState = m_pCaption->motionState ? std::make_shared<CaptionMotionState>(*m_pCaption->motionState)
                                                      : std::make_shared<CaptionMotionState>();
  }
  MotionPreset* preset = nullptr;
  if (m_pAnimationPresets && i >= 0 && i < m_pAnimationPresets->presets.GetSize())
    preset = &m_pAnimationPresets->presets[i];
  // A row outside the presets stores null, and the caption then has no motion to play. Otherwise
  // the pointer leads into the manager's array, which has to stay in place while the caption can
  // be drawn.
  m_pCaption->motionState->preset = preset;
}

// DrawCaptionRecord finds the preset by the index stored here; row 0 is stored like the others but
// draws no effect.
void CTextEffectDlg::OnStyleChosen(int i) {
  if (!m_pCaption) return;
  captionfields::SetStyleIndex(*m_pCaption, i);
  CString name;
  if (m_pStylePresets && i >= 0 && i < m_pStylePresets->names.GetSize()) name = m_pStylePresets->names[i];
  captionfields::SetStyleName(*m_pCaption, name);
}

void CTextEffectDlg::OnOK() {
  UpdateData(TRUE);
  if (m_pCaption) m_pCaption->text = m_strText;  // an empty text leaves the caption without one
  CDialog::OnOK();
}

void CTextEffectDlg::OnCancel() {
  if (m_pCaption) {
    // The whole block as it was, except the start and duration that the block does not hold.
    const int64_t start = m_pCaption->start;
    const int64_t duration = m_pCaption->duration;
    *m_pCaption = m_backup;
    // The assignment above also brought back the original motion object in place of the dialog's
    // own.
    m_pCaption->start = start;
    m_pCaption->duration = duration;
  }
  CDialog::OnCancel();
}

void CTextEffectDlg::PaintTab(CDC* dc, const CRect& r, BOOL current, const CString& label) {
  using namespace Gdiplus;
  Graphics g(dc->GetSafeHdc());
  GraphicsPath path;
  const REAL d = 20;  // corners of radius 10
  const RectF f(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.Width()),
                static_cast<REAL>(r.Height()));
  // Angles run clockwise from the right, so 180 to 270 is the upper left corner; GDI+ joins the
  // arcs with straight edges.
  path.AddArc(f.X, f.Y, d, d, 180, 90);
  path.AddArc(f.X + f.Width - d, f.Y, d, d, 270, 90);
  path.AddArc(f.X + f.Width - d, f.Y + f.Height - d, d, d, 0, 90);
  path.AddArc(f.X, f.Y + f.Height - d, d, d, 90, 90);
  path.CloseFigure();
  Region clip(&path);
  // The two halves are filled as plain rectangles; the clip is what rounds their corners.
  g.SetClip(&clip);
  const REAL half = f.Height / 2;
  const RectF top(f.X, f.Y, f.Width, half), bottom(f.X, f.Y + half, f.Width, f.Height - half);
  LinearGradientBrush upper(top, current ? Color(255, 125, 65, 65) : Color(255, 79, 68, 68),
                            current ? Color(255, 69, 33, 33) : Color(255, 62, 51, 51), LinearGradientModeVertical);
  LinearGradientBrush lower(bottom, current ? Color(255, 57, 12, 12) : Color(255, 21, 7, 7),
                            current ? Color(255, 83, 12, 12) : Color(255, 28, 15, 15), LinearGradientModeVertical);
  g.FillRectangle(&upper, top);
  g.FillRectangle(&lower, bottom);
  if (label.IsEmpty()) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(220, 220, 220));
  CRect text = r;
  dc->DrawText(label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CTextEffectDlg::OnPaint() {
  CBaseSkinDlg::OnPaint();
  CClientDC dc(this);
  // The top band as a tab that is not current, then the tabs.
  {
    using namespace Gdiplus;
    Graphics g(dc.GetSafeHdc());
    const REAL half = static_cast<REAL>(m_rcBand.Height()) / 2;
    const RectF top(static_cast<REAL>(m_rcBand.left), static_cast<REAL>(m_rcBand.top),
                    static_cast<REAL>(m_rcBand.Width()), half);
    const RectF bottom(top.X, top.Y + half, top.Width, static_cast<REAL>(m_rcBand.Height()) - half);
    LinearGradientBrush upper(top, Color(255, 79, 68, 68), Color(255, 62, 51, 51), LinearGradientModeVertical);
    LinearGradientBrush lower(bottom, Color(255, 21, 7, 7), Color(255, 28, 15, 15), LinearGradientModeVertical);
    g.FillRectangle(&upper, top);
    g.FillRectangle(&lower, bottom);
    // The band lies over the caption band: the icon and the title go back on top of it.
    CQorSkin& skin = SkinApp();
    if (skin.m_pImgCaptionIcon) g.DrawImage(skin.m_pImgCaptionIcon, 1, 1, 20, 20);
    skin.DrawCaptionText(m_strTitle, &dc);
  }
  for (int i = 0; i < 3; ++i) PaintTab(&dc, m_tabRects[i], i == m_nCurrentTab, m_tabLabels[i]);
}

void CTextEffectDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  for (int i = 0; i < 3; ++i) {
    if (!m_tabRects[i].PtInRect(point) || i == m_nCurrentTab) continue;
    m_nCurrentTab = i;
    // OnPaint redraws the tabs from the new m_nCurrentTab, so the strip is all that needs
    // repainting; ShowTab swaps the page windows.
    InvalidateRect(&m_rcTabStrip, TRUE);
    ShowTab(i);
    return;
  }
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

LRESULT CTextEffectDlg::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  CRect r;
  GetClientRect(&r);
  // HTCAPTION lets Windows drag the dialog by the band, so clicks there do not reach
  // OnLButtonDown. With a band 30 high, y = 29 drags and y = 30 goes to the base.
  if (r.PtInRect(client) && client.y < m_rcBand.bottom) return HTCAPTION;
  return CBaseSkinDlg::OnNcHitTest(point);
}
