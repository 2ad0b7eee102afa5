/*
 * Lays out text with Pango and cairo and turns it into metrics, positions or path outlines.
 * LayoutText does the central work: it prepares the string, picks a face, sets up a PangoLayout
 * from the StringFormat and reports in a TextBlock where to draw it. Both AddString overloads run
 * it on an unbounded context and pass the layout to AppendGlyphs, which copies the outlines into
 * the path. Font and FontFamily take their heights from MetricsOf, which asks Pango afresh on each
 * call. Invalid arguments to the font and format classes are recorded in last_.
 */
#include "platform/gdiplus/Text.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

#include "platform/base/CString.h"
#include "platform/gdi/FontMatch.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/detail/Render.h"

namespace Gdiplus {
namespace {

// The em size at which faces are measured, and also the unit in which FontFamily reports heights.
constexpr double kDesignEm = 2048.0;
// The largest em, in pixels, handed to Pango (FreeType takes at most 65535 pixels per em).
constexpr double kMaxEmPixels = 16384.0;

// A layout extent in Pango's integer units; one beyond what they carry is held to the largest.
int PangoUnits(REAL extent) {
  // The clamp runs on a double before the cast, because converting a value outside the range of
  // int is undefined. With 1024 units to the pixel the ceiling is reached at about two million
  // pixels; a negative extent becomes 0.
  return static_cast<int>(std::clamp(static_cast<double>(extent) * PANGO_SCALE, 0.0, 2147483647.0));
}

struct FaceMetrics {
  double ascent, descent;  // per em
};

// The caller must free the description. The size is absolute, in device units, so no screen
// resolution enters into it, and its lower limit of one Pango unit keeps it from becoming zero.
PangoFontDescription* Describe(const std::string& family, INT style, double emSize) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // Sizes beyond any screen are held to kMaxEmPixels: FreeType refuses larger ones, and cairo then
  // keeps the face it shares with every other size of that font in error, so no later text would draw.
  pango_font_description_set_absolute_size(desc, std::clamp(emSize, 1.0 / PANGO_SCALE, kMaxEmPixels) * PANGO_SCALE);
  return desc;
}

FaceMetrics MetricsOf(const std::string& family, INT style) {
  cairo_t* cr = detail::ScratchContext();
  PangoContext* ctx = pango_cairo_create_context(cr);
  PangoFontDescription* desc = Describe(family, style, kDesignEm);
  PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
  // These proportions stand if Pango returns no metrics.
  FaceMetrics out{0.9, 0.25};
  if (m) {
    // The first division turns Pango units into pixels, the second pixels into a fraction of the
    // em: 1572864 / 1024 is 1536, and 1536 / 2048 is 0.75.
    out.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE) / kDesignEm;
    out.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE) / kDesignEm;
    pango_font_metrics_unref(m);
  }
  pango_font_description_free(desc);
  g_object_unref(ctx);
  cairo_destroy(cr);
  return out;
}

// Text with the hot-key markers removed ("&&" stands for one "&").
std::wstring StripPrefix(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'&') {
      // A pair yields one '&' and skips the second; a lone marker is dropped, even at the end of
      // the text. "&Cut && Paste" becomes "Cut & Paste".
      if (i + 1 < s.size() && s[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

// Bytes in the longest stretch of the text with no blank or line break.
size_t LongestUnbrokenRun(const std::string& text) {
  size_t longest = 0, run = 0;
  // Comparing bytes is enough, since every byte of a multi-byte UTF-8 character is above the ASCII
  // range and cannot look like a blank.
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
      run = 0;
    else
      longest = std::max(longest, ++run);
  }
  return longest;
}
// The limit is in UTF-8 bytes, so 171 three-byte characters in a row, 513 bytes, already exceed
// it.
constexpr size_t kLongWordBytes = 512;

}  // namespace

// ---- FontFamily ----

FontFamily::FontFamily() = default;

FontFamily::FontFamily(const WCHAR* name, const FontCollection*) {
  if (!name) {
    last_ = InvalidParameter;
    return;
  }
  // Both names are kept: the requested one is what GetFamilyName reports and what LayoutText
  // resolves again for CJK text, while the resolved one serves for metrics and other text.
  requested_ = name;
  resolved_ = gdi::ResolveFontFamily(CString(name).GetString());
}

const FontFamily* FontFamily::GenericSansSerif() {
  // Built on the first call and shared afterwards, so callers must not delete the result.
  static const FontFamily family(L"Microsoft Sans Serif");
  return &family;
}

const FontFamily* FontFamily::GenericSerif() {
  static const FontFamily family(L"Times New Roman");
  return &family;
}

const FontFamily* FontFamily::GenericMonospace() {
  static const FontFamily family(L"Courier New");
  return &family;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE_GDIPLUS], LANGID) const {
  if (!name) return last_ = InvalidParameter;
  // The caller's buffer must hold LF_FACESIZE_GDIPLUS characters. A longer name is cut to leave
  // room for the closing zero.
  size_t n = std::min<size_t>(requested_.size(), LF_FACESIZE_GDIPLUS - 1);
  std::wmemcpy(name, requested_.data(), n);
  name[n] = 0;
  return Ok;
}

WORD FontFamily::GetEmHeight(INT) const { return static_cast<WORD>(kDesignEm); }
WORD FontFamily::GetCellAscent(INT style) const {
  return static_cast<WORD>(std::lround(MetricsOf(resolved_, style).ascent * kDesignEm));
}
WORD FontFamily::GetCellDescent(INT style) const {
  return static_cast<WORD>(std::lround(MetricsOf(resolved_, style).descent * kDesignEm));
}
WORD FontFamily::GetLineSpacing(INT style) const {
  FaceMetrics m = MetricsOf(resolved_, style);
  // Rounds the sum once, so it can differ by one from the two rounded cell values: 1500.4 and
  // 400.4 give 1901, not 1900.
  return static_cast<WORD>(std::lround((m.ascent + m.descent) * kDesignEm));
}

// ---- Font ----

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection*)
    : family_(familyName ? familyName : L""), size_(emSize), style_(style), unit_(unit) {
  // Written as !(emSize > 0) so that NaN fails as well; emSize <= 0 would let it through.
  if (!familyName || !(emSize > 0) || !std::isfinite(emSize) || unit == UnitDisplay) last_ = InvalidParameter;
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : family_(family ? *family : FontFamily()), size_(emSize), style_(style), unit_(unit) {
  if (!family || !(emSize > 0) || !std::isfinite(emSize) || unit == UnitDisplay) last_ = InvalidParameter;
}

Status Font::GetFamily(FontFamily* family) const {
  if (!family) return last_ = InvalidParameter;
  *family = family_;
  return Ok;
}

// Converts at 96 pixels to the inch: 12 points are 16 pixels, and 25.4 millimetres are 96. Units
// not listed take the size as pixels.
double Font::EmPixels() const {
  switch (unit_) {
    case UnitPoint: return size_ * 96.0 / 72.0;
    case UnitInch: return size_ * 96.0;
    case UnitDocument: return size_ * 96.0 / 300.0;
    case UnitMillimeter: return size_ * 96.0 / 25.4;
    default: return size_;
  }
}

REAL Font::GetHeight(REAL dpi) const {
  FaceMetrics m = MetricsOf(family_.ResolvedName(), style_);
  // EmPixels assumes 96 dpi, so the ratio rescales it: 12 points at 192 dpi make an em of 32
  // pixels, and with ascent plus descent of 1.15 the height is 36.8.
  return static_cast<REAL>(EmPixels() * (dpi / 96.0) * (m.ascent + m.descent));
}

REAL Font::GetHeight(const Graphics*) const { return GetHeight(96.0f); }

// ---- StringFormat ----

StringFormat::StringFormat(INT formatFlags, LANGID) : flags_(formatFlags) {}

StringFormat::StringFormat(const StringFormat* format) : flags_(0) {
  if (format)
    *this = *format;
  else
    last_ = InvalidParameter;
}

const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat format;
  return &format;
}

const StringFormat* StringFormat::GenericTypographic() {
  // The lambda lets the shared object be adjusted once, before it becomes const.
  static const StringFormat format = [] {
    StringFormat f(StringFormatFlagsNoClip | StringFormatFlagsLineLimit | StringFormatFlagsNoFitBlackBox);
    f.SetTrimming(StringTrimmingNone);
    return f;
  }();
  return &format;
}

Status StringFormat::SetAlignment(StringAlignment align) {
  // The test relies on Near being the lowest value and Far the highest; a rejected value leaves
  // the old setting in place.
  if (align < StringAlignmentNear || align > StringAlignmentFar) return last_ = InvalidParameter;
  align_ = align;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
  if (align < StringAlignmentNear || align > StringAlignmentFar) return last_ = InvalidParameter;
  lineAlign_ = align;
  return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming) {
  if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return last_ = InvalidParameter;
  trimming_ = trimming;
  return Ok;
}

// ---- Layout ----

namespace detail {

cairo_t* ScratchContext() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  // The context holds its own reference to the surface, so this drops just the local one. The
  // caller has to destroy the context.
  cairo_surface_destroy(s);
  return cr;
}

// A context for glyph outlines: its surface has no bounds, so no glyph is left out of a path for
// lying outside a surface (a scratch surface of one pixel would cull the glyphs away from it).
cairo_t* OutlineContext() {
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(s);
  cairo_surface_destroy(s);
  return cr;
}

// Returns false before creating anything, leaving out untouched. On success the new layout is
// handed over in out, together with its position and size.
bool LayoutText(cairo_t* cr, const WCHAR* text, INT length, const FontFamily& family, INT style, double emSize,
                const RectF& rect, bool pointLayout, const StringFormat* format, bool antialias, TextBlock* out) {
  if (!text || !cr || !(emSize > 0) || !std::isfinite(emSize)) return false;
  // A negative length means that the text ends at its zero.
  size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
  // Text stops at an embedded zero, as the wide-string APIs do.
  for (size_t i = 0; i < n; ++i)
    if (text[i] == 0) {
      n = i;
      break;
    }
  StringFormat defaults;
  const StringFormat& f = format ? *format : defaults;
  std::wstring wide(text, n);
  // Every prefix mode other than None removes the markers. This has to come before the conversion,
  // so that measuring and drawing see the same text.
  if (f.GetHotkeyPrefix() != HotkeyPrefixNone) wide = StripPrefix(wide);
  std::string utf8 = CString(wide.c_str()).str();
  // A default-constructed family has no resolved name and gets the resolver's choice for a null
  // name.
  std::string familyName = family.ResolvedName().empty() ? gdi::ResolveFontFamily(nullptr) : family.ResolvedName();
  // CJK text in a face without CJK glyphs resolves to a CJK face.
  if (gdi::HasCjkText(utf8.c_str())) {
    // The resolver is given the requested name again, this time with the text, so that it can take
    // the characters into account.
    std::wstring requested(LF_FACESIZE_GDIPLUS, L'\0');
    family.GetFamilyName(requested.data());
    familyName = gdi::ResolveFontFamily(CString(requested.c_str()).GetString(), utf8.c_str());
  }

  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Without metric hinting, advances are not rounded to whole pixels, so widths keep in proportion
  // to the font size.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // Pango has to be told that the context's options changed, or the layout could go on using what
  // it worked out before.
  pango_layout_context_changed(layout);

  PangoFontDescription* desc = Describe(familyName, style, emSize);
  pango_layout_set_font_description(layout, desc);
  // The layout keeps its own copy, so the description can be freed at once.
  pango_font_description_free(desc);
  if (style & (FontStyleUnderline | FontStyleStrikeout)) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (style & FontStyleUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    // Inserted attributes belong to the list and the layout holds its own reference to it, so this
    // drops just the local one.
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));

  INT flags = f.GetFormatFlags();
  bool noWrap = (flags & StringFormatFlagsNoWrap) != 0;
  // A width or height of zero or less means no limit in that direction, and point layout ignores
  // the rectangle's size altogether.
  bool hasWidth = !pointLayout && rect.Width > 0;
  bool hasHeight = !pointLayout && rect.Height > 0;
  bool wrapping = hasWidth && !noWrap;
  PangoAlignment align = f.GetAlignment() == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                         : f.GetAlignment() == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, align);
  if (wrapping) {
    pango_layout_set_width(layout, PangoUnits(rect.Width));
    // Pango's word-then-character breaking takes time quadratic in the length of a word that is
    // longer than the line; past a few hundred bytes without a break such a word is cut at
    // characters anyway, so breaking at characters gives the same lines in linear time.
    pango_layout_set_wrap(layout, LongestUnbrokenRun(utf8) > kLongWordBytes ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  }
  StringTrimming trim = f.GetTrimming();
  bool ellipsis = trim == StringTrimmingEllipsisCharacter || trim == StringTrimmingEllipsisWord ||
                  trim == StringTrimmingEllipsisPath;
  // Pango can only shorten a line against a width, so one is set here even when wrapping is off.
  if (ellipsis && hasWidth) {
    if (!wrapping) pango_layout_set_width(layout, PangoUnits(rect.Width));
    pango_layout_set_ellipsize(layout,
                               trim == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    if (hasHeight) pango_layout_set_height(layout, PangoUnits(rect.Height));
  } else if (hasHeight && wrapping && (flags & StringFormatFlagsLineLimit)) {
    pango_layout_set_height(layout, PangoUnits(rect.Height));
  }

  PangoRectangle logical;
  // The logical box covers advances and line heights rather than inked pixels, so text made of
  // blanks still has a size.
  pango_layout_get_extents(layout, nullptr, &logical);
  double w = logical.width / double(PANGO_SCALE);
  double h = logical.height / double(PANGO_SCALE);
  bool widthSet = wrapping || (ellipsis && hasWidth);
  // fx and fy are the share of the free space placed before the text. Centred text 40 wide in a
  // box 100 wide at X 10 starts at 10 + 0.5 * 60 = 40; in point layout at X 10 it starts at 10 -
  // 0.5 * 40 = -10.
  double fx = f.GetAlignment() == StringAlignmentCenter ? 0.5 : f.GetAlignment() == StringAlignmentFar ? 1.0 : 0.0;
  double fy = f.GetLineAlignment() == StringAlignmentCenter ? 0.5
              : f.GetLineAlignment() == StringAlignmentFar  ? 1.0
                                                            : 0.0;
  double x, y;
  if (widthSet)
    x = rect.X;  // Pango aligns the lines inside the layout width
  else if (hasWidth)
    x = rect.X + fx * (rect.Width - w);
  else if (pointLayout)
    x = rect.X - fx * w;
  else
    x = rect.X;
  // Vertical placement is worked out here for every case. Text taller than the box gets a negative
  // offset when centred: 30 in a height of 20 starts 5 above the top.
  if (hasHeight)
    y = rect.Y + fy * (rect.Height - h);
  else if (pointLayout)
    y = rect.Y - fy * h;
  else
    y = rect.Y;
  out->layout = layout;
  out->x = x;
  out->y = y;
  // x is the origin to draw from, while boxX is where the text begins; they differ when Pango has
  // shifted the lines within the layout width.
  out->boxX = x + logical.x / double(PANGO_SCALE);
  out->boxY = y + logical.y / double(PANGO_SCALE);
  out->width = w;
  out->height = h;
  out->clip = !pointLayout && !(flags & StringFormatFlagsNoClip) && (hasWidth || hasHeight);
  // 1e7 stands in for a side without a limit, so clipping acts on the limited side.
  out->clipRect = RectF(rect.X, rect.Y, hasWidth ? rect.Width : 1e7f, hasHeight ? rect.Height : 1e7f);
  out->lines = pango_layout_get_line_count(layout);
  // Counts the wide characters up to the first zero, before hot-key markers were removed.
  out->codepoints = static_cast<int>(n);
  return true;
}

}  // namespace detail

// ---- Glyph outlines into a path ----

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layoutRect, const StringFormat* format) {
  if (!string || !family || !(emSize > 0)) return Fail(InvalidParameter);
  cairo_t* cr = detail::OutlineContext();
  detail::TextBlock block;
  bool ok = detail::LayoutText(cr, string, length, *family, style, emSize, layoutRect, false, format, true, &block);
  // The outlines are traced on cr, so this must come before the context is destroyed.
  if (ok) AppendGlyphs(cr, block.layout, block.x, block.y);
  cairo_destroy(cr);
  return ok ? Ok : Fail(InvalidParameter);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format) {
  if (!string || !family || !(emSize > 0)) return Fail(InvalidParameter);
  cairo_t* cr = detail::OutlineContext();
  detail::TextBlock block;
  // A rectangle without size plus point layout means no wrapping, trimming or clipping; the
  // alignment then places the text relative to the origin.
  bool ok = detail::LayoutText(cr, string, length, *family, style, emSize, RectF(origin.X, origin.Y, 0, 0), true,
                               format, true, &block);
  if (ok) AppendGlyphs(cr, block.layout, block.x, block.y);
  cairo_destroy(cr);
  return ok ? Ok : Fail(InvalidParameter);
}

void GraphicsPath::AppendGlyphs(void* context, void* layout, double x, double y) {
  cairo_t* cr = static_cast<cairo_t*>(context);
  cairo_new_path(cr);
  // Pango puts the top left corner of the layout at the current point.
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, static_cast<PangoLayout*>(layout));
  cairo_path_t* path = cairo_copy_path(cr);
  // A figure starts at its move only once something is drawn from there.
  bool pending = false;
  PointF start;
  // Adds the stored start point when the first segment arrives. Cairo puts a move after each
  // closed figure, and adding that at once would leave stray single-point figures.
  auto begin = [&] {
    if (!pending) return;
    newFigure_ = true;
    AddFirstPoint(start);
    pending = false;
  };
  // An element is a header followed by its points, and header.length counts both, so d[1] is the
  // first point and a curve takes four entries.
  for (int i = 0; path && i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        pending = true;
        start = PointF(REAL(d[1].point.x), REAL(d[1].point.y));
        break;
      case CAIRO_PATH_LINE_TO:
        begin();
        AddFirstPoint(PointF(REAL(d[1].point.x), REAL(d[1].point.y)));
        break;
      case CAIRO_PATH_CURVE_TO:
        begin();
        if (points_.empty()) break;
        // Stores two control points and the end point; the curve starts from the point already
        // last in the path.
        for (int k = 1; k <= 3; ++k) {
          points_.push_back(PointF(REAL(d[k].point.x), REAL(d[k].point.y)));
          types_.push_back(PathPointTypeBezier);
        }
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // With a move still pending nothing has been drawn since it, so closing would act on the
        // figure before.
        if (!pending) CloseFigure();
        break;
    }
  }
  cairo_path_destroy(path);
  // Whatever is added to the path next starts its own figure instead of joining the last glyph.
  newFigure_ = true;
}

}  // namespace Gdiplus
