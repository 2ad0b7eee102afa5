// The clip renderers of the compositing and motion modules behind plain signatures, so that the
// playback engine's table can be filled where those modules' own record types are not in sight.
#pragma once

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

struct ClipOverlaySettings;
struct MotionState;

namespace cliprender {

// The colour adjustment of a clip frame, in place.
void AdjustColors(Gdiplus::Bitmap** frame, int brightness, int contrast, int hue, int saturation);
// Draws a clip frame into its place with its overlay settings and the published mask pictures.
void Composite(Gdiplus::Graphics* g, const RECT& dest, Gdiplus::Bitmap* frame, const ClipOverlaySettings& overlay,
               Gdiplus::Bitmap* composed);

// What the motion drawing reads of a clip's motion; false when the clip has no motion to play.
struct MotionFacts {
  const char* name = nullptr;
  int presetIndex = -1;
  int pathCount = 0;
  int keyCount = 0;
  int* pathCursor = nullptr;
  int* keyCursor = nullptr;
  int* spareCursor = nullptr;
};
bool ViewMotion(MotionState* state, MotionFacts* facts);
POINT PathPosition(MotionState* state, float f, int* cursor, const RECT& frame, POINT fallback);
// The keyframe at f: scales, angle in degrees, opacity in percent (-1: none).
void Keyframe(MotionState* state, float f, int* cursor, float* scaleX, float* scaleY, int* angle, int* opacity);

}  // namespace cliprender
