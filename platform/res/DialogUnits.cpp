/*
 * Turns dialog units into pixels, using the average character width and the height of the dialog's
 * font as base units. A dialog's font goes from point size to pixel height, is measured with
 * Pango, and its result is cached; plain arithmetic on the height steps in when measuring fails or
 * fixed metrics are switched on. Callers get the base units first and then pass them to the
 * mapping functions. The switch, the Pango context and the cache are shared between threads.
 */
#include "platform/res/DialogUnits.h"

#include <pango/pangocairo.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gdi/FontMatch.h"

namespace res {
namespace {

std::atomic<bool> g_fixed{false};

// a * b / c rounded half away from zero, as MulDiv.
int MulDivRound(int a, int b, int c) {
  // The 64-bit product cannot overflow. For 8 points, 8 * 96 = 768, plus 36 is 804, and 804 / 72
  // gives 11; -8 gives -11. The divisor must be positive.
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
  return static_cast<int>(q);
}

// Measures with a private Pango font map set up as the drawing layer draws text: 96 dpi,
// hinted metrics, no antialiasing. False when the face yields nothing measurable.
bool MeasureWithPango(const std::string& family, int pixelHeight, int weight, bool italic, BaseUnits* out) {
  static std::mutex mu;
  // Built on first use and kept from then on; the lock is held for the whole measurement because
  // the calls share it.
  static PangoContext* context = nullptr;
  std::lock_guard<std::mutex> lock(mu);
  if (!context) {
    PangoFontMap* map = pango_cairo_font_map_new();
    if (!map) return false;
    context = pango_font_map_create_context(map);
    g_object_unref(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96.0);
  }
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  // An absolute size is in pixels times PANGO_SCALE, so the resolution does not scale it again.
  pango_font_description_set_absolute_size(desc, static_cast<double>(pixelHeight) * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight > 0 ? weight : 400));
  pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  pango_font_description_free(desc);
  if (logical.width <= 0 || logical.height <= 0) return false;
  // Width of the 52 letters divided by 52, rounded: 338 / 26 is 13, twice the average, and (13 +
  // 1) / 2 gives 7.
  out->cx = (logical.width / 26 + 1) / 2;
  out->cy = logical.height;
  return true;
}

}  // namespace

int FontPixelHeight(int pointSize) { return MulDivRound(pointSize, 96, 72); }

// Needs no font, so the result depends on the height alone: 11 pixels give 59 / 8 = 7 wide and 11
// + 2 + 1 = 14 high.
BaseUnits FixedBaseUnits(int pixelHeight) {
  int h = pixelHeight > 0 ? pixelHeight : 1;
  BaseUnits u;
  u.cx = (5 * h + 4) / 8;
  if (u.cx < 1) u.cx = 1;
  u.cy = h + h / 4 + 1;
  return u;
}

void UseFixedFontMetrics(bool fixed) { g_fixed.store(fixed); }

BaseUnits FontBaseUnits(const DialogFont& font) {
  int h = FontPixelHeight(font.pointSize > 0 ? font.pointSize : 8);
  // Returns before the cache is touched, so fixed values never mix with measured ones and the
  // switch can be turned back.
  if (g_fixed.load()) return FixedBaseUnits(h);
  std::string family = gdi::ResolveFontFamily(font.face.c_str());
  using Key = std::tuple<std::string, int, int, bool>;
  static std::mutex mu;
  static std::map<Key, BaseUnits> cache;
  Key key{family, h, font.weight, font.italic};
  {
    // Held only for the lookup. Two threads may both measure a new font, but they store it under
    // the same key.
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  BaseUnits u;
  if (!MeasureWithPango(family, h, font.weight, font.italic, &u)) u = FixedBaseUnits(h);
  std::lock_guard<std::mutex> lock(mu);
  cache[key] = u;
  return u;
}

BaseUnits DialogBaseUnits(const DialogTemplate& dialog) {
  return dialog.hasFont ? FontBaseUnits(dialog.font) : kSystemBaseUnits;
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With a width of 6, 50 units are 300 / 4 = 75 pixels.
int DluToPixelsX(const BaseUnits& units, int dlu) { return MulDivRound(dlu, units.cx, 4); }
int DluToPixelsY(const BaseUnits& units, int dlu) { return MulDivRound(dlu, units.cy, 8); }

// Maps edges, not sizes, so rectangles that share an edge still meet after rounding. The width can
// differ from its own conversion: at base width 6, edges 1 and 2 become 2 and 3.
void MapDialogRect(const BaseUnits& units, RECT* rect) {
  if (!rect) return;
  rect->left = DluToPixelsX(units, rect->left);
  rect->right = DluToPixelsX(units, rect->right);
  rect->top = DluToPixelsY(units, rect->top);
  rect->bottom = DluToPixelsY(units, rect->bottom);
}

}  // namespace res
