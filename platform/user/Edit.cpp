// The Edit class: single- and multi-line text with a caret and a selection, alignment,
// read-only, password and digits-only kinds, a text limit, keyboard editing (arrows, Home, End,
// Backspace, Delete, Shift+ selection, Ctrl+ word steps, clipboard keys), mouse placement and
// dragging, word wrap and vertical scrolling of multi-line text, one step of undo, and the
// EN_ notifications. Offsets are byte offsets into the UTF-8 text, always at character starts.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/user/Controls.h"

namespace user {

namespace {

constexpr UINT kDefaultLimit = 32767;
// Also what EM_LIMITTEXT stores when it is asked for a limit of zero.
constexpr UINT kMaxLimit = 0x7FFFFFFE;
constexpr WPARAM kLeftMargin = 1, kRightMargin = 2;  // EC_LEFTMARGIN, EC_RIGHTMARGIN

// What one edit window remembers between messages. The handlers build a short-lived Editor over
// it, so anything that must outlast a message, such as half a typed character or a drag in
// progress, has to live here.
struct EditState : ControlState {
  std::string text;
  // The selection runs between anchor and caret in either order; equal values mean no selection.
  // Moves that extend the selection shift the caret and leave the anchor.
  size_t anchor = 0;
  size_t caret = 0;
  // Counted in bytes of the text, not in characters.
  UINT limit = kDefaultLimit;
  bool modified = false;
  // Zero shows the text itself; any other value is drawn once for each character and also blocks
  // copying.
  char password = 0;
  int firstLine = 0;
  // Pixels the text is shifted to the left; it goes back to 0 whenever lines wrap.
  int xOffset = 0;
  bool focused = false;
  bool selecting = false;
  std::string pending;  // the first bytes of a character typed one byte at a time
  int leftMargin = 1;
  int rightMargin = 1;
  // The x that Up, Down and the page keys aim for, so that passing through a short line does not
  // lose the column; -1 means it is taken from the caret at the next vertical move.
  int preferredX = -1;
  bool canUndo = false;
  // The whole text and selection as they were before the last undoable change. Undo swaps them
  // with the current ones.
  std::string undoText;
  size_t undoAnchor = 0, undoCaret = 0;
  HWND combo = nullptr;  // the combo box this edit is the text field of
};

std::shared_ptr<EditState> StateOf(HWND h) { return WindowDataOf<EditState>(h, &Wnd::control); }

// One displayed line as byte offsets. For "ab\r\ncd" the lines are {0, 2, 4} and {4, 6, 6}: the
// gap between end and next is the break. Where a line was wrapped there is no break, so next
// equals end.
struct Line {
  size_t start;
  size_t end;   // the line break is not part of the line
  size_t next;  // where the following line starts
};

// Does the work of one message on an EditState: layout, hit testing, changes, caret moves and
// painting. Typing, pasting, deleting and undoing all end in Changed, which marks the text
// modified, scrolls, notifies the parent and repaints. Lines are laid out on first use and kept
// until Invalidate or Changed drops them, so code that alters the text directly must go through
// one of those before it asks for lines again.
class Editor {
 public:
  Editor(HWND h, EditState& st) : h_(h), st_(st), style_(WindowStyle(h)), measure_(st.font) {}

  bool Multi() const { return (style_ & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (style_ & ES_READONLY) != 0; }
  // Either horizontal scrolling style turns wrapping off, since long lines are then reached by
  // scrolling.
  bool Wraps() const { return Multi() && !(style_ & ES_AUTOHSCROLL) && !(style_ & WS_HSCROLL); }
  int LineHeight() const { return measure_.Height(); }

  // The area text is laid out in, in client coordinates. A single line is centred vertically: a
  // client height of 20 with a line height of 14 gives a pad of 3, so the text runs from 3 to 17.
  // Margins wider than the window leave a width of zero, never a negative one.
  RECT Format() const {
    RECT rc;
    GetClientRect(h_, &rc);
    rc.left += st_.leftMargin;
    rc.right -= st_.rightMargin;
    if (rc.right < rc.left) rc.right = rc.left;
    if (!Multi()) {
      int pad = std::max(0, (rc.bottom - rc.top - LineHeight()) / 2);
      rc.top += pad;
      rc.bottom = std::max(rc.top, rc.bottom - pad);
    } else {
      rc.top += 1;
    }
    return rc;
  }

  // What is shown for [a, b): the text itself, or one password character per character.
  std::string Shown(size_t a, size_t b) const {
    if (!st_.password) return st_.text.substr(a, b - a);
    std::string s;
    for (size_t i = a; i < b; i = NextChar(st_.text, i)) s += st_.password;
    return s;
  }
  // Pixel width of [a, b) as DrawRun draws it. Caret position, hit testing and wrapping are built
  // on this, so a change to how tabs or password characters are measured must be made in DrawRun
  // as well.
  int Width(size_t a, size_t b) const {
    if (b <= a) return 0;
    std::string s = Shown(a, b);
    // Tabs are shown as blanks of eight characters' room.
    int tabs = 0;
    // Each tab is measured as a blank here, and the seven average widths added below make up the
    // rest of its room.
    for (char& c : s)
      if (c == '\t') {
        c = ' ';
        ++tabs;
      }
    return measure_.Width(s) + tabs * 7 * measure_.AverageWidth();
  }

  const std::vector<Line>& Lines() {
    if (!linesMade_) MakeLines();
    return lines_;
  }

  // Splits the text at '\n' and, when wrapping, splits each piece again to fit the width. There is
  // at least one line, even for empty text, and text ending in '\n' gets an empty last line where
  // the caret can stand. Callers rely on this when they index the result of LineOf.
  void MakeLines() {
    linesMade_ = true;
    lines_.clear();
    const std::string& t = st_.text;
    if (!Multi()) {
      lines_.push_back(Line{0, t.size(), t.size()});
      return;
    }
    int width = Format().right - Format().left;
    size_t i = 0;
    for (;;) {
      size_t brk = t.find('\n', i);
      size_t end = brk == std::string::npos ? t.size() : brk;
      size_t next = brk == std::string::npos ? t.size() : brk + 1;
      // A '\r' directly before the '\n' belongs to the break. A lone '\r' stays part of the line.
      size_t textEnd = (end > i && t[end - 1] == '\r' && brk != std::string::npos) ? end - 1 : end;
      if (Wraps() && width > 0) {
        size_t s = i;
        // Takes one display line off the front per turn, until the remainder fits. With room for
        // five equal characters, "aaa bbb" first fits up to offset 5, goes back to the blank and
        // yields {0, 4, 4}; "bbb" then fits and becomes {4, 7, 7}.
        while (Width(s, textEnd) > width) {
          size_t cut = s, lastSpace = std::string::npos;
          for (size_t k = NextChar(t, s); k <= textEnd; k = NextChar(t, k)) {
            if (Width(s, k) > width) break;
            cut = k;
            // The cut goes after the blank, so the blank stays at the end of the upper line and
            // the next line starts with the word.
            if (t[k - 1] == ' ') lastSpace = k;
            if (k == textEnd) break;
          }
          // Without this a field narrower than one character would never advance and the loop
          // would not end.
          if (cut == s) cut = NextChar(t, s);  // one character at least
          if (lastSpace != std::string::npos && lastSpace > s && cut < textEnd) cut = lastSpace;
          lines_.push_back(Line{s, cut, cut});
          s = cut;
        }
        // The last piece takes over the real break, so its next skips the '\n' that the wrapped
        // pieces before it do not have.
        lines_.push_back(Line{s, textEnd, next});
      } else {
        lines_.push_back(Line{i, textEnd, next});
      }
      if (brk == std::string::npos) break;
      i = next;
    }
  }

  // Index of the line holding an offset. Offsets within a break count to the line before it, and
  // the end of the text falls to the last line. In the wrapped "aaa bbb" above, offset 4 is on the
  // second line.
  int LineOf(size_t offset) {
    const auto& ls = Lines();
    for (size_t k = 0; k < ls.size(); ++k) {
      bool last = k + 1 == ls.size();
      if (offset < ls[k].next || last) {
        // The end of a wrapped line belongs to the next line.
        if (offset == ls[k].next && !last) continue;
        return static_cast<int>(k);
      }
    }
    return 0;
  }

  // Left edge of a line before horizontal scrolling. A line wider than the room starts at the left
  // edge whatever its alignment, so its beginning stays reachable.
  int LineX(const Line& l) {
    RECT f = Format();
    int w = Width(l.start, l.end);
    int room = f.right - f.left;
    switch (style_ & (ES_CENTER | ES_RIGHT)) {
      case ES_CENTER: return f.left + std::max(0, (room - w) / 2);
      case ES_RIGHT: return f.left + std::max(0, room - w);
      default: return f.left;
    }
  }

  POINT PosOf(size_t offset) {
    int line = LineOf(offset);
    const Line& l = Lines()[static_cast<size_t>(line)];
    RECT f = Format();
    // An offset inside the line break is held to the line's end, so the break itself takes no
    // width.
    int x = LineX(l) + Width(l.start, std::min(offset, l.end)) - st_.xOffset;
    int y = f.top + (line - st_.firstLine) * LineHeight();
    return POINT{x, y};
  }

  // The character boundary nearest to x. Left of the first character gives the line's start, right
  // of the last one its end.
  size_t OffsetInLine(const Line& l, int x) {
    int base = LineX(l) - st_.xOffset;
    size_t best = l.start;
    int prev = base;
    for (size_t k = l.start; k < l.end;) {
      size_t n = NextChar(st_.text, k);
      int right = base + Width(l.start, n);
      // Compares x with the middle of the character without halving. For one spanning 10 to 18, x
      // = 13 gives 26 < 28 and lands before it; x = 14 gives 28 and moves on to the far side.
      if (2 * x < prev + right) return k;
      best = n;
      prev = right;
      k = n;
    }
    return best;
  }

  size_t OffsetAt(POINT p) {
    RECT f = Format();
    const auto& ls = Lines();
    // Division rounds toward zero, so a point 5 pixels above the text would count as the first
    // visible line; the extra -1 makes it the line above. A drag beyond the top edge thus moves
    // the caret up and scrolls.
    int line = Multi() ? st_.firstLine + (p.y - f.top) / std::max(1, LineHeight()) - (p.y < f.top ? 1 : 0) : 0;
    line = std::clamp(line, 0, static_cast<int>(ls.size()) - 1);
    return OffsetInLine(ls[static_cast<size_t>(line)], p.x);
  }

  int VisibleLines() {
    RECT f = Format();
    // At least one, so that page moves always advance even in a field lower than a line.
    return std::max(1, (f.bottom - f.top) / std::max(1, LineHeight()));
  }

  void UpdateScrollBars() {
    if (!Multi() || !(style_ & WS_VSCROLL)) return;
    // SIF_DISABLENOSCROLL greys the bar instead of removing it when everything fits. Removing it
    // would widen the client area and change where lines wrap.
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                  0,
                  static_cast<int>(Lines().size()) - 1,
                  static_cast<UINT>(VisibleLines()),
                  st_.firstLine,
                  0};
    SetScrollInfo(h_, SB_VERT, &si, TRUE);
  }

  // Brings the caret into view with the smallest vertical step, but with some slack sideways.
  // Needs the text and caret to be final, and lines that are not stale.
  void ScrollToCaret() {
    if (Multi()) {
      int line = LineOf(st_.caret);
      int vis = VisibleLines();
      if (line < st_.firstLine) st_.firstLine = line;
      if (line >= st_.firstLine + vis) st_.firstLine = line - vis + 1;
      int maxFirst = std::max(0, static_cast<int>(Lines().size()) - 1);
      st_.firstLine = std::clamp(st_.firstLine, 0, maxFirst);
    }
    if (!Wraps()) {
      RECT f = Format();
      const Line& l = Lines()[static_cast<size_t>(LineOf(st_.caret))];
      int x = LineX(l) + Width(l.start, std::min(st_.caret, l.end)) - f.left;
      int room = f.right - f.left;
      // Goes a quarter of the room further than needed, so typing at the edge does not scroll on
      // each character. With a room of 100 and the caret at 130 the offset becomes 55, and the
      // caret shows at 75.
      if (x - st_.xOffset > room) st_.xOffset = x - room + room / 4;
      if (x - st_.xOffset < 0) st_.xOffset = std::max(0, x - room / 4);
    } else {
      st_.xOffset = 0;
    }
    UpdateScrollBars();
  }

  // Drops the line layout along with the drawn picture, so it also serves after changes of margins
  // or password character, which alter widths.
  void Invalidate() {
    linesMade_ = false;
    InvalidateRect(h_, nullptr, TRUE);
  }

  // ---- Changes ----
  size_t SelMin() const { return std::min(st_.anchor, st_.caret); }
  size_t SelMax() const { return std::max(st_.anchor, st_.caret); }

  // Overwrites the previous step. As each typed character is its own change, undo after typing
  // takes back just the last one.
  void SaveUndo() {
    st_.undoText = st_.text;
    st_.undoAnchor = st_.anchor;
    st_.undoCaret = st_.caret;
    st_.canUndo = true;
  }

  // The common end of a text change. The layout is dropped first because ScrollToCaret must work
  // on the new lines. EN_UPDATE goes out before the repaint is requested and EN_CHANGE after it.
  void Changed(bool notify) {
    st_.modified = true;
    linesMade_ = false;
    ScrollToCaret();
    if (notify) NotifyParent(h_, EN_UPDATE);
    // The parent may destroy the window while handling EN_UPDATE; nothing may touch it after that.
    if (!IsWindow(h_)) return;
    Invalidate();
    if (notify) NotifyParent(h_, EN_CHANGE);
  }

  // Puts s in place of the selection, or at the caret when there is none, and leaves the caret
  // behind it. It makes no checks for read-only, limit or digits; those belong to the callers.
  void Replace(const std::string& s, bool undo, bool notify) {
    if (undo) SaveUndo();
    size_t a = SelMin(), b = SelMax();
    st_.text.replace(a, b - a, s);
    st_.anchor = st_.caret = a + s.size();
    st_.preferredX = -1;
    Changed(notify);
  }

  // Typed text: the kinds and the limit decide whether it goes in. A paste puts in what fits the
  // limit, up to the last whole character (and says so with EN_MAXTEXT); a typed character that
  // does not fit is refused.
  void Type(std::string s, bool paste = false) {
    if (ReadOnly()) {
      MessageBeep(0);
      return;
    }
    // One wrong character refuses the whole string, so a paste of "12a" inserts nothing. The line
    // break typed by Return is refused too.
    if (style_ & ES_NUMBER)
      for (char c : s)
        if (c < '0' || c > '9') {
          MessageBeep(0);
          return;
        }
    if (style_ & (ES_UPPERCASE | ES_LOWERCASE))
      for (char& c : s)
        if (c > 0 && c < 0x7F) c = static_cast<char>((style_ & ES_UPPERCASE) ? std::toupper(c) : std::tolower(c));
    // The selection is about to be replaced, so it does not count against the limit. With 8 bytes
    // of text, 2 of them selected, and a limit of 10, kept is 6 and there is room for 4.
    const size_t kept = st_.text.size() - (SelMax() - SelMin());
    bool cut = false;
    if (kept + s.size() > st_.limit) {
      const size_t room = kept < st_.limit ? st_.limit - kept : 0;
      cut = paste && CharStart(s, room) > 0;
      if (!cut) {
        MessageBeep(0);
        NotifyParent(h_, EN_MAXTEXT);
        return;
      }
      s.resize(CharStart(s, room));
    }
    // A single line that cannot scroll accepts text only as far as it fits the field's width.
    if (!Multi() && !(style_ & ES_AUTOHSCROLL)) {
      std::string next = st_.text;
      next.replace(SelMin(), SelMax() - SelMin(), s);
      // Width measures st_.text, so the proposed text is swapped in for the measurement and
      // swapped out again before anything else can see it.
      std::swap(next, st_.text);
      int w = Width(0, st_.text.size());
      std::swap(next, st_.text);
      RECT f = Format();
      if (w > f.right - f.left) {
        MessageBeep(0);
        NotifyParent(h_, EN_MAXTEXT);
        return;
      }
    }
    Replace(s, true, true);
    // Sent after the shortened paste is in, and the window is checked again because the
    // notifications in Replace may have ended it.
    if (cut && IsWindow(h_)) NotifyParent(h_, EN_MAXTEXT);
  }

  // Makes the range the selection and replaces it with nothing. The undo step is saved with that
  // selection, so undoing a Backspace brings the character back selected.
  void DeleteRange(size_t a, size_t b) {
    if (ReadOnly()) {
      MessageBeep(0);
      return;
    }
    if (a == b) return;
    st_.anchor = a;
    st_.caret = b;
    Replace(std::string(), true, true);
  }

  void Backspace() {
    if (SelMin() != SelMax()) return DeleteRange(SelMin(), SelMax());
    size_t c = st_.caret;
    if (c == 0) return;
    size_t p = PrevChar(st_.text, c);
    // Takes "\r\n" as one character: in "a\r\nb" with the caret at 3, the range becomes 1 to 3 and
    // no lone '\r' is left behind.
    if (st_.text[p] == '\n' && p > 0 && st_.text[p - 1] == '\r') --p;
    DeleteRange(p, c);
  }

  void Delete() {
    if (SelMin() != SelMax()) return DeleteRange(SelMin(), SelMax());
    size_t c = st_.caret;
    if (c >= st_.text.size()) return;
    size_t n = NextChar(st_.text, c);
    if (st_.text[c] == '\r' && n < st_.text.size() && st_.text[n] == '\n') ++n;
    DeleteRange(c, n);
  }

  // Answers false when there is nothing to copy, the field hides its text, or the clipboard cannot
  // be opened. Cutting deletes only after true, so a password field cannot be cut.
  bool Copy() {
    if (st_.password || SelMin() == SelMax()) return false;
    std::string s = st_.text.substr(SelMin(), SelMax() - SelMin());
    if (!OpenClipboard(h_)) return false;
    EmptyClipboard();
    // One byte more for the terminating NUL that CF_TEXT requires.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    if (g) {
      char* p = static_cast<char*>(GlobalLock(g));
      std::memcpy(p, s.c_str(), s.size() + 1);
      GlobalUnlock(g);
      // After a successful SetClipboardData the system owns the block; it is freed here only when
      // the call failed.
      if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
    }
    CloseClipboard();
    return true;
  }

  void Paste() {
    if (!OpenClipboard(h_)) return;
    std::string s;
    if (HANDLE g = GetClipboardData(CF_TEXT)) {
      const char* p = static_cast<const char*>(GlobalLock(g));
      size_t n = GlobalSize(g);
      // The block need not end in a NUL, so the search stops at its size.
      if (p) s.assign(p, strnlen(p, n));
      GlobalUnlock(g);
    }
    CloseClipboard();
    s = BytesAsUtf8(s);  // text of any bytes: one that is no UTF-8 is taken as Latin-1
    if (!Multi()) {      // a single line takes the first line of the text
      size_t brk = s.find_first_of("\r\n");
      if (brk != std::string::npos) s.resize(brk);
    }
    if (!s.empty()) Type(s, true);
  }

  // Exchanges the current text and selection with the saved ones and leaves canUndo set, so a
  // second undo puts the change back.
  void Undo() {
    if (!st_.canUndo || ReadOnly()) return;
    std::string t = st_.text;
    size_t a = st_.anchor, c = st_.caret;
    st_.text = st_.undoText;
    st_.anchor = std::min(st_.undoAnchor, st_.text.size());
    st_.caret = std::min(st_.undoCaret, st_.text.size());
    st_.undoText = t;
    st_.undoAnchor = a;
    st_.undoCaret = c;
    Changed(true);
  }

  // ---- Caret moves ----
  void MoveTo(size_t offset, bool extend) {
    st_.caret = std::min(offset, st_.text.size());
    if (!extend) st_.anchor = st_.caret;
    ScrollToCaret();
    Invalidate();
  }

  // Skips blanks and then the word before them: in "ab cd", 5 goes to 3 and 3 goes to 0. WordRight
  // goes the other way, from 0 to 3, past the word and its blanks.
  size_t WordLeft(size_t c) {
    const std::string& t = st_.text;
    while (c > 0 && std::isspace(static_cast<unsigned char>(t[c - 1]))) c = PrevChar(t, c);
    while (c > 0 && !std::isspace(static_cast<unsigned char>(t[c - 1]))) c = PrevChar(t, c);
    return c;
  }
  size_t WordRight(size_t c) {
    const std::string& t = st_.text;
    while (c < t.size() && !std::isspace(static_cast<unsigned char>(t[c]))) c = NextChar(t, c);
    while (c < t.size() && std::isspace(static_cast<unsigned char>(t[c]))) c = NextChar(t, c);
    return c;
  }

  void VerticalMove(int lines, bool extend) {
    const auto& ls = Lines();
    int line = LineOf(st_.caret);
    // Taken once at the first of a run of vertical moves; the following ones aim for the same x.
    if (st_.preferredX < 0) st_.preferredX = PosOf(st_.caret).x;
    int target = std::clamp(line + lines, 0, static_cast<int>(ls.size()) - 1);
    int keep = st_.preferredX;
    size_t off = OffsetInLine(ls[static_cast<size_t>(target)], keep);
    MoveTo(off, extend);
    st_.preferredX = keep;
  }

  // Answers true when the key is used up, which includes vertical keys in a single-line field,
  // where they do nothing. False sends the key on to DefWindowProc.
  bool KeyDown(UINT vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const std::string& t = st_.text;
    if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT) st_.preferredX = -1;
    switch (vk) {
      case VK_LEFT:
        // With a selection and no Shift or Ctrl, the arrow just drops the selection and puts the
        // caret at the matching end of it. The plain step below passes "\r\n" in one go, so the
        // caret never stops inside a break.
        if (!shift && SelMin() != SelMax() && !ctrl) return MoveTo(SelMin(), false), true;
        MoveTo(ctrl ? WordLeft(st_.caret)
                    : (st_.caret > 0 && t[st_.caret - 1] == '\n' && st_.caret > 1 && t[st_.caret - 2] == '\r'
                           ? st_.caret - 2
                           : PrevChar(t, st_.caret)),
               shift);
        return true;
      case VK_RIGHT:
        if (!shift && SelMin() != SelMax() && !ctrl) return MoveTo(SelMax(), false), true;
        MoveTo(
            ctrl ? WordRight(st_.caret)
                 : (st_.caret < t.size() && t[st_.caret] == '\r' && st_.caret + 1 < t.size() && t[st_.caret + 1] == '\n'
                        ? st_.caret + 2
                        : NextChar(t, st_.caret)),
            shift);
        return true;
      case VK_HOME: MoveTo(ctrl ? 0 : Lines()[static_cast<size_t>(LineOf(st_.caret))].start, shift); return true;
      case VK_END: MoveTo(ctrl ? t.size() : Lines()[static_cast<size_t>(LineOf(st_.caret))].end, shift); return true;
      case VK_UP:
        if (Multi()) VerticalMove(-1, shift);
        return true;
      case VK_DOWN:
        if (Multi()) VerticalMove(1, shift);
        return true;
      case VK_PRIOR:
        if (Multi()) VerticalMove(-VisibleLines(), shift);
        return true;
      case VK_NEXT:
        if (Multi()) VerticalMove(VisibleLines(), shift);
        return true;
      case VK_DELETE:
        if (shift) {
          // Shift+Delete is a cut: the text goes only if it reached Copy's true result.
          if (Copy()) DeleteRange(SelMin(), SelMax());
        } else {
          Delete();
        }
        return true;
      case VK_INSERT:
        if (ctrl)
          Copy();
        else if (shift)
          Paste();
        return true;
      default: return false;
    }
  }

  // Takes one WM_CHAR byte. Ctrl+letter arrives as a control character, which is how the clipboard
  // and undo keys come in; the remaining control characters are not text and are dropped.
  void Char(unsigned char c) {
    switch (c) {
      case 0x08: Backspace(); return;
      case 0x03: Copy(); return;
      case 0x16: Paste(); return;
      case 0x18:
        if (!ReadOnly() && Copy()) DeleteRange(SelMin(), SelMax());
        return;
      case 0x1A: Undo(); return;
      case '\r':
        if (Multi()) Type("\r\n");
        return;
      case '\t':
        if (Multi()) Type("\t");
        return;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) return;
    if (c < 0x80) {
      // An ASCII character ends any unfinished sequence, whose bytes are discarded.
      st_.pending.clear();
      Type(std::string(1, static_cast<char>(c)));
      return;
    }
    // A character of several bytes arrives one byte at a time.
    if ((c & 0xC0) != 0x80) st_.pending.clear();
    // The lead byte tells how many bytes to wait for. E2 82 AC needs three: the first two are just
    // stored, and the third sends the whole character to Type, so the text never holds part of
    // one.
    st_.pending += static_cast<char>(c);
    unsigned char lead = static_cast<unsigned char>(st_.pending[0]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if ((lead & 0xC0) == 0x80) {  // a stray continuation byte
      st_.pending.clear();
      return;
    }
    if (st_.pending.size() >= need) {
      std::string s;
      s.swap(st_.pending);
      Type(s);
    }
  }

  // ---- Painting ----
  void Paint(HDC dc) {
    bool disabled = (style_ & WS_DISABLED) != 0;
    HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st_.font));
    // Asked before the text colour is read from the DC below, so a colour set there during the
    // request is used. Read-only and disabled fields ask as static controls do.
    HBRUSH back = ControlColor(h_, dc, (ReadOnly() || disabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    RECT rc;
    GetClientRect(h_, &rc);
    if (back) FillRect(dc, &rc, back);
    COLORREF textColor = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
    RECT f = Format();
    int saved = SaveDC(dc);
    // Keeps text that is scrolled sideways out of the margins. RestoreDC lifts the clip again.
    IntersectClipRect(dc, rc.left + st_.leftMargin, rc.top, rc.right - st_.rightMargin, rc.bottom);
    SetBkMode(dc, TRANSPARENT);
    bool showSel = (st_.focused || (style_ & ES_NOHIDESEL)) && SelMin() != SelMax();
    const auto& ls = Lines();
    int lh = LineHeight();
    for (int k = st_.firstLine; k < static_cast<int>(ls.size()); ++k) {
      int y = f.top + (k - st_.firstLine) * lh;
      if (y >= rc.bottom) break;
      const Line& l = ls[static_cast<size_t>(k)];
      int x0 = LineX(l) - st_.xOffset;
      size_t a = showSel ? std::clamp(SelMin(), l.start, l.end) : l.end;
      size_t b = showSel ? std::clamp(SelMax(), l.start, l.end) : l.end;
      DrawRun(dc, l.start, a, x0 + Width(l.start, l.start), y, textColor, false);
      if (a < b) DrawRun(dc, a, b, x0 + Width(l.start, a), y, GetSysColor(COLOR_HIGHLIGHTTEXT), true);
      if (b < l.end) DrawRun(dc, b, l.end, x0 + Width(l.start, b), y, textColor, false);
    }
    // The caret is painted as a one-pixel bar with the text, not as a system caret, so moving it
    // needs a repaint; MoveTo asks for one.
    if (st_.focused) {
      POINT p = PosOf(st_.caret);
      RECT caret{p.x, p.y, p.x + 1, p.y + lh};
      HBRUSH cb = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
      FillRect(dc, &caret, cb);
      DeleteObject(cb);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, oldFont);
  }

  // Draws [a, b) from x, with the highlight behind it when selected. TextOut does not expand tabs,
  // so the pieces between them are placed one by one.
  void DrawRun(HDC dc, size_t a, size_t b, int x, int y, COLORREF color, bool selected) {
    if (b <= a) return;
    std::string s = Shown(a, b);
    if (selected) {
      RECT r{x, y, x + Width(a, b), y + LineHeight()};
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    SetTextColor(dc, color);
    // Tabs: each piece between tabs goes at its own place.
    size_t from = 0;
    int pos = x;
    for (;;) {
      size_t tab = s.find('\t', from);
      std::string piece = s.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
      if (!piece.empty()) TextOut(dc, pos, y, piece.c_str(), static_cast<int>(piece.size()));
      pos += measure_.Width(piece);
      if (tab == std::string::npos) break;
      pos += measure_.Width(" ") + 7 * measure_.AverageWidth();  // as Width() counts a tab
      from = tab + 1;
    }
  }

  HWND h_;
  EditState& st_;
  // Read once on construction. A style changed with SetWindowLong is seen by the next Editor, not
  // by this one.
  DWORD style_;
  TextMeasure measure_;
  std::vector<Line> lines_;
  bool linesMade_ = false;
};

bool ComboDropped(const EditState& st) { return st.combo && SendMessage(st.combo, CB_GETDROPPEDSTATE, 0, 0); }

// The keys that a combo box's text field hands to its combo box.
bool ComboKey(const EditState& st, UINT vk) {
  if (!st.combo) return false;
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_F4 || vk == VK_PRIOR || vk == VK_NEXT) return true;
  return (vk == VK_RETURN || vk == VK_ESCAPE) && ComboDropped(st);
}

// Turns an offset from a message into a valid one. Negative and too large values mean the end of
// the text, which is how a selection from 0 to -1 takes in everything.
size_t ClampOffset(const std::string& t, LPARAM v) {
  if (v < 0 || static_cast<size_t>(v) > t.size()) return t.size();
  return CharStart(t, static_cast<size_t>(v));
}

// ---- Message handlers ------------------------------------------------------------------------
// EditProc unpacks each message and calls one of these.

LRESULT OnCreate(HWND h, EditState& st, const CREATESTRUCT* cs) {
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) st.text = cs->lpszName;
  if (WindowStyle(h) & ES_PASSWORD) st.password = '*';
  return 0;
}

// A multi-line field with ES_WANTRETURN takes Return from the dialog; the field of a dropped combo
// box takes every key.
LRESULT DialogCode(HWND h, const EditState& st, const MSG* m) {
  // DLGC_HASSETSEL lets a dialog select the contents when Tab moves the focus here.
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  // The message pointer may be null when the question is general and not about a certain key.
  if ((WindowStyle(h) & ES_MULTILINE) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
      (WindowStyle(h) & ES_WANTRETURN))
    code |= DLGC_WANTMESSAGE;
  if (ComboDropped(st)) code |= DLGC_WANTALLKEYS;
  return code;
}

// New text: the caret at the start, nothing to undo, not modified.
LRESULT SetText(HWND h, EditState& st, LPCSTR text) {
  Editor e(h, st);
  st.text = text ? text : "";
  st.anchor = st.caret = 0;
  st.firstLine = 0;
  st.xOffset = 0;
  st.canUndo = false;
  // Only a single-line field notifies its parent of text set this way.
  bool single = !e.Multi();
  e.Changed(single);
  // Must follow Changed, which sets the flag.
  st.modified = false;
  return TRUE;
}

LRESULT GetText(const EditState& st, WPARAM room, LPSTR out) {
  // The room is capped below so that a huge value does not turn negative as an int.
  if (!out || room == 0) return 0;
  return CopyText(st.text, out, static_cast<int>(std::min<WPARAM>(room, 0x7FFFFFFF)));
}

// The caret kept in view and the field drawn again (a new size, EM_SCROLLCARET); answers `result`.
LRESULT KeepCaretInView(HWND h, EditState& st, LRESULT result) {
  // A new Editor has no layout yet, so after a resize the lines are wrapped to the new width
  // before the caret is looked up.
  Editor e(h, st);
  e.ScrollToCaret();
  e.Invalidate();
  return result;
}

LRESULT OnFocusChanged(HWND h, EditState& st, bool gained) {
  st.focused = gained;
  // A drag does not go on once the focus is gone.
  if (!gained) st.selecting = false;
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, gained ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT OnKeyDown(HWND h, EditState& st, WPARAM wParam, LPARAM lParam) {
  // The combo box comes first, so in its field Up and Down move through the list and not the
  // caret.
  if (ComboKey(st, static_cast<UINT>(wParam))) return SendMessage(st.combo, WM_KEYDOWN, wParam, lParam);
  if (Editor(h, st).KeyDown(static_cast<UINT>(wParam))) return 0;
  return DefWindowProc(h, WM_KEYDOWN, wParam, lParam);
}

LRESULT OnChar(HWND h, EditState& st, WPARAM ch) {
  if (st.combo && (ch == '\r' || ch == 0x1B)) return 0;
  Editor(h, st).Char(static_cast<unsigned char>(ch));
  return 0;
}

// A press places the caret (Shift extends the selection) and starts a drag selection.
LRESULT OnButtonDown(HWND h, EditState& st, POINT p, bool shift) {
  if (GetFocus() != h) SetFocus(h);
  // SetFocus sends notifications, and a handler may have destroyed this window.
  if (!IsWindow(h)) return 0;
  Editor e(h, st);
  size_t off = e.OffsetAt(p);
  e.MoveTo(off, shift);
  st.preferredX = -1;
  st.selecting = true;
  SetCapture(h);
  return 0;
}

LRESULT OnMouseMove(HWND h, EditState& st, POINT p) {
  if (st.selecting && GetCapture() == h) {
    Editor e(h, st);
    e.MoveTo(e.OffsetAt(p), true);
  }
  return 0;
}

LRESULT OnButtonUp(HWND h, EditState& st) {
  if (st.selecting) {
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED back to this
    // window.
    st.selecting = false;
    if (GetCapture() == h) ReleaseCapture();
  }
  return 0;
}

// A double click selects the word under the mouse.
LRESULT OnDoubleClick(HWND h, EditState& st, POINT p) {
  Editor e(h, st);
  size_t off = e.OffsetAt(p);
  // Starting one character further on makes a click on a word's first letter find that word and
  // not the one before. In "ab cd", a click at 3 searches from 4 and gives 3; the loop below then
  // runs b to 5.
  size_t a = e.WordLeft(std::min(NextChar(st.text, off), st.text.size()));
  size_t b = off;
  while (b < st.text.size() && !std::isspace(static_cast<unsigned char>(st.text[b]))) b = NextChar(st.text, b);
  st.anchor = std::min(a, off);
  e.MoveTo(b, true);
  return 0;
}

LRESULT OnVScroll(HWND h, EditState& st, int code, short thumb) {
  Editor e(h, st);
  if (!e.Multi()) return 0;
  int lines = static_cast<int>(e.Lines().size()), vis = e.VisibleLines();
  int first = st.firstLine;
  switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= vis; break;
    case SB_PAGEDOWN: first += vis; break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = lines - vis; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: first = thumb; break;
    default: return 0;
  }
  // The last line may be scrolled up to the top, but not beyond. The caret stays where it is, even
  // out of view.
  st.firstLine = std::clamp(first, 0, std::max(0, lines - 1));
  e.UpdateScrollBars();
  e.Invalidate();
  return 0;
}

// ---- Selection and text ----
LRESULT GetSel(HWND h, EditState& st, DWORD* start, DWORD* end) {
  Editor e(h, st);
  DWORD a = static_cast<DWORD>(e.SelMin()), b = static_cast<DWORD>(e.SelMax());
  if (start) *start = a;
  if (end) *end = b;
  // The packed answer has 16 bits for each end, so an offset of 70000 reads as 65535. The pointers
  // receive the full values.
  return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
}

// Start -1 takes the selection away, leaving the caret.
LRESULT SetSel(HWND h, EditState& st, int start, int end) {
  Editor e(h, st);
  if (start == -1) {
    st.anchor = st.caret;
  } else {
    // Start becomes the anchor and end the caret, so a start greater than the end gives a
    // selection with the caret at its front.
    st.anchor = ClampOffset(st.text, start);
    st.caret = ClampOffset(st.text, end);
  }
  e.ScrollToCaret();
  e.Invalidate();
  return 0;
}

LRESULT SetReadOnly(HWND h, bool readOnly) {
  DWORD style = WindowStyle(h);
  // Kept in the window style alone; each new Editor reads it from there.
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY)));
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT SetPasswordChar(HWND h, EditState& st, WPARAM ch) {
  st.password = static_cast<char>(ch);
  DWORD style = WindowStyle(h);
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(ch ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
  // Password characters have other widths than the text, so the layout is dropped too.
  Editor(h, st).Invalidate();
  return 0;
}

// ---- Lines ----
// Line -1 is the caret's.
LRESULT LineIndex(HWND h, EditState& st, int line) {
  Editor e(h, st);
  if (line == -1) line = e.LineOf(st.caret);
  const auto& ls = e.Lines();
  if (line < 0 || line >= static_cast<int>(ls.size())) return -1;
  return static_cast<LRESULT>(ls[static_cast<size_t>(line)].start);
}

// The line of a character; -1 stands for the start of the selection.
LRESULT LineFromChar(HWND h, EditState& st, WPARAM offset) {
  Editor e(h, st);
  size_t off = static_cast<int>(offset) == -1 ? e.SelMin() : ClampOffset(st.text, static_cast<LPARAM>(offset));
  return e.LineOf(off);
}

LRESULT LineLength(HWND h, EditState& st, WPARAM offset) {
  Editor e(h, st);
  size_t off = static_cast<int>(offset) == -1 ? e.SelMin() : ClampOffset(st.text, static_cast<LPARAM>(offset));
  const Line& l = e.Lines()[static_cast<size_t>(e.LineOf(off))];
  return static_cast<LRESULT>(l.end - l.start);
}

// The buffer's first WORD holds its room; the line is copied without a NUL.
LRESULT GetLine(HWND h, EditState& st, WPARAM line, char* out) {
  Editor e(h, st);
  const auto& ls = e.Lines();
  if (!out || static_cast<size_t>(line) >= ls.size()) return 0;
  const Line& l = ls[line];
  // Read with memcpy because a char buffer need not be aligned for a WORD, and before the copy
  // below overwrites it. A line longer than the room is cut, and the answer is the number of bytes
  // copied.
  WORD room;
  std::memcpy(&room, out, sizeof room);
  size_t n = std::min<size_t>(room, l.end - l.start);
  std::memcpy(out, st.text.data() + l.start, n);
  return static_cast<LRESULT>(n);
}

// A single-line field answers the first character shown.
LRESULT FirstVisibleLine(HWND h, EditState& st) {
  Editor e(h, st);
  if (e.Multi()) return st.firstLine;
  RECT f = e.Format();
  return static_cast<LRESULT>(e.OffsetAt(POINT{f.left, f.top}));
}

LRESULT LineScroll(HWND h, EditState& st, int lines) {
  Editor e(h, st);
  if (!e.Multi()) return FALSE;
  st.firstLine = std::clamp(st.firstLine + lines, 0, std::max(0, static_cast<int>(e.Lines().size()) - 1));
  e.UpdateScrollBars();
  e.Invalidate();
  return TRUE;
}

// EM_SCROLL: a WM_VSCROLL step; the lines scrolled in the low word, TRUE in the high word.
LRESULT ScrollStep(HWND h, EditState& st, WPARAM code) {
  // The step goes through WM_VSCROLL, which clamps it, so the difference tells how far the text
  // really moved: 0 at the top for a line up.
  int before = st.firstLine;
  SendMessage(h, WM_VSCROLL, code, 0);
  return MAKELONG(st.firstLine - before, TRUE);
}

// ---- Positions ----
LRESULT PosFromChar(HWND h, EditState& st, WPARAM offset) {
  Editor e(h, st);
  // An offset equal to the length is valid and gives the place after the last character.
  if (offset > st.text.size()) return -1;
  POINT p = e.PosOf(ClampOffset(st.text, static_cast<LPARAM>(offset)));
  return MAKELONG(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y));
}

LRESULT CharFromPos(HWND h, EditState& st, POINT p) {
  Editor e(h, st);
  size_t off = e.OffsetAt(p);
  return MAKELONG(std::min<size_t>(off, 0xFFFF), e.LineOf(off));
}

LRESULT SetMargins(HWND h, EditState& st, WPARAM which, LPARAM margins) {
  // The low word is the left margin and the high word the right one, each changed only if its flag
  // is set. A value of 0xFFFF reads as -1 and becomes 0.
  if (which & kLeftMargin) st.leftMargin = std::max<int>(0, static_cast<SHORT>(LOWORD(margins)));
  if (which & kRightMargin) st.rightMargin = std::max<int>(0, static_cast<SHORT>(HIWORD(margins)));
  Editor(h, st).Invalidate();
  return 0;
}

// ---- Clipboard ----
LRESULT Cut(HWND h, EditState& st) {
  Editor e(h, st);
  // Read-only is tested before Copy, so a refused cut leaves the clipboard as it was.
  if (!e.ReadOnly() && e.Copy()) e.DeleteRange(e.SelMin(), e.SelMax());
  return 0;
}

LRESULT Clear(HWND h, EditState& st) {
  Editor e(h, st);
  e.DeleteRange(e.SelMin(), e.SelMax());
  return 0;
}

}  // namespace

void AttachEditToCombo(HWND edit, HWND combo) {
  if (auto st = StateOf(edit)) st->combo = combo;
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Held for the whole message: a notification may destroy the window, and the handlers still use
  // the state when it returns.
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  EditState& st = *sp;
  LRESULT r = 0;
  // Font messages are answered here, ahead of the switch.
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_CREATE: return OnCreate(h, st, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_GETDLGCODE: return DialogCode(h, st, reinterpret_cast<const MSG*>(lParam));
    case WM_SETTEXT: return SetText(h, st, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return GetText(st, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(st.text.size());
    // Reports the background as erased, which avoids flicker; Paint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Editor(h, st).Paint(dc); });
    case WM_SIZE: return KeepCaretInView(h, st, 0);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChanged(h, st, msg == WM_SETFOCUS);
    case WM_KEYDOWN: return OnKeyDown(h, st, wParam, lParam);
    case WM_SYSKEYDOWN:
      if (st.combo && (wParam == VK_DOWN || wParam == VK_UP)) return SendMessage(st.combo, msg, wParam, lParam);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR: return OnChar(h, st, wParam);
    case WM_LBUTTONDOWN: return OnButtonDown(h, st, point, (wParam & MK_SHIFT) != 0);
    case WM_MOUSEMOVE: return OnMouseMove(h, st, point);
    case WM_LBUTTONUP: return OnButtonUp(h, st);
    // Capture taken away by another window ends the drag as a button release would.
    case WM_CAPTURECHANGED: st.selecting = false; return 0;
    case WM_LBUTTONDBLCLK: return OnDoubleClick(h, st, point);
    case WM_MOUSEWHEEL:
      // Three lines a notch, in a multi-line field.
      if (!(WindowStyle(h) & ES_MULTILINE)) return DefWindowProc(h, msg, wParam, lParam);
      // Turning the wheel away from the user gives a positive delta and must show earlier lines,
      // hence the minus: a delta of 240 is two notches and scrolls by -6 lines.
      SendMessage(h, EM_LINESCROLL, 0, -3 * (GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA));
      return 0;
    case WM_VSCROLL: return OnVScroll(h, st, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    case EM_GETSEL: return GetSel(h, st, reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
    case EM_SETSEL: return SetSel(h, st, static_cast<int>(wParam), static_cast<int>(lParam));
    case EM_REPLACESEL:
      // Goes straight to Replace, so the checks made for typed text do not apply to a program's
      // own insertion. wParam decides whether it can be undone.
      Editor(h, st).Replace(lParam ? reinterpret_cast<LPCSTR>(lParam) : "", wParam != 0, true);
      return 0;
    case EM_LIMITTEXT: st.limit = wParam ? static_cast<UINT>(std::min<WPARAM>(wParam, kMaxLimit)) : kMaxLimit; return 0;
    case EM_GETLIMITTEXT: return st.limit;
    case EM_GETMODIFY: return st.modified ? TRUE : FALSE;
    case EM_SETMODIFY: st.modified = wParam != 0; return 0;
    case EM_SETREADONLY: return SetReadOnly(h, wParam != 0);
    case EM_SETPASSWORDCHAR: return SetPasswordChar(h, st, wParam);
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(st.password);
    case EM_GETLINECOUNT: return static_cast<LRESULT>(Editor(h, st).Lines().size());
    case EM_LINEINDEX: return LineIndex(h, st, static_cast<int>(wParam));
    case EM_LINEFROMCHAR: return LineFromChar(h, st, wParam);
    case EM_LINELENGTH: return LineLength(h, st, wParam);
    case EM_GETLINE: return GetLine(h, st, wParam, reinterpret_cast<char*>(lParam));
    case EM_GETFIRSTVISIBLELINE: return FirstVisibleLine(h, st);
    case EM_LINESCROLL: return LineScroll(h, st, static_cast<int>(lParam));
    case EM_SCROLL: return ScrollStep(h, st, wParam);
    case EM_SCROLLCARET: return KeepCaretInView(h, st, TRUE);
    case EM_CANUNDO: return st.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: Editor(h, st).Undo(); return TRUE;
    case EM_EMPTYUNDOBUFFER:
      st.canUndo = false;
      st.undoText.clear();
      return 0;
    case EM_POSFROMCHAR: return PosFromChar(h, st, wParam);
    case EM_CHARFROMPOS: return CharFromPos(h, st, point);
    case EM_SETMARGINS: return SetMargins(h, st, wParam, lParam);
    case EM_GETMARGINS: return MAKELONG(st.leftMargin, st.rightMargin);
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Editor(h, st).Format();
      return 0;
    case WM_COPY: Editor(h, st).Copy(); return 0;
    case WM_CUT: return Cut(h, st);
    case WM_PASTE: Editor(h, st).Paste(); return 0;
    case WM_CLEAR: return Clear(h, st);
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
