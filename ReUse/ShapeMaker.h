// CShapeMaker: the line glyphs of the program's own window buttons (close cross, minimize bar,
// three-line menu mark).
#pragma once

#include "platform/base/base.h"
#include "platform/gdi/gdi.h"

class CShapeMaker {
 public:
  CShapeMaker();
  virtual ~CShapeMaker();

  void DrawCloseGlyph(HDC* target, CRect* rect);
  void DrawMinimizeGlyph(HDC* target, CRect* rect);
  void DrawMenuGlyph(HDC* target, int x, int y, int width, int height);
  // A pair of scissors inside the menu glyph's inner rectangle (x + 4, y + 10, width - 8,
  // height - 8), with a solid GDI+ pen 3 units wide in the glyph colour: two blades crossing at
  // the rectangle's centre (four segments from the centre to the inner corners, 2 pixels in) and
  // two handle rings 6 pixels across at the lower ends of the lower segments.
  void DrawCutGlyph(HDC* target, int x, int y, int width, int height);
  // Glyph slots of the class that draw nothing.
  void DrawReservedGlyph1(HDC* target, CRect* rect);
  void DrawReservedGlyph2(HDC* target, CRect* rect);
  void DrawReservedGlyph3(HDC* target, CRect* rect);
  void DrawReservedGlyph4(HDC* target, CRect* rect);
  void DrawReservedGlyph5(HDC* target, CRect* rect);
  void DrawReservedGlyph6(HDC* target, CRect* rect);
  void DrawReservedGlyph7(HDC* target, CRect* rect);
  void DrawReservedGlyph8(HDC* target, CRect* rect);

  // Colours as 32-bit ARGB values (alpha in the top byte).
  DWORD m_glyphColor;
  DWORD m_secondColor;
};
