/*
 * Presents a survey one question at a time and stores the answers in the question's result slots.
 * ShowSurvey copies the record, BuildPage creates the answer controls of the current question, and
 * OnPaint moves them into place, because their position depends on how many lines the question
 * text takes. A click on one of the painted page buttons saves the answers, destroys the controls,
 * changes m_nQuestion and builds the next page, in that order. The hover look of these buttons
 * follows m_ptLastCursor, which mouse moves and a timer keep current.
 */
#include "Montaro/Play/PlaySurveyDlg.h"

#include <algorithm>

#include "Montaro/Skin/AppSkin.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/StringManager.h"

namespace {

// The detour through std::string adds a terminating zero, so a completely filled block is read
// correctly; a shorter text ends at its first zero byte.
CString BlockText(const SurveyBlock& block) { return CString(std::string(block.begin(), block.end()).c_str()); }

Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// The byte count of the first `limit` bytes of text that ends on a whole UTF-8 character: a cut
// inside a character leaves the whole character to the next part.
int WholeCharacterCut(const char* text, int limit) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character. For "a" followed by a two-byte
  // character and a limit of 2, text[2] is such a byte, so the cut moves back to 1. The byte at
  // text[limit] must be readable.
  int cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // If no character start is found after position 0, the full limit is used, so the caller still
  // advances.
  return cut > 0 ? cut : limit;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlaySurveyDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPlaySurveyDlg::CPlaySurveyDlg(CWnd* pParent) : CDialog(IDD_PLAYSURVEY, pParent) {}

CPlaySurveyDlg::~CPlaySurveyDlg() {
  // The control objects are on the heap and are deleted here, while the page window they belong to
  // still exists.
  DestroyControls();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CPlaySurveyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  GetClientRect(&m_rcContent);
  m_rcContent.DeflateRect(2 * m_nMargin, 2 * m_nMargin);
  for (int i = 0; i < m_nPageButtons; ++i) {
    // The buttons are 60 wide at a step of 90, so they start 30, 120 and 210 pixels from the left
    // of the content area, 10 below its lower edge.
    const int left = m_rcContent.left + 30 + 90 * i;
    const int top = m_rcContent.bottom + 10;
    m_rcPageButtons[i] = CRect(left, top, left + 60, top + 15);
  }
  m_arrPageButtonText.RemoveAll();
  // This order fixes the meaning of the button indexes in OnLButtonUp: 0 goes back, 1 goes on, 2
  // commits.
  for (UINT id : {IDS_PREV_QUESTION, IDS_NEXT_QUESTION, IDS_COMMIT_ANSWER}) {
    CString text;
    text.LoadString(id);
    m_arrPageButtonText.Add(text);
  }
  return TRUE;
}

// Null stands for no survey, no content or an index out of range, which callers test for. The
// pointer leads into the survey's question list, so it must not be kept across ShowSurvey.
SurveyQuestion* CPlaySurveyDlg::CurrentQuestion() {
  if (!m_pSurvey || !m_pSurvey->content || m_nQuestion < 0) return nullptr;
  auto& questions = m_pSurvey->content->questions;
  if (m_nQuestion >= static_cast<int>(questions.size())) return nullptr;
  return &questions[static_cast<size_t>(m_nQuestion)];
}

int CPlaySurveyDlg::LineHeight() {
  if (!m_hWnd) return 16;
  CDC* dc = GetDC();
  // A fresh DC does not carry the dialog's font, so that font is selected before measuring and the
  // old one put back before the DC is released. Without a window or a usable height, 16 is the
  // fallback.
  CFont* old = dc->SelectObject(GetFont());
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  if (old) dc->SelectObject(old);
  ReleaseDC(dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

// Each window is destroyed before its object is deleted. The list ends empty, so a second call
// does nothing.
void CPlaySurveyDlg::DestroyControls() {
  for (INT_PTR i = 0; i < m_arrControls.GetSize(); ++i) {
    CWnd* control = m_arrControls[i].control;
    if (!control) continue;
    if (control->m_hWnd && ::IsWindow(control->m_hWnd)) control->DestroyWindow();
    delete control;
  }
  m_arrControls.RemoveAll();
}

void CPlaySurveyDlg::ShowSurvey(const SurveyRecord* survey) {
  // The controls belong to the question shown before, so they go even when there is no new survey.
  DestroyControls();
  if (!survey) {
    m_pSurvey = nullptr;
    Invalidate();
    return;
  }
  m_survey = *survey;
  m_pSurvey = &m_survey;
  const int count = m_survey.content ? static_cast<int>(m_survey.content->questions.size()) : 0;
  if (count <= 0) {
    m_nQuestion = -1;
  } else if (m_nQuestion < 0 || m_nQuestion >= count) {
    // An index that still fits is kept: index 2 stays in a survey of three questions, but falls
    // back to 0 in one of two. Without questions it is -1.
    m_nQuestion = 0;
  }
  BuildPage();
  Invalidate();
}

void CPlaySurveyDlg::BuildPage() {
  SurveyQuestion* q = CurrentQuestion();
  if (!q || !m_hWnd) return;
  const int h = LineHeight();
  const int answers = static_cast<int>(q->answers.size());
  // Makes one slot per answer. Kind 1 uses them all; kinds 0 and 2 keep their single result in
  // slot 0.
  if (q->results.empty() && answers > 0) q->results.resize(static_cast<size_t>(answers));
  const int8_t kind = q->answerKind();
  for (int i = 0; i < answers; ++i) {
    AnswerControl entry;
    entry.question = m_nQuestion;
    entry.kind = kind;
    entry.id = IDC_SURVEY_ANSWER_FIRST + i;
    // All controls are created on the same first line; OnPaint moves them to their own lines
    // afterwards.
    entry.rect = CRect(m_rcContent.left, m_rcContent.top, m_rcContent.right - h, m_rcContent.top + h);
    const CString text = BlockText(q->answers[static_cast<size_t>(i)].text);
    if (kind == 2) {
      auto* edit = new CEdit;
      edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, entry.rect, this, static_cast<UINT>(entry.id));
      // A text typed before keeps its place when the viewer comes back to the question.
      const SurveyAnswerSlot& slot = q->results[0];
      edit->SetWindowText(i == 0 && !slot.text.empty() ? CString(slot.text.c_str()) : text);
      entry.control = edit;
    } else {
      auto* button = new CButton;
      DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (kind == 0 ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX);
      // The first button opens the group, so checking one radio button clears the others.
      if (i == 0) style |= WS_GROUP;
      button->Create(text, style, entry.rect, this, static_cast<UINT>(entry.id));
      // For kind 0 the mark in slot 0 is the index of the chosen answer, so 2 checks the third
      // button. For kind 1 each answer has its own mark, 1 when checked.
      const bool checked = kind == 0 ? q->results[0].mark == i : q->results[static_cast<size_t>(i)].mark == 1;
      button->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
      entry.control = button;
    }
    // New child windows do not take over the dialog's font, and the line height used for the
    // layout is measured with it.
    if (entry.control->m_hWnd) entry.control->SetFont(GetFont());
    m_arrControls.Add(entry);
  }
}

void CPlaySurveyDlg::EnableChildWindows(BOOL enable) {
  if (!m_hWnd) return;
  ::EnumChildWindows(
      m_hWnd,
      [](HWND child, LPARAM on) -> BOOL {
        ::EnableWindow(child, static_cast<BOOL>(on));
        // TRUE keeps the enumeration going to the next child.
        return TRUE;
      },
      static_cast<LPARAM>(enable));
}

// Records a click on a radio button or check box at once. The automatic button styles change their
// state before they notify, so GetCheck returns the new state. Edit fields are passed over; their
// text is read in SaveAnswers.
BOOL CPlaySurveyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  SurveyQuestion* q = CurrentQuestion();
  for (INT_PTR i = 0; q && i < m_arrControls.GetSize(); ++i) {
    const AnswerControl& entry = m_arrControls[i];
    if (entry.id != id || entry.kind == 2 || !entry.control) continue;
    if (q->results.size() < q->answers.size()) q->results.resize(q->answers.size());
    const bool checked = static_cast<CButton*>(entry.control)->GetCheck() == BST_CHECKED;
    // Only a checked button writes its index, so a notification from an unchecked one leaves the
    // stored choice alone.
    if (entry.kind == 0 && checked) q->results[0].mark = static_cast<uint8_t>(i);
    if (entry.kind == 1) q->results[static_cast<size_t>(i)].mark = checked ? 1 : 0;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Reads the answers from the controls, so it has to run before DestroyControls and before
// m_nQuestion changes.
void CPlaySurveyDlg::SaveAnswers() {
  SurveyQuestion* q = CurrentQuestion();
  if (!q) return;
  const size_t answers = q->answers.size();
  if (q->results.size() < answers) q->results.resize(answers);
  if (answers == 0) return;
  const int8_t kind = q->answerKind();
  if (kind == 0) {
    // 0xFF means no choice and remains when no button is checked.
    q->results[0].mark = 0xFF;
    for (INT_PTR i = 0; i < m_arrControls.GetSize(); ++i) {
      auto* button = static_cast<CButton*>(m_arrControls[i].control);
      if (button && button->GetCheck() == BST_CHECKED) q->results[0].mark = static_cast<uint8_t>(i);
    }
  } else if (kind == 1) {
    for (INT_PTR i = 0; i < m_arrControls.GetSize() && static_cast<size_t>(i) < answers; ++i) {
      auto* button = static_cast<CButton*>(m_arrControls[i].control);
      q->results[static_cast<size_t>(i)].mark = button && button->GetCheck() == BST_CHECKED ? 1 : 0;
    }
  } else if (kind == 2) {
    SurveyAnswerSlot& slot = q->results[0];
    slot.mark = 0xFF;
    CString text;
    if (!m_arrControls.IsEmpty() && m_arrControls[0].control) m_arrControls[0].control->GetWindowText(text);
    slot.text = std::string(text.GetString());
    // The length counts bytes, not characters.
    slot.textLength = static_cast<int32_t>(slot.text.size());
  }
}

void CPlaySurveyDlg::SplitLineParts(const CString& line, int averageWidth, int width, CStringArray* parts) {
  if (!parts) return;
  const int n = line.GetLength();
  if (n == 0) return;
  // The number of parts is the estimated text width divided by the line width, at least 1. With
  // 101 bytes, an average of 8 and a width of 200, k = 808 / 200 = 4 and share = 25; the last part
  // takes the remaining 26.
  const int k = std::max(1, n * std::max(1, averageWidth) / std::max(1, width));
  const int share = std::max(1, n / k);
  const char* bytes = line.GetString();
  int at = 0;
  for (int part = 0; part < k && at < n; ++part) {
    int length = part == k - 1 ? n - at : std::min(share, n - at);
    // Bytes held back to keep a character whole go to the next part, since `at` advances by the
    // shortened length.
    if (at + length < n) length = WholeCharacterCut(bytes + at, length);
    parts->Add(CString(std::string(bytes + at, static_cast<size_t>(length)).c_str()));
    at += length;
  }
}

// Moves *y down one line step before each line, so the caller passes the first line's top less one
// step. On return *y is the top of the last line plus 10.
void CPlaySurveyDlg::DrawWrappedText(CDC* pDC, const CString& text, int* y, CRect rect) {
  if (!pDC || !y) return;
  const int h = LineHeight();
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  const int average = std::max<int>(1, tm.tmAveCharWidth);
  const int width = std::max(1, rect.Width());
  CStringArray pieces;
  CStringManager::SplitString(text, "\n", &pieces, 0, "");
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    CString line = pieces[i];
    // A piece that is empty from the start takes no space, while one holding just a carriage
    // return becomes a blank line below.
    if (line.IsEmpty()) continue;
    line.Remove('\r');
    if (line.IsEmpty()) {
      *y += h + 10;
      continue;
    }
    CStringArray parts;
    SplitLineParts(line, average, width, &parts);
    for (INT_PTR part = 0; part < parts.GetSize(); ++part) {
      *y += h + 10;
      CRect lineRect(rect.left, *y, rect.right, *y + h);
      pDC->DrawText(parts[part], &lineRect, 0);
    }
  }
  *y += 10;
}

void CPlaySurveyDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.SetTextColor(0xFAFAFA);
  dc.SetBkMode(TRANSPARENT);
  {
    // The inner block ends the Graphics object before plain GDI calls use the same DC again.
    Gdiplus::Graphics g(dc.GetSafeHdc());
    // The brush is one pixel taller than the filled area, which keeps the fill within a single run
    // of the gradient.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(client.left, client.top, client.Width(), client.Height() + 1),
                                       Opaque(m_crBackTop), Opaque(m_crBackBottom),
                                       Gdiplus::LinearGradientModeVertical);
    g.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
  }
  CFont* oldFont = dc.SelectObject(GetFont());
  const int h = LineHeight();
  SurveyQuestion* q = CurrentQuestion();
  if (q) {
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const CString title = BlockText(m_pSurvey->content->name);
    // An estimate from the average character width: 20 bytes at 7 pixels make 140, which in a
    // content width of 400 starts 130 from its left.
    const int titleWidth = title.GetLength() * tm.tmAveCharWidth;
    const int titleLeft = m_rcContent.left + (m_rcContent.Width() - titleWidth) / 2;
    CRect titleRect(titleLeft, m_nMargin, titleLeft + titleWidth, m_nMargin + h);
    dc.DrawText(title, &titleRect, DT_SINGLELINE);
    m_nTextY = titleRect.bottom + 10;
    // The question's lines follow the title; the running offset is the top of the next line
    // less one line step.
    m_nTextY -= h + 10;
    DrawWrappedText(&dc, BlockText(q->text), &m_nTextY, m_rcContent);
    for (INT_PTR i = 0; i < m_arrControls.GetSize(); ++i) {
      AnswerControl& entry = m_arrControls[i];
      // Answers follow the question at the same line step; with h = 16 each lies 26 pixels below
      // the one before.
      m_nTextY += h + 10;
      const CRect place(m_rcContent.left, m_nTextY, m_rcContent.right - h, m_nTextY + h);
      if (entry.control && entry.control->m_hWnd) {
        // Moving only on a real change matters, because a move with repaint during every paint
        // would keep causing further paints.
        if (place != entry.rect) entry.control->MoveWindow(&place, TRUE);
        if (!entry.control->IsWindowVisible()) entry.control->ShowWindow(SW_SHOW);
      }
      entry.rect = place;
    }
  }
  for (int i = 0; i < m_nPageButtons; ++i) {
    CRect r = m_rcPageButtons[i];
    // The page buttons are painted, not child windows, so their hot state is worked out from the
    // last known pointer position.
    const bool hot = r.PtInRect(m_ptLastCursor) != FALSE;
    CGdiplusDrawing::FillRoundRectGradient(
        &dc, &r, hot ? Gdiplus::Color(255, 80, 80, 80) : Gdiplus::Color(255, 40, 40, 40),
        hot ? Gdiplus::Color(255, 200, 200, 200) : Gdiplus::Color(255, 166, 166, 166));
    if (i < m_arrPageButtonText.GetSize())
      dc.DrawText(m_arrPageButtonText[i], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

int CPlaySurveyDlg::HitPageButton(CPoint p) const {
  for (int i = 0; i < m_nPageButtons; ++i)
    if (m_rcPageButtons[i].PtInRect(p)) return i;
  // -1 means the point is on no page button.
  return -1;
}

void CPlaySurveyDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  const int button = HitPageButton(point);
  if (button >= 0) {
    // The answers must be stored while the controls and m_nQuestion still belong to the same
    // question.
    SaveAnswers();
    DestroyControls();
    if (button == 0) --m_nQuestion;
    if (button == 1) ++m_nQuestion;
    if (button == 2) {
      // The page is hidden before the play is resumed, and the commit is counted after that call
      // returns.
      ShowWindow(SW_HIDE);
      if (m_resume) m_resume();
      ++m_nCommits;
    }
    const int count = m_pSurvey && m_pSurvey->content ? static_cast<int>(m_pSurvey->content->questions.size()) : 0;
    // Keeps the index within the survey: with three questions, going on from 2 gives 3 and is set
    // back to 2, and going back from 0 stays at 0. The clamp would give 0 for an empty survey, so
    // the next line restores -1.
    m_nQuestion = std::max(0, std::min(m_nQuestion, count - 1));
    if (count == 0) m_nQuestion = -1;
    InvalidateRect(&m_rcContent, TRUE);
    Invalidate();
    BuildPage();
  }
  CDialog::OnLButtonUp(nFlags, point);
}

void CPlaySurveyDlg::OnMouseMove(UINT nFlags, CPoint point) {
  bool onButton = false;
  for (int i = 0; i < m_nPageButtons; ++i) {
    const bool was = m_rcPageButtons[i].PtInRect(m_ptLastCursor) != FALSE;
    const bool is = m_rcPageButtons[i].PtInRect(point) != FALSE;
    // Only a button whose hover state changed is repainted.
    if (was != is) InvalidateRect(&m_rcPageButtons[i], FALSE);
    onButton = onButton || is;
  }
  // Once the pointer leaves the window no more mouse moves arrive, so a timer takes over the
  // tracking. The test for a negative id keeps it from being started again while it runs.
  if (onButton && m_nHoverTimer < 0) m_nHoverTimer = static_cast<int>(SetTimer(TIMER_HOVER_TRACK, 80, nullptr));
  m_ptLastCursor = point;
  CDialog::OnMouseMove(nFlags, point);
}

void CPlaySurveyDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_HOVER_TRACK) {
    CPoint now;
    ::GetCursorPos(&now);
    // The cursor position comes in screen coordinates, the button rectangles are in client ones.
    ScreenToClient(&now);
    bool wasOnButton = false;
    for (int i = 0; i < m_nPageButtons; ++i) {
      const bool was = m_rcPageButtons[i].PtInRect(m_ptLastCursor) != FALSE;
      const bool is = m_rcPageButtons[i].PtInRect(now) != FALSE;
      if (was != is) InvalidateRect(&m_rcPageButtons[i], FALSE);
      wasOnButton = wasOnButton || was;
    }
    // This looks at the previous position. The tick that sees the pointer leave still repaints the
    // button, and the next one stops the timer.
    if (!wasOnButton) {
      KillTimer(TIMER_HOVER_TRACK);
      m_nHoverTimer = -1;
    }
    m_ptLastCursor = now;
  }
  CDialog::OnTimer(nIDEvent);
}

void CPlaySurveyDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  // A hidden page has no pointer over its buttons: its hover tracking ends (the page stays with a
  // play's thread that no longer takes its messages once the play goes on).
  if (!bShow) {
    if (m_nHoverTimer >= 0) KillTimer(TIMER_HOVER_TRACK);
    m_nHoverTimer = -1;
    // A point outside the buttons, so none is drawn hot when the page is shown again.
    m_ptLastCursor = CPoint(-1, -1);
  }
  CDialog::OnShowWindow(bShow, nStatus);
}

HBRUSH CPlaySurveyDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // The base class's brush is passed in by address, and the brush the skin returns is the one
  // used.
  return CQorSkin::OnCtlColorSkin(&brush, pDC, nCtlColor);
}
