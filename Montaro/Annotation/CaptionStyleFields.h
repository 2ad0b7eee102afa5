// The text-style block of a caption record (from its text on, record bytes 24 to 451) under the
// names the captions panel and the text-effect editor use. Offsets are of the stored record:
//   24 text (apart), 36 font (LOGFONT), 96 position (RectF, percent), 116 outlineColor,
//   176 textColor, 180 transparency (0-100), 184 backColor, 340 rotation, 344 align,
//   348 animationIndex, 352 animationName (char[40]), 392 styleIndex, 396 styleName (char[40]),
//   440 animationState (the caption's motion, held apart), 444 stylePreset (rebuilt from
//   styleIndex: the caption style preset of that index, none for 0).
// The caption drawing reads the same places: outlineColor, textColor, transparency and backColor
// are the outline, text, back-box transparency and back-box colours of the text drawing.
#pragma once

#include <cstring>

#include "Montaro/Compose/MotionManager.h"
#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/ByteLayout.h"

// The motion of a caption: a caption-motion preset and the caption's progress in it. The
// text-effect editor makes it at the first animation choice; the caption record holds it.
struct CaptionMotionState : MotionState {};

namespace captionfields {

inline const LOGFONT* Font(const CaptionRecord& c) { return reinterpret_cast<const LOGFONT*>(c.font); }
inline void SetFont(CaptionRecord& c, const LOGFONT& f) {
  static_assert(sizeof(LOGFONT) == sizeof c.font);
  std::memcpy(c.font, &f, sizeof c.font);
}
inline COLORREF OutlineColor(const CaptionRecord& c) { return c.colour; }
inline void SetOutlineColor(CaptionRecord& c, COLORREF v) { c.colour = v; }
inline COLORREF TextColor(const CaptionRecord& c) { return c.secondColour; }
inline void SetTextColor(CaptionRecord& c, COLORREF v) { c.secondColour = v; }
inline int32_t Transparency(const CaptionRecord& c) { return layout::GetI32(c.style180, 0); }
inline void SetTransparency(CaptionRecord& c, int32_t v) { layout::PutI32(c.style180, 0, v); }
inline COLORREF BackColor(const CaptionRecord& c) { return layout::GetU32(c.style180, 4); }
inline void SetBackColor(CaptionRecord& c, COLORREF v) { layout::PutU32(c.style180, 4, v); }
inline int32_t Align(const CaptionRecord& c) { return layout::GetI32(c.style344, 0); }
inline void SetAlign(CaptionRecord& c, int32_t v) { layout::PutI32(c.style344, 0, v); }
inline int32_t AnimationIndex(const CaptionRecord& c) { return layout::GetI32(c.style344, 4); }
inline void SetAnimationIndex(CaptionRecord& c, int32_t v) { layout::PutI32(c.style344, 4, v); }
inline int32_t StyleIndex(const CaptionRecord& c) { return layout::GetI32(c.style344, 48); }
inline void SetStyleIndex(CaptionRecord& c, int32_t v) { layout::PutI32(c.style344, 48, v); }
inline CString FixedText(const uint8_t* b) {
  CString s;
  s.Append(reinterpret_cast<const char*>(b), static_cast<int>(strnlen(reinterpret_cast<const char*>(b), 40)));
  return s;
}
inline void SetFixedText(uint8_t* b, const CString& v) {
  std::memset(b, 0, 40);
  std::strncpy(reinterpret_cast<char*>(b), v.GetString(), 39);
}
inline CString AnimationName(const CaptionRecord& c) { return FixedText(c.style344 + 8); }
inline void SetAnimationName(CaptionRecord& c, const CString& v) { SetFixedText(c.style344 + 8, v); }
inline CString StyleName(const CaptionRecord& c) { return FixedText(c.style344 + 52); }
inline void SetStyleName(CaptionRecord& c, const CString& v) { SetFixedText(c.style344 + 52, v); }
inline CaptionMotionState* AnimationState(const CaptionRecord& c) { return c.motionState.get(); }

}  // namespace captionfields
