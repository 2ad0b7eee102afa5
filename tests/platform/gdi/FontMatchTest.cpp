/*
 * Checks how GDI face names and sample text map to installed font families, and which UTF-8
 * strings count as holding CJK text.
 */
#include <gtest/gtest.h>

#include "platform/gdi/FontMatch.h"

// The text can override the face: Arial with Chinese characters gives WenQuanYi Micro Hei, while
// SimSun gives it even for "abc".
TEST(FontMatch, WindowsFacesResolveToInstalledFaces) {
  struct Case {
    const char* face;
    const char* text;
    const char* want;
  } cases[] = {
      {"MS Sans Serif", "abc", "DejaVu Sans"},
      {"arial", nullptr, "DejaVu Sans"},
      {"Times New Roman", "x", "DejaVu Serif"},
      {"Courier New", "x", "DejaVu Sans Mono"},
      {"No Such Face", "x", "DejaVu Sans"},
      {nullptr, nullptr, "DejaVu Sans"},
      {"Arial", "\xE4\xB8\xAD\xE6\x96\x87", "WenQuanYi Micro Hei"},
      {"SimSun", "abc", "WenQuanYi Micro Hei"},
  };
  for (const auto& c : cases) EXPECT_EQ(gdi::ResolveFontFamily(c.face, c.text), c.want) << (c.face ? c.face : "(null)");
}

TEST(FontMatch, CjkDetection) {
  EXPECT_FALSE(gdi::HasCjkText("plain \xC3\xA9"));
  EXPECT_TRUE(gdi::HasCjkText("x\xE3\x81\x82"));  // hiragana
  EXPECT_FALSE(gdi::HasCjkText(nullptr));
}
