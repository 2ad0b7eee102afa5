// The style and hot-spot fields of a callout record under the names the callouts panel and its
// dialogs use. The record keeps them in its stored byte ranges; these accessors name them:
//   144 noBorder (int8), 145 borderWidth (int8, 1-16), 148 borderColor, 152 noFill (int8),
//   156 fillColor, 160 gradientType, 164 fillColor2, 168 fillKind (0 solid, 2 gradient),
//   188 imagePath (apart), 197 transparency (int8, 0-100), 200 flipHorizontal, 204 flipVertical,
//   220 pathData (apart), 224 pixelRect (RECT), 260 fadeOutSeconds (float), 264 flashHot,
//   268 hotAction (int8), 272 hotPauseAtEnd, 276 hotTarget (char[260]).
#pragma once

#include <cstring>

#include "ReUse/HulTimeline/AnnotationRecords.h"

// The shape identifiers with a meaning of their own: a text callout and a picture callout.
constexpr const char* kCalloutTextShapeId = "8E9DD123_5DE4_4116_B854_BF0950FD0026";
constexpr const char* kCalloutPictureShapeId = "8E9DD123_5DE4_4116_B854_BF0950FD0028";

namespace calloutfields {

inline int8_t NoBorder(const CalloutRecord& c) { return static_cast<int8_t>(c.styleBytes144[0]); }
inline void SetNoBorder(CalloutRecord& c, int8_t v) { c.styleBytes144[0] = static_cast<uint8_t>(v); }
inline int8_t BorderWidth(const CalloutRecord& c) { return static_cast<int8_t>(c.styleBytes144[1]); }
inline void SetBorderWidth(CalloutRecord& c, int8_t v) { c.styleBytes144[1] = static_cast<uint8_t>(v); }
inline COLORREF BorderColor(const CalloutRecord& c) { return static_cast<COLORREF>(c.style148); }
inline void SetBorderColor(CalloutRecord& c, COLORREF v) { c.style148 = static_cast<int32_t>(v); }
inline int8_t NoFill(const CalloutRecord& c) { return static_cast<int8_t>(c.styleBytes152[0]); }
inline void SetNoFill(CalloutRecord& c, int8_t v) { c.styleBytes152[0] = static_cast<uint8_t>(v); }
inline COLORREF FillColor(const CalloutRecord& c) { return static_cast<COLORREF>(c.style156); }
inline void SetFillColor(CalloutRecord& c, COLORREF v) { c.style156 = static_cast<int32_t>(v); }
inline int32_t GradientType(const CalloutRecord& c) { return c.style160; }
inline void SetGradientType(CalloutRecord& c, int32_t v) { c.style160 = v; }
inline COLORREF FillColor2(const CalloutRecord& c) { return static_cast<COLORREF>(c.style164); }
inline void SetFillColor2(CalloutRecord& c, COLORREF v) { c.style164 = static_cast<int32_t>(v); }
inline int32_t FillKind(const CalloutRecord& c) { return c.style168; }
inline void SetFillKind(CalloutRecord& c, int32_t v) { c.style168 = v; }
inline int8_t Transparency(const CalloutRecord& c) { return static_cast<int8_t>(c.styleBytes196[1]); }
inline void SetTransparency(CalloutRecord& c, int8_t v) { c.styleBytes196[1] = static_cast<uint8_t>(v); }
inline float FadeOutSeconds(const CalloutRecord& c) { return c.secondTime; }
inline void SetFadeOutSeconds(CalloutRecord& c, float v) { c.secondTime = v; }
inline int32_t FlashHot(const CalloutRecord& c) { return c.propertyValues[0]; }
inline void SetFlashHot(CalloutRecord& c, int32_t v) { c.propertyValues[0] = v; }
inline int8_t HotAction(const CalloutRecord& c) { return static_cast<int8_t>(c.propertyValues[1] & 0xFF); }
inline void SetHotAction(CalloutRecord& c, int8_t v) {
  c.propertyValues[1] = static_cast<int32_t>((c.propertyValues[1] & ~0xFF) | static_cast<uint8_t>(v));
}
inline int32_t HotPauseAtEnd(const CalloutRecord& c) { return c.propertyValues[2]; }
inline void SetHotPauseAtEnd(CalloutRecord& c, int32_t v) { c.propertyValues[2] = v; }
inline CString HotTarget(const CalloutRecord& c) {
  CString s;
  s.Append(c.filePath, static_cast<int>(strnlen(c.filePath, sizeof c.filePath)));
  return s;
}
inline void SetHotTarget(CalloutRecord& c, const CString& v) {
  std::memset(c.filePath, 0, sizeof c.filePath);
  std::strncpy(c.filePath, v.GetString(), sizeof c.filePath - 1);
}
// The callout's rectangle in the frame editor (written by the drawing code).
inline RECT* PixelRect(CalloutRecord& c) { return reinterpret_cast<RECT*>(c.bytes224); }
inline const LOGFONT* Font(const CalloutRecord& c) { return reinterpret_cast<const LOGFONT*>(c.font); }
inline void SetFont(CalloutRecord& c, const LOGFONT& f) {
  static_assert(sizeof(LOGFONT) == sizeof c.font);
  std::memcpy(c.font, &f, sizeof c.font);
}

}  // namespace calloutfields
