/*
 * Draws small button glyphs into a DC lent by the caller. The close and minimize glyphs share
 * DrawLines and a plain GDI pen, which ignores the colour's alpha; the menu and cut glyphs blend
 * with it. No method keeps the DC, and m_glyphColor is read anew at each call, so a change shows
 * at the next drawing.
 */
#include "ReUse/ShapeMaker.h"

#include <algorithm>

#include "ReUse/GdiDrawing.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr DWORD kOpaqueBlack = 0xFF000000u;

// ARGB keeps red above blue and COLORREF the reverse: 0xFF112233 becomes 0x00332211.
COLORREF RgbOf(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// Two lines with a 2-pixel solid pen in the glyph colour; the DC's pen is put back.
void DrawLines(HDC dc, DWORD argb, const POINT (&lines)[2][2], int count) {
  HPEN pen = CreatePen(PS_SOLID, 2, RgbOf(argb));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < count; ++i) {
    MoveToEx(dc, lines[i][0].x, lines[i][0].y, nullptr);
    LineTo(dc, lines[i][1].x, lines[i][1].y);
  }
  // The pen must be out of the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

CShapeMaker::CShapeMaker() : m_glyphColor(kOpaqueBlack), m_secondColor(kOpaqueBlack) {}

CShapeMaker::~CShapeMaker() = default;

void CShapeMaker::DrawCloseGlyph(HDC* target, CRect* rect) {
  if (!target || !rect) return;
  const POINT lines[2][2] = {{{rect->left + 4, rect->top + 4}, {rect->right - 4, rect->bottom - 4}},
                             {{rect->right - 4, rect->top + 4}, {rect->left + 4, rect->bottom - 4}}};
  DrawLines(*target, m_glyphColor, lines, 2);
}

void CShapeMaker::DrawMinimizeGlyph(HDC* target, CRect* rect) {
  if (!target || !rect) return;
  CRect inner = *rect;
  inner.DeflateRect(4, 4);
  int y = inner.top + inner.Height() / 2;
  // DrawLines takes an array of two lines, so the second is filler that the count of 1 leaves
  // undrawn.
  const POINT lines[2][2] = {{{inner.left, y}, {inner.right, y}}, {{0, 0}, {0, 0}}};
  DrawLines(*target, m_glyphColor, lines, 1);
}

void CShapeMaker::DrawMenuGlyph(HDC* target, int x, int y, int width, int /*height*/) {
  if (!target) return;
  // Three dotted lines 3 pixels thick (dots as long as the line is thick), blended with the
  // glyph colour's alpha.
  CDC dc(*target);
  const int alpha = int(m_glyphColor >> 24);
  const int x0 = x + 6, x1 = x + width - 6;
  for (int i = 0; i < 3; ++i) {
    int ly = y + 12 + 6 * i;
    // Each step of 6 holds a 3-pixel dot and a 3-pixel gap. With x 0 and width 30 the line runs
    // from 6 to 24, with dots at 6, 12 and 18; min cuts a last dot that would pass the end.
    for (int dx = x0; dx < x1; dx += 6) {
      CRect dot(dx, ly - 1, std::min(dx + 3, x1), ly + 2);
      CGdiDrawing::FillRectAlpha(&dc, &dot, RgbOf(m_glyphColor), alpha);
    }
  }
  // The DC belongs to the caller, so it is detached before the wrapper's destructor could delete
  // it.
  dc.Detach();
}

void CShapeMaker::DrawCutGlyph(HDC* target, int x, int y, int width, int height) {
  if (!target) return;
  // With x and y 0, width 30 and height 40 the rectangle runs from (4, 10) to (26, 42), and the
  // pivot is (15, 26).
  const int left = x + 4, top = y + 10, right = left + width - 8, bottom = top + height - 8;
  const Gdiplus::Point pivot((left + right) / 2, (top + bottom) / 2);
  const Gdiplus::Point leftRing(left + 5, bottom - 5), rightRing(right - 5, bottom - 5);
  Gdiplus::Graphics g(*target);
  Gdiplus::Pen pen(Gdiplus::Color(m_glyphColor), 3.0f);
  g.DrawLine(&pen, leftRing, pivot);
  g.DrawLine(&pen, pivot, Gdiplus::Point(right - 2, top + 2));
  g.DrawLine(&pen, rightRing, pivot);
  g.DrawLine(&pen, pivot, Gdiplus::Point(left + 2, top + 2));
  // An ellipse is given by its bounding box, so starting 3 before the point centres the 6-pixel
  // ring on it.
  g.DrawEllipse(&pen, leftRing.X - 3, leftRing.Y - 3, 6, 6);
  g.DrawEllipse(&pen, rightRing.X - 3, rightRing.Y - 3, 6, 6);
}

void CShapeMaker::DrawReservedGlyph1(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph2(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph3(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph4(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph5(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph6(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph7(HDC*, CRect*) {}
void CShapeMaker::DrawReservedGlyph8(HDC*, CRect*) {}
