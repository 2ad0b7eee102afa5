/*
 * Forwards calls with plain types to the colour, compositing and motion code. A caller can take
 * the cursors from ViewMotion and hand them to PathPosition and Keyframe.
 */
#include "Montaro/App/ClipRenderers.h"

#include "Montaro/Compose/ClipCompositing.h"
#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/MotionManager.h"

namespace cliprender {

void AdjustColors(Gdiplus::Bitmap** frame, int brightness, int contrast, int hue, int saturation) {
  ColorAdjustment adjust;
  adjust.brightness = brightness;
  adjust.contrast = contrast;
  adjust.hue = hue;
  adjust.saturation = saturation;
  AdjustFrameColors(nullptr, nullptr, frame, &adjust);
}

void Composite(Gdiplus::Graphics* g, const RECT& dest, Gdiplus::Bitmap* frame, const ClipOverlaySettings& overlay,
               Gdiplus::Bitmap* composed) {
  CompositeClipFrame(g, &dest, frame, &overlay, g_maskImageList.load(), composed);
}

bool ViewMotion(MotionState* state, MotionFacts* facts) {
  // A clip moves only with its motion switched on and a preset chosen.
  if (!state || !facts || !state->preset || !state->enabled) return false;
  // The cursors point into the state, so moving them changes the clip's own motion, and they last
  // no longer than it does.
  facts->name = state->motionName;
  facts->presetIndex = state->presetIndex;
  facts->pathCount = state->preset->segmentCount;
  facts->keyCount = state->preset->keyframeCount;
  facts->pathCursor = &state->segmentCursor;
  facts->keyCursor = &state->keyframeCursor;
  facts->spareCursor = &state->pointIndex;
  return true;
}

POINT PathPosition(MotionState* state, float f, int* cursor, const RECT& frame, POINT fallback) {
  if (!state || !state->preset || !cursor) return fallback;
  // GetPathPosition takes a pointer to a writable rectangle, so it gets a copy of the const frame.
  RECT r = frame;
  return CMotionManager::GetPathPosition(f, cursor, state->preset->segmentCount, state->preset->segments, &r, fallback);
}

void Keyframe(MotionState* state, float f, int* cursor, float* scaleX, float* scaleY, int* angle, int* opacity) {
  MotionKeyframe k;
  // This -1 survives when there is no state, preset or cursor; the scales and the angle then keep
  // MotionKeyframe's defaults.
  k.opacity = -1;
  if (state && state->preset && cursor)
    k = CMotionManager::InterpolateKeyframe(f, cursor, state->preset->keyframeCount, state->preset->keyframes);
  *scaleX = k.scaleX;
  *scaleY = k.scaleY;
  *angle = k.rotation;
  *opacity = k.opacity;
}

}  // namespace cliprender
