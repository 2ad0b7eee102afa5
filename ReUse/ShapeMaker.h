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

  // Colours as 32-bit ARGB values (alpha in the top byte).
  DWORD m_glyphColor;
  DWORD m_secondColor;
};
