// Dialog units to pixels. A template's rectangles are in dialog units: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height. As on
// Windows, the average width is that of the 52 letters "A".."Z" "a".."z" (rounded), the height the
// font's cell height; both come from the face that the template's font name resolves to.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/res/ResourceTypes.h"

namespace res {

struct BaseUnits {
  int cx = 8;   // average character width, pixels
  int cy = 16;  // character height, pixels
};

// Base units of the system font, used by templates without a FONT statement.
constexpr BaseUnits kSystemBaseUnits{8, 16};

// Pixel height (em size) of a font of `pointSize` points on the 96-dpi screen.
int FontPixelHeight(int pointSize);

// Base units of a dialog font, measured with Pango on the resolved face (cached), or by the fixed
// rule below when measuring is switched off or no face can be measured.
BaseUnits FontBaseUnits(const DialogFont& font);

// Base units of a template: those of its font, or the system font's.
BaseUnits DialogBaseUnits(const DialogTemplate& dialog);

// The fixed rule for a font of `pixelHeight`: cx = (5h + 4) / 8, cy = h + h / 4 + 1, close to
// what the sans face measures.
BaseUnits FixedBaseUnits(int pixelHeight);

// Switches Pango measuring off (true) so that layouts do not depend on the installed fonts.
void UseFixedFontMetrics(bool fixed);

int DluToPixelsX(const BaseUnits& units, int dlu);
int DluToPixelsY(const BaseUnits& units, int dlu);

// Converts a rectangle in dialog units to pixels in place (MapDialogRect).
void MapDialogRect(const BaseUnits& units, RECT* rect);

}  // namespace res
