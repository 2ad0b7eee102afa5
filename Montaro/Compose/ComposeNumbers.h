// Number reading and conversion shared by the preset readers and the drawing code of the frame
// composer. Every conversion of a computed coordinate to an integer goes through TruncToInt, so a
// value out of range (from a damaged preset or path text) saturates instead of overflowing.
#pragma once

struct RECT;

namespace compose {

// A decimal integer with an optional sign after leading blanks, read up to the first other
// character; 0 when no digit follows. Values beyond the int range saturate.
int ReadInt(const char* text);
// A decimal fraction with an optional sign after leading blanks, an optional decimal part and an
// optional exponent, read up to the first other character; 0 when no digit follows. Only plain
// decimal notation is read ("inf", "nan" and hexadecimal give 0); the result is finite and within
// the float range.
float ReadFloat(const char* text);
// The value truncated toward zero; saturates at the int range and gives 0 for NaN.
int TruncToInt(double value);
// The value rounded to single precision, as the motion and drawing arithmetic keeps it; saturates
// at the float range and gives 0 for NaN.
float ToFloat(double value);

// The width and height of a rectangle (right - left, bottom - top); false when either does not
// fit an int.
bool RectExtent(const RECT& rect, int* width, int* height);

}  // namespace compose
