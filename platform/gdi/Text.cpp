// Fonts and text: LOGFONT faces resolved through FontMatch, glyphs laid out by Pango and drawn
// by Cairo into a one-bit coverage mask (no antialiasing), which is then painted like any region.
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/FontMatch.h"
#include "platform/gdi/GdiObjects.h"

namespace gdi {

// Whole-pixel measurements of one LOGFONT in one resolved family. `em` is the size handed to
// Pango; ascent plus descent is the cell height used for alignment, backgrounds and text extents.
struct Metrics {
  int em = 0;
  int ascent = 0, descent = 0;
  int aveWidth = 0, maxWidth = 0;
};

// Cache hung on a FontObj through its `data` pointer. The key is the family because
// ResolveFontFamily is also given the text, so one LOGFONT can lead to several families, each with
// its own em and ascent. `mu` guards the map.
struct FontData {
  std::mutex mu;
  std::map<std::string, Metrics> byFamily;
};

namespace {

// Built on a thread's first call and reused by that thread alone, since a Pango context must not
// be used from two threads at once. Callers borrow the pointer and must not unref it.
PangoContext* ThreadContext() {
  thread_local PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_FULL);
    // Metric hinting rounds glyph advances to whole pixels, in keeping with the integer widths
    // handed to callers.
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, opt);
    cairo_font_options_destroy(opt);
    pango_cairo_context_set_resolution(c, 96);
    return c;
  }();
  return ctx;
}

// The caller frees the result. A weight of zero or less becomes 400 and the rest is held to
// 100..1000, so 1200 gives 1000.
PangoFontDescription* Describe(const LOGFONT& lf, const std::string& family, int em) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family.c_str());
  int weight = lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 1000);
  pango_font_description_set_weight(d, PangoWeight(weight));
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so the context's resolution does not scale it: an em of
  // 14 becomes 14 * 1024 = 14336 Pango units.
  pango_font_description_set_absolute_size(d, double(std::max(1, em)) * PANGO_SCALE);
  return d;
}

// The three results stay in Pango units, 1024 to the pixel; FontMetrics divides and rounds them.
void RawMetrics(const LOGFONT& lf, const std::string& family, int em, int* ascent, int* descent, int* ave) {
  PangoFontDescription* d = Describe(lf, family, em);
  PangoFontMetrics* m = pango_context_get_metrics(ThreadContext(), d, pango_language_from_string("en"));
  *ascent = pango_font_metrics_get_ascent(m);
  *descent = pango_font_metrics_get_descent(m);
  *ave = pango_font_metrics_get_approximate_char_width(m);
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
}

// Keeps text drawable: valid UTF-8 without NUL characters.
std::string CleanText(const char* text, size_t n) {
  if (!text || !n) return std::string();
  // Bytes that are not valid UTF-8 come back as U+FFFD, which takes three bytes, so the result can
  // be longer than `n`. The returned buffer is a fresh allocation and is freed below.
  gchar* valid = g_utf8_make_valid(text, gssize(n));
  std::string s(valid);
  g_free(valid);
  std::replace(s.begin(), s.end(), '\0', ' ');
  return s;
}

const int kMaxEm = 2000;  // pixel sizes beyond this are clamped

}  // namespace

// The metrics of a font for the family used for `text`.
static Metrics FontMetrics(FontObj& f, const std::string& family) {
  // The cache is created on first use. The second test under TableMutex keeps two threads that
  // both saw null from replacing each other's FontData. That lock is dropped before `mu` is taken.
  if (!f.data) {
    std::lock_guard<std::mutex> lock(TableMutex());
    if (!f.data) f.data = std::make_shared<FontData>();
  }
  // Held through the measuring as well, so a second thread asking for the same family waits and
  // then finds the entry.
  std::lock_guard<std::mutex> lock(f.data->mu);
  auto it = f.data->byFamily.find(family);
  if (it != f.data->byFamily.end()) return it->second;
  Metrics m;
  int h = f.lf.lfHeight;
  if (h == 0) h = 16;
  if (h < 0) {
    // A negative height gives the em size directly: -13 means 13 pixels. Widening before the
    // negation keeps the most negative value from overflowing.
    m.em = std::min(-int64_t(h), int64_t(kMaxEm));
  } else {
    // A positive height is the whole cell, and the em that fills it is not known yet. The family
    // is measured at an em of 1000 and the ratio scaled down.
    int a, d, ave;
    RawMetrics(f.lf, family, 1000, &a, &d, &ave);
    double cell = double(a + d) / PANGO_SCALE;
    // If ascent plus descent is 1164 pixels at em 1000, a height of 16 gives 16 * 1000 / 1164 =
    // 13.7, so an em of 14. The floor of 1.0 avoids dividing by zero.
    m.em = int(std::lround(std::min<double>(h, kMaxEm) * 1000.0 / std::max(cell, 1.0)));
  }
  m.em = std::max(1, m.em);
  int a, d, ave;
  RawMetrics(f.lf, family, m.em, &a, &d, &ave);
  m.ascent = int(std::ceil(double(a) / PANGO_SCALE));
  m.descent = int(std::ceil(double(d) / PANGO_SCALE));
  // Rounding ascent and descent up separately could overshoot the height, so descent takes what is
  // left: height 16 and ascent 13 give 3. An ascent above the height leaves descent at 0, and the
  // cell is then as tall as the ascent.
  if (h > 0) {
    // The cell height is what the caller asked for.
    m.descent = std::max(0, h - m.ascent);
  }
  m.aveWidth = std::max(1, int(std::lround(double(ave) / PANGO_SCALE)));
  m.maxWidth = m.aveWidth * 2;
  f.data->byFamily[family] = m;
  return m;
}

namespace {

// Text laid out and ready to draw or trace. It owns one reference to `layout`, so pass it by
// reference or pointer: a copy would release the same reference twice.
struct Laid {
  PangoLayout* layout = nullptr;
  Metrics m;
  int width = 0;  // advance of the whole text
  int baseline = 0;
  ~Laid() {
    if (layout) g_object_unref(layout);
  }
};

// Resolves the family for this very text, takes its metrics, then builds the layout at the em they
// give. `out` must be fresh, since its layout pointer is overwritten without a release.
// `charExtra` is in pixels and becomes Pango letter spacing.
void Lay(FontObj& f, const std::string& text, int charExtra, Laid* out) {
  std::string family = ResolveFontFamily(f.lf.lfFaceName, text.c_str());
  out->m = FontMetrics(f, family);
  PangoLayout* l = pango_layout_new(ThreadContext());
  PangoFontDescription* d = Describe(f.lf, family, out->m.em);
  pango_layout_set_font_description(l, d);
  // The layout has copied the description, so ours can go; the attribute list below is likewise
  // kept alive by the layout's own reference.
  pango_font_description_free(d);
  pango_layout_set_single_paragraph_mode(l, TRUE);
  PangoAttrList* attrs = pango_attr_list_new();
  if (f.lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (f.lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (charExtra) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(charExtra * PANGO_SCALE));
  pango_layout_set_attributes(l, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(l, text.data(), int(text.size()));
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  out->width = int(std::lround(double(logical.width) / PANGO_SCALE));
  out->baseline = int(std::lround(double(pango_layout_get_baseline(l)) / PANGO_SCALE));
  out->layout = l;
}

// Draws laid-out text with its cell's top-left at (left, top) in store coordinates, rotated by
// `angle` (radians, counterclockwise) about (ox, oy); only inside `area`.
void RenderText(const Surface& s, const Region& area, Laid& t, double left, double top, double ox, double oy,
                double angle, DWORD color) {
  // Nothing visible means no mask to allocate. A negative width can arise when negative extra
  // spacing outweighs the advances.
  if (area.Empty() || t.width < 0) return;
  RECT box = area.Box();
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  // The mask covers the visible area only.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  // Cairo reports a failed allocation through the status, not a null pointer, and even the failed
  // surface has to be destroyed.
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Puts the rotation centre at its place inside the mask, whose pixel (0, 0) stands for the
  // corner of `box`. Later coordinates are relative to (ox, oy).
  cairo_translate(cr, ox - box.left, oy - box.top);
  // With y pointing down, a positive Cairo angle turns clockwise, hence the minus sign.
  cairo_rotate(cr, -angle);
  // Pango draws from the layout's top, but the cell is positioned by our ascent. With ascent 13
  // and layout baseline 12 the layout starts one pixel lower, so both baselines meet.
  cairo_move_to(cr, left - ox, top - oy + t.m.ascent - t.baseline);
  // Must follow the translate and rotate: it fits the layout to the current transformation.
  pango_cairo_update_layout(cr, t.layout);
  pango_cairo_show_layout(cr, t.layout);
  cairo_destroy(cr);
  // Pending drawing has to reach the pixels before they are read directly. Rows are then stepped
  // by the stride, which may be wider than `w`.
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  Region::Builder b;
  // Each row becomes half-open runs of covered pixels. With box.left 10 and only columns 2 and 3
  // set, the run added is 12 to 14. The test on `x > x0` drops the empty run at a row's end.
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = data + size_t(y) * stride;
    int x = 0;
    while (x < w) {
      while (x < w && row[x] < 128) ++x;
      int x0 = x;
      while (x < w && row[x] >= 128) ++x;
      if (x > x0) b.Add(box.top + y, box.left + x0, box.left + x);
    }
  }
  cairo_surface_destroy(mask);
  Paint p;
  p.color = color;
  // The mask spans the bounding box of `area`, so the intersection is still needed when `area` is
  // not a plain rectangle.
  PaintRegion(s, Region::Combine(b.Build(), area, Region::kAnd), p);
}

// Corners in order around the turned rectangle, with y pointing down. At 90 degrees the point (ox
// + 10, oy) moves to (ox, oy - 10), that is, upwards.
Figure RotatedRect(double l, double t, double r, double b, double ox, double oy, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  auto rot = [&](double x, double y) {
    double dx = x - ox, dy = y - oy;
    return PointF{ox + dx * c + dy * s, oy - dx * s + dy * c};
  };
  return Figure{rot(l, t), rot(r, t), rot(r, b), rot(l, b)};
}

// Falls back to the stock system font when none is selected. The shared pointer keeps the font
// alive while the caller uses it.
std::shared_ptr<FontObj> CurrentFont(DcObj& dc) {
  if (dc.st.font) return dc.st.font;
  HGDIOBJ h;
  return std::static_pointer_cast<FontObj>(StockObject(SYSTEM_FONT, &h));
}

// The pieces of a run of text with explicit advances: each character at its offset (Windows
// counts advances per byte of the string, and a character takes the advance of its first byte).
// Returns the width the advances give.
int SplitByAdvances(const std::string& str, size_t n, const INT* dx, std::vector<std::pair<std::string, int>>* pieces) {
  int width = 0;
  size_t i = 0;
  // `i` counts bytes and indexes `dx`, so the bound on `n` keeps the reads within the caller's n
  // advances.
  for (const char* p = str.c_str(); *p && i < n;) {
    const char* q = g_utf8_next_char(p);
    pieces->push_back({std::string(p, q), width});
    // For a two-byte character followed by a one-byte one, advances {8, 0, 7} put the pieces at 0
    // and 8 and return 15; the middle entry is skipped.
    width += dx[i];
    i += size_t(q - p);
    p = q;
  }
  return width;
}

// The top-left of a text cell for the DC's alignment flags, from the reference point (rx, ry).
void AlignTextCell(UINT align, double rx, double ry, int width, int ascent, int height, double* left, double* top) {
  *left = rx;
  *top = ry;
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the masked value is compared whole.
  // Centring halves as an integer: a width of 101 shifts by 50.
  switch (align & TA_CENTER) {
    case TA_RIGHT: *left = rx - width; break;
    case TA_CENTER: *left = rx - width / 2; break;
    default: break;
  }
  // TA_BASELINE (24) includes the bit of TA_BOTTOM (8), so it has to be tested first.
  if ((align & TA_BASELINE) == TA_BASELINE)
    *top = ry - ascent;
  else if (align & TA_BOTTOM)
    *top = ry - height;
}

// The outlines of laid-out text as closed figures of the path being recorded, in device
// coordinates: the cell's top-left at (left, top), rotated by `angle` about (ox, oy).
void AppendTextOutline(DcObj& dc, Laid& t, double left, double top, double ox, double oy, double angle) {
  // Only the geometry is wanted, so one pixel is surface enough to carry a Cairo context. The
  // transformation matches RenderText, which makes the outlines fall where the text would be
  // drawn.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_translate(cr, ox, oy);
  cairo_rotate(cr, -angle);
  cairo_move_to(cr, left - ox, top - oy + t.m.ascent - t.baseline);
  pango_cairo_update_layout(cr, t.layout);
  pango_cairo_layout_path(cr, t.layout);
  // The path is kept in device space; read back without the transformation it is in device units.
  cairo_identity_matrix(cr);
  // The flat copy replaces curves with line segments, which leaves moves, lines and closes to
  // handle.
  cairo_path_t* path = cairo_copy_path_flat(cr);
  if (path && path->status == CAIRO_STATUS_SUCCESS) {
    // An element is a header followed by its points, and header.length counts both; the point of a
    // move or line is therefore d[1].
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t* d = &path->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: dc.st.path.push_back({Figure{PointF{d[1].point.x, d[1].point.y}}, false}); break;
        case CAIRO_PATH_LINE_TO:
          if (dc.st.path.empty()) dc.st.path.push_back({Figure{}, false});
          dc.st.path.back().pts.push_back(PointF{d[1].point.x, d[1].point.y});
          break;
        case CAIRO_PATH_CLOSE_PATH:
          if (!dc.st.path.empty()) dc.st.path.back().closed = true;
          break;
        default: break;
      }
    }
  }
  if (path) cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
}

// TextOut and ExtTextOut while a path is recorded: the outlines of the characters join the path
// (device coordinates, aligned as the text would be drawn); nothing is painted.
BOOL AddTextToPath(DcObj& dc, int x, int y, const char* text, size_t n, const INT* dx) {
  auto font = CurrentFont(dc);
  std::string str = CleanText(text, n);
  Laid whole;
  Lay(*font, str, dc.st.charExtra, &whole);
  std::vector<std::pair<std::string, int>> pieces;
  const int width = dx ? SplitByAdvances(str, n, dx, &pieces) : whole.width;
  const int height = whole.m.ascent + whole.m.descent;
  const UINT align = dc.st.textAlign;
  if (align & TA_UPDATECP) {
    x = dc.st.cur.x;
    y = dc.st.cur.y;
  }
  const POINT o = LogicalToDeviceOffset(dc);
  // Escapement is in tenths of a degree: 900 gives 900 * pi / 1800, a quarter turn.
  const double angle = font->lf.lfEscapement * M_PI / 1800.0;
  const double rx = x + o.x, ry = y + o.y;
  double left, top;
  AlignTextCell(align, rx, ry, width, whole.m.ascent, height, &left, &top);
  if (!dx) {
    AppendTextOutline(dc, whole, left, top, rx, ry, angle);
  } else {
    for (const auto& piece : pieces) {
      Laid one;
      // No extra spacing here, because the caller's advances already fix where each piece starts.
      Lay(*font, piece.first, 0, &one);
      AppendTextOutline(dc, one, left + piece.second, top, rx, ry, angle);
    }
  }
  if (align & TA_UPDATECP) {
    // Left-aligned text moves the position forward and right-aligned text moves it back: from 10
    // with width 35, to 45 or to -25. Centred text leaves it alone.
    if ((align & TA_CENTER) == TA_LEFT)
      dc.st.cur.x += width;
    else if ((align & TA_CENTER) == TA_RIGHT)
      dc.st.cur.x -= width;
  }
  return TRUE;
}

// TextOut and ExtTextOut share this. `x`, `y` logical; `rc` logical or null.
BOOL DrawTextRun(HDC hdc, int x, int y, UINT options, const RECT* rc, const char* text, size_t n, const INT* dx,
                 const RECT* extraClip) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // Null text is accepted with a zero count, so a call can still fill its opaque rectangle.
  if (!text && n) return FALSE;
  // Recording comes before the surface is looked up, and the rectangle, options and extra clip
  // play no part in it.
  if (dc->st.pathState == 1) return AddTextToPath(*dc, x, y, text, n, dx);
  Surface s;
  if (!DcSurface(*dc, &s)) return FALSE;
  Region clip = DcClip(*dc, s);
  if (extraClip) clip = clip.Intersect(*extraClip);
  auto font = CurrentFont(*dc);
  std::string str = CleanText(text, n);
  POINT o = ToStore(*dc, 0, 0);
  if (rc && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    RECT r{rc->left + o.x, rc->top + o.y, rc->right + o.x, rc->bottom + o.y};
    // Painted before the glyphs, which would otherwise be covered.
    if (options & ETO_OPAQUE) {
      Paint p;
      p.color = ColorToPixel(dc->st.bkColor);
      PaintRegion(s, clip.Intersect(r), p);
    }
    if (options & ETO_CLIPPED) clip = clip.Intersect(r);
  }
  UINT align = dc->st.textAlign;
  if (align & TA_UPDATECP) {
    x = dc->st.cur.x;
    y = dc->st.cur.y;
  }
  std::vector<std::pair<std::string, int>> pieces;  // text and its x offset
  int width = 0;
  if (dx)
    width = SplitByAdvances(str, n, dx, &pieces);
  else
    pieces.push_back({str, 0});
  Laid whole;
  Lay(*font, str, dc->st.charExtra, &whole);
  if (!dx) width = whole.width;
  int height = whole.m.ascent + whole.m.descent;
  double angle = font->lf.lfEscapement * M_PI / 1800.0;
  double rx = x + o.x, ry = y + o.y;
  double left, top;
  AlignTextCell(align, rx, ry, width, whole.m.ascent, height, &left, &top);
  // Fills the text cell, turned with the text, behind the glyphs. ETO_OPAQUE takes over this job,
  // so the two are not combined.
  if (dc->st.bkMode == OPAQUE && !(options & ETO_OPAQUE) && width > 0) {
    Region bg = FillPolygons({RotatedRect(left, top, left + width, top + height, rx, ry, angle)}, false, clip.Box());
    Paint p;
    p.color = ColorToPixel(dc->st.bkColor);
    PaintRegion(s, Region::Combine(bg, clip, Region::kAnd), p);
  }
  DWORD color = ColorToPixel(dc->st.textColor);
  if (s.mono) color = MonoColor(color);
  if (!dx) {
    RenderText(s, clip, whole, left, top, rx, ry, angle, color);
  } else {
    for (const auto& piece : pieces) {
      Laid t;
      Lay(*font, piece.first, 0, &t);
      RenderText(s, clip, t, left + piece.second, top, rx, ry, angle, color);
    }
  }
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) == TA_LEFT)
      dc->st.cur.x += width;
    else if ((align & TA_CENTER) == TA_RIGHT)
      dc->st.cur.x -= width;
  }
  // Comes after the last painting call, once background and glyphs are both in the surface.
  DcCommit(*dc);
  return TRUE;
}

}  // namespace

// Width of a run of text in the DC's font (used by DrawText).
int TextWidth(DcObj& dc, const std::string& text) {
  if (text.empty()) return 0;
  Laid t;
  Lay(*CurrentFont(dc), CleanText(text.data(), text.size()), dc.st.charExtra, &t);
  return t.width;
}

// The family is resolved without any text, so the height belongs to the face itself and does not
// change with the string being measured.
void DcTextMetrics(DcObj& dc, int* height, int* ascent, int* aveWidth) {
  auto f = CurrentFont(dc);
  Metrics m = FontMetrics(*f, ResolveFontFamily(f->lf.lfFaceName, nullptr));
  *height = m.ascent + m.descent;
  *ascent = m.ascent;
  *aveWidth = m.aveWidth;
}

// Draws one line with (x, y) as its top-left, whatever alignment the DC has. `storeClip` is in
// store coordinates, and has no effect while a path is recorded.
BOOL DrawTextLine(HDC hdc, int x, int y, const std::string& text, const RECT* storeClip) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  UINT align = dc->st.textAlign;
  // DrawTextRun reads the alignment from the same DC, so it is swapped for the call and put back.
  // Leaving out TA_UPDATECP also keeps the current position from being used or moved.
  dc->st.textAlign = TA_LEFT | TA_TOP;
  BOOL ok = DrawTextRun(hdc, x, y, 0, nullptr, text.data(), text.size(), nullptr, storeClip);
  dc->st.textAlign = align;
  return ok;
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // The caller's array may hold 32 characters with no terminator; our copy must end, as it is
  // later read as a C string.
  f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(Register(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  // Copies at most 31 characters into a zeroed array, so the name stays terminated. A null face
  // leaves the name empty.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  // A negative count would turn into a huge size in the conversion below.
  if (count < 0) return FALSE;
  return DrawTextRun(hdc, x, y, 0, nullptr, text, size_t(count), nullptr, nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx) {
  return DrawTextRun(hdc, x, y, options, rc, text, count, dx, nullptr);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  auto dc = LookupDc(hdc);
  if (!dc || !size || count < 0 || (!text && count)) return FALSE;
  int h, a, ave;
  DcTextMetrics(*dc, &h, &a, &ave);
  // A std::string must not be built from a null pointer, even with count 0. Empty text yields
  // width 0 but still the full font height.
  size->cx = TextWidth(*dc, std::string(text ? text : "", size_t(count)));
  size->cy = h;
  return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32(hdc, text, count, size);
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
  auto dc = LookupDc(hdc);
  if (!dc || !tm) return FALSE;
  auto f = CurrentFont(*dc);
  std::string family = ResolveFontFamily(f->lf.lfFaceName, nullptr);
  Metrics m = FontMetrics(*f, family);
  *tm = TEXTMETRIC{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  // The part of the cell beyond the em: height 16 with em 14 gives 2.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - m.em);
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = m.aveWidth;
  tm->tmMaxCharWidth = std::max(m.aveWidth, TextWidth(*dc, "W"));
  tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->lf.lfItalic;
  tm->tmUnderlined = f->lf.lfUnderline;
  tm->tmStruckOut = f->lf.lfStrikeOut;
  bool fixed = family.find("Mono") != std::string::npos;
  // As Windows has it: the bit is set for variable-pitch fonts.
  tm->tmPitchAndFamily = BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE | TMPF_VECTOR);
  tm->tmCharSet = f->lf.lfCharSet;
  return TRUE;
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths) {
  auto dc = LookupDc(hdc);
  // The order test comes first so that the unsigned subtraction cannot wrap. `widths` needs last -
  // first + 1 entries.
  if (!dc || !widths || last < first || last - first > 0x10000) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    // The values are taken as Unicode code points, and eight bytes are ample for one in UTF-8.
    // Each width includes the DC's extra character spacing.
    char buf[8];
    int n = g_unichar_to_utf8(gunichar(c), buf);
    widths[c - first] = TextWidth(*dc, std::string(buf, size_t(n)));
  }
  return TRUE;
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths) { return GetCharWidth32(hdc, first, last, widths); }

// Reports the name the font was created with, not the family it resolved to. Counts include the
// terminator: for "Arial" a null buffer returns 6, and a count of 4 stores "Ari" and returns 4.
int GetTextFace(HDC hdc, int count, LPSTR face) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  auto f = CurrentFont(*dc);
  int len = int(strnlen(f->lf.lfFaceName, LF_FACESIZE));
  if (!face) return len + 1;
  if (count <= 0) return 0;
  int n = std::min(len, count - 1);
  std::memcpy(face, f->lf.lfFaceName, size_t(n));
  face[n] = '\0';
  return n + 1;
}
