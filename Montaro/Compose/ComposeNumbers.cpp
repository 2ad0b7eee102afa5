/*
 * Turns preset text and computed coordinates into numbers that stay in range whatever the input,
 * so callers get a value instead of an error. The two readers skip blanks, take the characters
 * that fit the notation and ignore the rest; the converters check the range before they cast.
 * RectExtent alone reports failure.
 */
#include "Montaro/Compose/ComposeNumbers.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/base/base.h"

namespace compose {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// std::isdigit is undefined for negative values other than EOF, which bytes above 127 become where
// char is signed, hence the cast.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

int ReadInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at 2147483648 keeps a long row of digits from overflowing long long. That
    // is one above INT_MAX, so "-2147483648" still comes out exact while the positive form drops
    // to INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float ReadFloat(const char* text) {
  if (!text) return 0.0f;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  // The accepted characters are copied, so strtod sees nothing but plain decimal notation.
  std::string number;
  if (*p == '+' || *p == '-') number += *p++;
  bool digits = false;
  for (; IsDigit(*p); ++p, digits = true) number += *p;
  if (*p == '.') {
    number += *p++;
    for (; IsDigit(*p); ++p, digits = true) number += *p;
  }
  if (!digits) return 0.0f;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    std::string exponent = "e";
    if (*q == '+' || *q == '-') exponent += *q++;
    // The exponent joins the number only once a digit is seen, so "2e+" reads as 2.
    if (IsDigit(*q)) {
      for (; IsDigit(*q); ++q) exponent += *q;
      number += exponent;
    }
  }
  double value = std::strtod(number.c_str(), nullptr);
  // strtod gives infinity for text such as "1e999".
  if (!std::isfinite(value)) value = value < 0 ? -FLT_MAX : FLT_MAX;
  if (value > FLT_MAX) value = FLT_MAX;
  if (value < -FLT_MAX) value = -FLT_MAX;
  return static_cast<float>(value);
}

int TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  // Casting a double outside the int range is undefined, so both limits are tested first.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

float ToFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

bool RectExtent(const RECT& rect, int* width, int* height) {
  const long long w = static_cast<long long>(rect.right) - rect.left,
                  h = static_cast<long long>(rect.bottom) - rect.top;
  // The outputs stay untouched on failure.
  if (w < INT_MIN || w > INT_MAX || h < INT_MIN || h > INT_MAX) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace compose
