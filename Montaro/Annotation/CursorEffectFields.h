// The fields of a cursor effect under the names the cursor panel and the recording reader use.
// The record keeps them in its stored value block (record offsets):
//   16 image width, 20 image height, 24 end (int64 ms, 0 = to the end of the project),
//   32 decoration shape (0 none, else ShapeKind + 1), 36 decoration colour, 40 decoration width,
//   44 decoration height, 48 transparency (0 opaque, 1 half, 2 fully transparent),
//   52 left-click shape, 56 colour, 60 width, 64 height,
//   72 right-click shape, 76 colour, 80 width, 84 height.
// The click shapes and colours sit where recordings keep them, so both readers agree.
#pragma once

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/ByteLayout.h"

namespace cursorfields {

// A mark drawn with the cursor: the decoration around it or the mark of a click.
struct CursorMark {
  int32_t shape;
  COLORREF colour;
  int32_t width;
  int32_t height;
};

// Record offsets of the marks' first fields.
constexpr size_t kDecoration = 32;
constexpr size_t kTransparency = 48;
constexpr size_t kLeftClick = 52;
constexpr size_t kRightClick = 72;
constexpr size_t kValuesStart = 24;  // where CursorRecord::values24 begins

inline int32_t GetValue(const CursorRecord& c, size_t recordOffset) {
  return layout::GetI32(c.values24, recordOffset - kValuesStart);
}
inline void SetValue(CursorRecord& c, size_t recordOffset, int32_t v) {
  layout::PutI32(c.values24, recordOffset - kValuesStart, v);
}

inline CursorMark GetMark(const CursorRecord& c, size_t at) {
  return {GetValue(c, at), static_cast<COLORREF>(GetValue(c, at + 4)), GetValue(c, at + 8), GetValue(c, at + 12)};
}
inline void SetMark(CursorRecord& c, size_t at, const CursorMark& m) {
  SetValue(c, at, m.shape);
  SetValue(c, at + 4, static_cast<int32_t>(m.colour));
  SetValue(c, at + 8, m.width);
  SetValue(c, at + 12, m.height);
}

inline int32_t Transparency(const CursorRecord& c) { return GetValue(c, kTransparency); }
inline void SetTransparency(CursorRecord& c, int32_t v) { SetValue(c, kTransparency, v); }
inline int64_t End(const CursorRecord& c) { return layout::GetI64(c.values24, 0); }

}  // namespace cursorfields
