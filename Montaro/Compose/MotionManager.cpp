/*
 * Parses motion presets from text lines and evaluates them over time. LoadPresets collects a
 * line's arrays in a ParsedMotion and, once the line is accepted, moves them into the manager's
 * stores, while the preset keeps plain pointers to them. The static functions work on those arrays
 * alone: one blends keyframes, one finds the place on the path, and StepPreview walks a state
 * through a preset point by point. Both searches go forward from a cursor kept by the caller, so a
 * caller that goes back in time must reset it.
 */
#include "Montaro/Compose/MotionManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Montaro/Compose/ComposeNumbers.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"

using compose::ReadFloat;
using compose::ReadInt;
using compose::ToFloat;
using compose::TruncToInt;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PointF;

namespace {

// Copies at most size - 1 bytes of the text into a fixed name field, never cutting a UTF-8
// character in two; the rest of the field is zero.
void CopyName(char* dst, size_t size, const CString& text) {
  // Clearing the field first also supplies the terminating zero, as at most size - 1 bytes are
  // copied.
  std::memset(dst, 0, size);
  size_t n = std::min(static_cast<size_t>(text.GetLength()), size - 1);
  const char* s = text.GetString();
  // s[n] is the first byte left out. While it is a continuation byte the cut lies inside a
  // character, so n moves back to the lead byte: in a field of 37, a three-byte character at bytes
  // 35 to 37 takes n from 36 to 35 and is dropped whole.
  if (n < static_cast<size_t>(text.GetLength())) {
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, s, n);
}

CStringArray Split(const CString& text, const char* separator) {
  CStringArray pieces;
  CStringManager::SplitString(text, separator, &pieces, 0, "");
  return pieces;
}

// Number k of a list of number texts; a missing number reads as 0.
const char* NumberAt(const CStringArray& numbers, INT_PTR k) {
  // The pointer refers to text held by the array, which must outlive its use.
  return k < numbers.GetSize() ? numbers[k].GetString() : "";
}

// The arrays of one parsed preset line, moved into the manager when the line is accepted.
struct ParsedMotion {
  std::unique_ptr<MotionSegment[]> segments;
  int32_t segmentCount = 0;
  std::vector<std::unique_ptr<PointF[]>> points;
  std::unique_ptr<MotionKeyframe[]> keyframes;
  int32_t keyframeCount = 0;
};

// Reads the path field; false when a segment breaks the notation.
bool ParsePath(CString field, ParsedMotion* out) {
  field.Trim();
  CStringArray pieces = Split(field, " ");
  // A path without pieces is accepted and leaves the preset without segments.
  if (pieces.GetSize() == 0) return true;
  out->segmentCount = static_cast<int32_t>(pieces.GetSize());
  out->segments.reset(new MotionSegment[pieces.GetSize()]());
  for (INT_PTR j = 0; j < pieces.GetSize(); ++j) {
    CString text = pieces[j];
    text.Trim();
    if (text.IsEmpty()) continue;  // an empty segment text leaves the segment zero
    MotionSegment& segment = out->segments[j];
    bool header = false;
    std::vector<PointF> points;
    CStringArray items = Split(text, ";");
    for (INT_PTR k = 0; k < items.GetSize(); ++k) {
      CString item = items[k];
      item.Trim();
      if (item.IsEmpty()) continue;
      CStringArray numbers = Split(item, ",");
      // The first item that is not empty is the header, the later ones are points:
      // "1,0,2;0,0;1,0.5" is kind 1, start 0 and two points.
      if (!header) {
        header = true;
        // Only the low eight bits are kept, so 257 counts as kind 1.
        segment.kind = static_cast<uint8_t>(ReadInt(NumberAt(numbers, 0)) & 0xFF);
        segment.start = ReadFloat(NumberAt(numbers, 1));
        segment.pointCount = ReadInt(NumberAt(numbers, 2));
        if (segment.pointCount < 0) return false;
        continue;
      }
      if (static_cast<int64_t>(points.size()) >= segment.pointCount) return false;  // more points than declared
      points.emplace_back(ReadFloat(NumberAt(numbers, 0)), ReadFloat(NumberAt(numbers, 1)));
    }
    if (static_cast<int64_t>(points.size()) != segment.pointCount) return false;  // fewer points than declared
    if (segment.kind == 1 && segment.pointCount < 2) return false;                // a path needs two points
    if (!points.empty()) {
      std::unique_ptr<PointF[]> array(new PointF[points.size()]);
      std::copy(points.begin(), points.end(), array.get());
      // The segment borrows the array and out->points owns it. Moving the owner later does not
      // move the array, so this pointer stays valid.
      segment.points = array.get();
      out->points.push_back(std::move(array));
    }
  }
  return true;
}

void ParseKeyframes(const CString& field, ParsedMotion* out) {
  CStringArray pieces = Split(field, ";");  // pieces are neither trimmed nor skipped
  if (pieces.GetSize() == 0) return;
  out->keyframeCount = static_cast<int32_t>(pieces.GetSize());
  out->keyframes.reset(new MotionKeyframe[pieces.GetSize()]());
  for (INT_PTR k = 0; k < pieces.GetSize(); ++k) {
    // A piece with too few numbers still takes its place: "0.5,1" gives time 0.5, x scale 1 and
    // zeros for the rest.
    CStringArray numbers = Split(pieces[k], ",");
    MotionKeyframe& key = out->keyframes[k];
    key.time = ReadFloat(NumberAt(numbers, 0));
    key.scaleX = ReadFloat(NumberAt(numbers, 1));
    key.scaleY = ReadFloat(NumberAt(numbers, 2));
    key.rotation = ReadInt(NumberAt(numbers, 3));
    key.opacity = ReadInt(NumberAt(numbers, 4));
  }
}

}  // namespace

CMotionManager::CMotionManager() {
  columns.Add(&names);
  columns.Add(&fileNames);
}

CMotionManager::~CMotionManager() {
  // Only the pictures need deleting by hand; the preset arrays go with the store members.
  for (INT_PTR i = 0; i < pictures.GetSize(); ++i) delete static_cast<Gdiplus::Image*>(pictures[i]);
}

void CMotionManager::LoadPresets(CStringArray* lines, CString pictureFolder) {
  if (!lines) return;
  // The index advances only for lines that stay, because RemoveAt shifts the next line into
  // position i.
  for (INT_PTR i = 0; i < lines->GetSize();) {
    CString line = lines->GetAt(i);
    line.Trim();
    // The "//" may stand anywhere in the line, even behind valid fields.
    if (line.IsEmpty() || line.Find("//") >= 0) {
      lines->RemoveAt(i);
      continue;
    }
    // Must be read before i advances. Removed lines leave i at 0, so this marks the first
    // remaining line of each call, even if that line is then rejected for too few fields.
    const bool emptyPreset = i == 0;  // the first line left is the empty preset
    ++i;
    CStringArray fields = Split(line, "\t");
    if (fields.GetSize() < 3) continue;
    CString displayName = fields[0], fileName = fields[1];
    displayName.Trim();
    fileName.Trim();

    MotionPreset preset;
    CopyName(preset.displayName, sizeof preset.displayName, displayName);
    CopyName(preset.fileName, sizeof preset.fileName, fileName);
    ParsedMotion parsed;
    if (!emptyPreset) {
      // Parsing comes before the first Add, so a rejected line leaves names, fileNames, pictures
      // and presets with matching indexes. The line itself stays in lines, so line numbers and
      // preset indexes can differ.
      if (!ParsePath(fields[2], &parsed)) continue;
      if (fields.GetSize() > 3) ParseKeyframes(fields[3], &parsed);
    }

    names.Add(displayName);
    fileNames.Add(fileName);
    pictures.Add(CEncryptAppDataManager::LoadImage(pictureFolder + "/" + fileName + ".dat"));
    // The plain pointers are taken before the moves below, which empty the owners in parsed.
    preset.segmentCount = parsed.segmentCount;
    preset.segments = parsed.segments.get();
    preset.keyframeCount = parsed.keyframeCount;
    preset.keyframes = parsed.keyframes.get();
    if (parsed.segments) segmentStore_.push_back(std::move(parsed.segments));
    if (parsed.keyframes) keyframeStore_.push_back(std::move(parsed.keyframes));
    for (auto& points : parsed.points) pointStore_.push_back(std::move(points));
    presets.Add(preset);
  }
}

void CMotionManager::LoadPresetsFromFile(CString path) {
  CStringArray lines;
  CFileDataManager::ReadTextFileLines(path, &lines, "\r\n");
  LoadPresets(&lines, CFileManager::GetFolderFromPath(path) + "/Motion");
}

MotionKeyframe CMotionManager::InterpolateKeyframe(float t, int* cursor, int count, MotionKeyframe* keyframes) {
  MotionKeyframe result;
  result.time = t;
  result.opacity = -1;
  // A cursor already at count ends the search at once and is left as it is.
  if (!keyframes || !cursor || *cursor >= count) return result;
  int i = std::max(*cursor, 0);
  for (; i < count; ++i) {
    // The last keyframe has no partner; skipping it lets i reach count, so a time at or after the
    // last keyframe finds nothing.
    if (i + 1 >= count) continue;
    const MotionKeyframe& a = keyframes[i];
    const MotionKeyframe& b = keyframes[i + 1];
    // The end is exclusive, so neighbouring pairs do not overlap, and two keyframes with equal
    // times never match, which keeps the divisor below from being zero.
    if (!(a.time <= t && t < b.time)) continue;
    // Single precision as the fields hold it; each product is rounded once, so 0.7 of 100 is 70.
    const float f = ToFloat((static_cast<double>(t) - a.time) / (static_cast<double>(b.time) - a.time));
    result.scaleX = ToFloat(a.scaleX + ToFloat((static_cast<double>(b.scaleX) - a.scaleX) * f));
    result.scaleY = ToFloat(a.scaleY + ToFloat((static_cast<double>(b.scaleY) - a.scaleY) * f));
    // The fraction is cut off only after the sum: from 0 to 45 degrees at f = 0.5 gives 22.
    result.rotation = TruncToInt(a.rotation + ToFloat(f * (static_cast<double>(b.rotation) - a.rotation)));
    // The lower limit of 0 keeps a found keyframe distinct from the -1 that reports none.
    result.opacity =
        std::clamp(TruncToInt(a.opacity + ToFloat(f * (static_cast<double>(b.opacity) - a.opacity))), 0, 255);
    break;
  }
  *cursor = i;
  return result;
}

POINT CMotionManager::GetPathPosition(float t, int* cursor, int count, MotionSegment* segments, RECT* rect,
                                      POINT defaultPoint) {
  POINT result{-10000, -10000};
  if (!cursor || !segments || !rect) return result;
  const double left = rect->left, top = rect->top;
  const double width = static_cast<double>(rect->right) - rect->left;
  const double height = static_cast<double>(rect->bottom) - rect->top;
  int i = std::max(*cursor, 0);
  for (; i < count; ++i) {
    const MotionSegment& segment = segments[i];
    const double start = segment.start;
    // The last segment lasts 1.0 from its own start: one starting at 0.25 holds times from 0.25 up
    // to, but not including, 1.25. A segment whose successor starts no later gets no positive span
    // and is passed over, so the division by span is never by zero.
    const double span = i + 1 < count ? ToFloat(segments[i + 1].start - start) : 1.0;
    if (!(start <= t && t < start + span)) continue;
    // A segment that moves nothing, or whose points are missing, holds the item nowhere.
    if (segment.kind != 1 || segment.pointCount < 2 || !segment.points) break;
    const float f = ToFloat((t - start) / span);
    // With 4 points and f = 0.6 the first guess is floor(2.4) = 2, and it stands because 2/4 is
    // not above 0.6 while 3/4 is. The two loops correct the guess where single-precision division
    // rounds differently.
    const int n = segment.pointCount;
    // The current point: the largest j below the count with j / count <= f.
    int c = std::clamp(TruncToInt(std::floor(static_cast<double>(f) * n)), 0, n - 1);
    while (c + 1 < n && static_cast<float>(c + 1) / static_cast<float>(n) <= f) ++c;
    while (c > 0 && static_cast<float>(c) / static_cast<float>(n) > f) --c;
    // Coordinates in single precision, as the fields hold them: 0.9 of 100 is 90.
    auto X = [&](const PointF& p) { return TruncToInt(p.X) == -1 ? defaultPoint.x : TruncToInt(ToFloat(width * p.X)); };
    // Because the test truncates, values above -2 up to -1 all keep the default coordinate. -0.5
    // truncates to 0 and is a real position, -100 at a height of 200.
    auto Y = [&](const PointF& p) {
      return TruncToInt(p.Y) == -1 ? defaultPoint.y : TruncToInt(ToFloat(height * p.Y));
    };
    const PointF& current = segment.points[c];
    const PointF& second = segment.points[1];
    // Two points blend while the first is current. From f = 0.5 on the second is current and the
    // difference is zero: x from 0 to 100 gives 25 at f = 0.25 and 100 at f = 0.5.
    if (n <= 2) {
      result.x = TruncToInt(left + X(current) + ToFloat((static_cast<double>(X(second)) - X(current)) * f));
      result.y = TruncToInt(top + Y(current) + ToFloat((static_cast<double>(Y(second)) - Y(current)) * f));
    } else {
      // Longer paths step from point to point without blending, so their smoothness comes from the
      // number of points.
      result.x = TruncToInt(left + X(current));
      result.y = TruncToInt(top + Y(current));
    }
    // Close to time 1 or beyond it, a path whose second point keeps the item's y yields
    // defaultPoint itself, for both coordinates and without the rect's offset.
    if (1.0 - t < 0.000001 && TruncToInt(second.Y) == -1) result = defaultPoint;
    break;
  }
  *cursor = i;
  return result;
}

void CMotionManager::StepPreview(CDC* /*dc*/, RECT rect, Gdiplus::Bitmap** frame, MotionState* state) {
  if (!frame || !*frame || !state || !state->preset) return;
  MotionPreset* preset = state->preset;
  // After the last segment the cursor equals segmentCount, so further calls end here and leave the
  // frame alone.
  if (state->segmentCursor < 0 || state->segmentCursor >= preset->segmentCount || !preset->segments) return;
  MotionSegment& segment = preset->segments[state->segmentCursor];
  Gdiplus::Bitmap* bitmap = *frame;
  INT width = 0, height = 0;
  if (!compose::RectExtent(rect, &width, &height)) return;

  if (segment.points && state->pointIndex >= 0 && state->pointIndex < segment.pointCount && width > 0 && height > 0) {
    const PointF& point = segment.points[state->pointIndex];
    // The copy is needed because the frame is both source and target: it is painted black before
    // the picture is drawn back. If the clone fails the frame stays unchanged, but the cursors
    // below still advance.
    std::unique_ptr<Gdiplus::Bitmap> copy(
        bitmap->Clone(Gdiplus::Rect(rect.left, rect.top, width, height), PixelFormat32bppARGB));
    if (copy && copy->GetLastStatus() == Gdiplus::Ok) {
      const INT frameWidth = static_cast<INT>(bitmap->GetWidth()), frameHeight = static_cast<INT>(bitmap->GetHeight());
      Gdiplus::Graphics g(bitmap);
      Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
      g.FillRectangle(&black, 0, 0, frameWidth, frameHeight);
      // GDI+ puts each new transform in front of the earlier ones, so the picture is scaled first,
      // then turned about its top left corner, then moved. Another order of calls would scale or
      // turn the offset too.
      g.TranslateTransform(static_cast<Gdiplus::REAL>(width * point.X), static_cast<Gdiplus::REAL>(height * point.Y));
      if (preset->keyframes && state->keyframeCursor >= 0 && state->keyframeCursor < preset->keyframeCount) {
        const MotionKeyframe& key = preset->keyframes[state->keyframeCursor];
        if (key.rotation != 0) g.RotateTransform(static_cast<Gdiplus::REAL>(key.rotation));
        g.ScaleTransform(key.scaleX, key.scaleY);
      }
      // The copied area is stretched to the whole frame size before the transform applies.
      g.DrawImage(copy.get(), Gdiplus::Rect(0, 0, frameWidth, frameHeight));
    }
  }

  // At most one keyframe is passed per call, and the cursor stops at the last one. The caller sets
  // progress; it is only read here.
  if (preset->keyframes && state->keyframeCursor >= 0 && state->keyframeCursor < preset->keyframeCount &&
      state->progress > preset->keyframes[state->keyframeCursor].time) {
    state->keyframeCursor = std::min(state->keyframeCursor + 1, preset->keyframeCount - 1);
  }
  // Each call uses up one point, and a segment without points takes a single call. The point index
  // restarts at 0 for the next segment.
  if (++state->pointIndex >= segment.pointCount) {
    state->pointIndex = 0;
    ++state->segmentCursor;
  }
}
