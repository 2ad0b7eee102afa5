// Shared pieces of the Cairo/Pango drawing code: brush patterns and text layout.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

#include "platform/gdiplus/Brush.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/Text.h"

namespace Gdiplus::detail {

// A new pattern in world coordinates that paints as the brush does (null for a brush that
// cannot paint, such as a texture without a picture).
cairo_pattern_t* MakeBrushPattern(const Brush* brush, cairo_filter_t filter);

// A block of laid-out text: the layout, where its top-left goes, its logical size, and the
// rectangle that clips it (when clip is true).
struct TextBlock {
  PangoLayout* layout = nullptr;
  double x = 0, y = 0;        // where the layout's origin goes
  double boxX = 0, boxY = 0;  // the text's logical box
  double width = 0, height = 0;
  bool clip = false;
  RectF clipRect;
  int lines = 0;
  int codepoints = 0;
  TextBlock() = default;
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;
  ~TextBlock() {
    if (layout) g_object_unref(layout);
  }
};

// Lays the text out for a cairo context. `rect` is the layout rectangle; `pointLayout` means
// only its X and Y count (an origin). `emSize` is the em height in world units.
bool LayoutText(cairo_t* cr, const WCHAR* text, INT length, const FontFamily& family, INT style, double emSize,
                const RectF& rect, bool pointLayout, const StringFormat* format, bool antialias, TextBlock* out);

// A 1x1 context for measuring.
cairo_t* ScratchContext();
// A context without bounds for building glyph outlines into paths.
cairo_t* OutlineContext();

}  // namespace Gdiplus::detail
