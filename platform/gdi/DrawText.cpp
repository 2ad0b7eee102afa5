// DrawText: formatted text in a rectangle (alignment, line and word breaks, ellipses, prefixes).
#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/GdiObjects.h"

namespace gdi {

namespace {

struct Line {
  std::string text;
  int underline = -1;  // byte offset of the prefixed character, or -1
};

// Removes '&' prefixes ("&&" stands for one '&'); returns the byte offset of the character that
// the last single '&' marked, or -1.
std::string StripPrefixes(const std::string& s, int* marked) {
  std::string out;
  *marked = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
        continue;
      }
      if (i + 1 < s.size()) *marked = int(out.size());
      continue;
    }
    out += s[i];
  }
  return out;
}

std::string ExpandTabs(const std::string& s, int tabChars) {
  std::string out;
  int col = 0;
  for (char c : s) {
    if (c == '\t') {
      int n = tabChars - col % tabChars;
      out.append(size_t(n), ' ');
      col += n;
    } else {
      out += c;
      if ((c & 0xC0) != 0x80) ++col;
    }
  }
  return out;
}

size_t NextChar(const std::string& s, size_t i) { return size_t(g_utf8_next_char(s.c_str() + i) - s.c_str()); }

// The longest prefix of `s` (whole characters) that fits `width`, at least one character.
size_t FitChars(DcObj& dc, const std::string& s, int width) {
  size_t best = 0, i = 0;
  while (i < s.size()) {
    size_t j = NextChar(s, i);
    if (TextWidth(dc, s.substr(0, j)) > width) break;
    best = j;
    i = j;
  }
  return best ? best : (s.empty() ? 0 : NextChar(s, 0));
}

// Breaks a paragraph into lines at spaces; a word wider than the line is cut at characters only
// for edit-control layout, else it stands alone on its line.
void WrapParagraph(DcObj& dc, const std::string& para, int width, bool cutWords, std::vector<std::string>* out) {
  if (para.empty()) {
    out->push_back(std::string());
    return;
  }
  size_t start = 0;
  while (start < para.size()) {
    // Grow the line word by word.
    size_t end = start, lastFit = std::string::npos;
    while (end <= para.size()) {
      size_t next = para.find(' ', end);
      if (next == std::string::npos) next = para.size();
      std::string cand = para.substr(start, next - start);
      if (TextWidth(dc, cand) <= width) {
        lastFit = next;
        if (next >= para.size()) break;
        end = next + 1;
      } else {
        break;
      }
    }
    if (lastFit == std::string::npos) {
      // The first word alone is too wide.
      size_t wordEnd = para.find(' ', start);
      if (wordEnd == std::string::npos) wordEnd = para.size();
      std::string word = para.substr(start, wordEnd - start);
      if (cutWords && !word.empty()) {
        size_t n = FitChars(dc, word, width);
        out->push_back(word.substr(0, n));
        start += n;
        continue;
      }
      out->push_back(word);
      start = wordEnd;
    } else {
      out->push_back(para.substr(start, lastFit - start));
      start = lastFit;
    }
    while (start < para.size() && para[start] == ' ') ++start;
  }
}

std::string EndEllipsis(DcObj& dc, const std::string& s, int width) {
  if (TextWidth(dc, s) <= width) return s;
  std::string cut = s;
  while (!cut.empty()) {
    // Drop the last character.
    const char* p = g_utf8_find_prev_char(cut.c_str(), cut.c_str() + cut.size());
    cut.resize(p ? size_t(p - cut.c_str()) : 0);
    if (TextWidth(dc, cut + "...") <= width) break;
  }
  return cut + "...";
}

std::string PathEllipsis(DcObj& dc, const std::string& s, int width) {
  if (TextWidth(dc, s) <= width) return s;
  size_t slash = s.find_last_of("\\/");
  if (slash == std::string::npos) return EndEllipsis(dc, s, width);
  std::string head = s.substr(0, slash), tail = s.substr(slash);
  while (!head.empty()) {
    const char* p = g_utf8_find_prev_char(head.c_str(), head.c_str() + head.size());
    head.resize(p ? size_t(p - head.c_str()) : 0);
    if (TextWidth(dc, head + "..." + tail) <= width) break;
  }
  return head + "..." + tail;
}

// The paragraphs of a text: the whole text for DT_SINGLELINE, else split at each line end (CR, LF
// or CR LF).
std::vector<std::string> Paragraphs(const std::string& src, UINT fmt) {
  std::vector<std::string> paras;
  if (fmt & DT_SINGLELINE) {
    paras.push_back(src);
    return paras;
  }
  size_t i = 0, start = 0;
  while (i < src.size()) {
    if (src[i] == '\r' || src[i] == '\n') {
      paras.push_back(src.substr(start, i - start));
      if (src[i] == '\r' && i + 1 < src.size() && src[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  if (start < src.size()) paras.push_back(src.substr(start));
  return paras;
}

// The lines of the paragraphs: tabs expanded, prefixes taken out (the marked character
// remembered), broken at words to `width` for DT_WORDBREAK.
std::vector<Line> LayOutLines(DcObj& dc, std::vector<std::string> paras, UINT fmt, int tabChars, int width) {
  std::vector<Line> lines;
  for (auto& p : paras) {
    if (fmt & DT_EXPANDTABS) p = ExpandTabs(p, tabChars);
    int marked = -1;
    std::string clean = (fmt & DT_NOPREFIX) ? p : StripPrefixes(p, &marked);
    std::vector<std::string> wrapped;
    if ((fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE)) {
      WrapParagraph(dc, clean, width, (fmt & DT_EDITCONTROL) != 0, &wrapped);
    } else {
      wrapped.push_back(clean);
    }
    size_t offset = 0;
    for (auto& w : wrapped) {
      Line l;
      l.text = w;
      size_t at = clean.find(w, offset);
      if (at == std::string::npos) at = offset;
      if (marked >= 0 && size_t(marked) >= at && size_t(marked) < at + w.size()) l.underline = int(size_t(marked) - at);
      offset = at + w.size();
      lines.push_back(std::move(l));
    }
  }
  return lines;
}

// Shortens each line wider than `width` with an ellipsis; `modified` gets the first line.
void ShortenLines(DcObj& dc, std::vector<Line>& lines, UINT fmt, int width, std::string* modified) {
  for (auto& l : lines) {
    std::string e = (fmt & DT_PATH_ELLIPSIS) ? PathEllipsis(dc, l.text, width) : EndEllipsis(dc, l.text, width);
    if (e != l.text) {
      l.text = e;
      if (l.underline >= int(e.size()) - 3) l.underline = -1;
    }
  }
  if (modified && !lines.empty()) *modified = lines.front().text;
}

// Sums and products of rectangle sides and line heights are taken in 64 bits and held to the int
// range: a damaged file's font or box can be far beyond any picture.
constexpr int64_t kFarOut = int64_t(1) << 28;
int Sat(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Underlines the prefixed character of a line drawn at (x, y).
void UnderlinePrefix(DcObj& dc, const Line& line, int x, int y, int ascent, const RECT* clip) {
  const std::string& t = line.text;
  size_t a = size_t(line.underline), b = NextChar(t, a);
  const int64_t ux0 = int64_t(x) + TextWidth(dc, t.substr(0, a)), ux1 = int64_t(x) + TextWidth(dc, t.substr(0, b));
  Surface s;
  if (!DcSurface(dc, &s)) return;
  POINT o = ToStore(dc, 0, 0);
  const int64_t top = int64_t(y) + ascent + 1 + o.y;
  Region underline(RECT{Sat(ux0 + o.x), Sat(top), Sat(ux1 + o.x), Sat(top + 1)});
  Region area = Region::Combine(underline, DcClip(dc, s), Region::kAnd);
  if (clip) area = area.Intersect(*clip);
  Paint p;
  p.color = ColorToPixel(dc.st.textColor);
  PaintRegion(s, area, p);
  DcCommit(dc);
}

// Draws the lines from `top` down, each aligned in `box`, clipped to it unless DT_NOCLIP.
void DrawLines(HDC hdc, DcObj& dc, const std::vector<Line>& lines, const std::vector<int>& widths, RECT box, int top,
               UINT fmt, int lineH, int ascent) {
  RECT clipStore{};
  const RECT* clip = nullptr;
  if (!(fmt & DT_NOCLIP)) {
    POINT o = ToStore(dc, 0, 0);
    clipStore = RECT{Sat(int64_t(box.left) + o.x), Sat(int64_t(box.top) + o.y), Sat(int64_t(box.right) + o.x),
                     Sat(int64_t(box.bottom) + o.y)};
    clip = &clipStore;
  }
  const int64_t width = int64_t(box.right) - box.left;
  for (size_t i = 0; i < lines.size(); ++i) {
    int x = box.left;
    if (fmt & DT_CENTER)
      x = Sat(box.left + (width - widths[i]) / 2);
    else if (fmt & DT_RIGHT)
      x = Sat(int64_t(box.right) - widths[i]);
    int y = Sat(top + int64_t(i) * lineH);
    // Nothing drawn this far out reaches a surface, and the text's own sums there would overflow.
    if (std::abs(int64_t(x)) > kFarOut || std::abs(int64_t(y)) > kFarOut) continue;
    if (!(fmt & DT_PREFIXONLY)) DrawTextLine(hdc, x, y, lines[i].text, clip);
    if (lines[i].underline >= 0 && !(fmt & DT_HIDEPREFIX)) UnderlinePrefix(dc, lines[i], x, y, ascent, clip);
  }
}

int DoDrawText(HDC hdc, const char* text, int count, LPRECT rc, UINT fmt, DRAWTEXTPARAMS* params,
               std::string* modified) {
  auto dc = LookupDc(hdc);
  if (!dc || !rc) return 0;
  if (!text) count = 0;
  size_t n = count < 0 ? (text ? std::strlen(text) : 0) : size_t(count);
  std::string src(text ? text : "", n);
  int lineH, ascent, ave;
  DcTextMetrics(*dc, &lineH, &ascent, &ave);
  if (n == 0) {
    if (fmt & DT_CALCRECT) {
      rc->right = rc->left;
      rc->bottom = rc->top;
    }
    return 0;
  }
  int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
  int tabChars = (fmt & DT_TABSTOP) ? std::max(1, int((fmt >> 8) & 0xFF)) : 8;
  if (params && params->iTabLength > 0) tabChars = params->iTabLength;
  RECT box{Sat(int64_t(rc->left) + leftMargin), rc->top, Sat(int64_t(rc->right) - rightMargin), rc->bottom};
  int width = Sat(int64_t(box.right) - box.left);

  std::vector<Line> lines = LayOutLines(*dc, Paragraphs(src, fmt), fmt, tabChars, width);
  if (fmt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) ShortenLines(*dc, lines, fmt, width, modified);
  if (fmt & DT_EDITCONTROL) {
    // Only lines that are wholly visible are drawn.
    size_t fit = size_t(std::max<int64_t>(1, (int64_t(box.bottom) - box.top) / std::max(1, lineH)));
    if (lines.size() > fit && !(fmt & DT_CALCRECT)) lines.resize(fit);
  }

  int textH = Sat(int64_t(lineH) * int64_t(lines.size()));
  std::vector<int> widths;
  int maxW = 0;
  for (const auto& l : lines) {
    widths.push_back(TextWidth(*dc, l.text));
    maxW = std::max(maxW, widths.back());
  }
  if (params) params->uiLengthDrawn = UINT(n);
  if (fmt & DT_CALCRECT) {
    rc->right = Sat(int64_t(rc->left) + leftMargin + maxW + rightMargin);
    rc->bottom = Sat(int64_t(rc->top) + textH);
    return textH;
  }

  int top = box.top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER)
      top = Sat(box.top + ((int64_t(box.bottom) - box.top) - textH) / 2);
    else if (fmt & DT_BOTTOM)
      top = Sat(int64_t(box.bottom) - textH);
  }
  DrawLines(hdc, *dc, lines, widths, box, top, fmt, lineH, ascent);
  if (fmt & (DT_VCENTER | DT_BOTTOM)) return Sat(int64_t(top) - rc->top + textH);
  return textH;
}

}  // namespace

}  // namespace gdi

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format) {
  return gdi::DoDrawText(hdc, text, count, rc, format, nullptr, nullptr);
}

int DrawTextEx(HDC hdc, LPSTR text, int count, LPRECT rc, UINT format, DRAWTEXTPARAMS* params) {
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
  std::string modified;
  int r = gdi::DoDrawText(hdc, text, count, rc, format, params, (format & DT_MODIFYSTRING) ? &modified : nullptr);
  if ((format & DT_MODIFYSTRING) && text && !modified.empty()) {
    // The buffer holds `count` characters plus room for the ellipsis (four more bytes).
    size_t room = (count < 0 ? std::strlen(text) : size_t(count)) + 4;
    size_t n = std::min(modified.size(), room - 1);
    std::memcpy(text, modified.data(), n);
    text[n] = '\0';
  }
  return r;
}
