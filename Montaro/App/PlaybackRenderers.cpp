/*
 * Adapts the clip, mask, shape, transition and caption drawing routines to the function table
 * through which the playback engine calls them. InstallPlaybackRenderers fills a fresh table with
 * small lambdas that turn the engine's records into the routines' own types and pass results back,
 * then stores the table as a whole. The effect hook draws with the same manager that
 * EditorVideoEffects gives to other callers, so effects loaded there are the ones it applies.
 */
#include "Montaro/App/PlaybackRenderers.h"

#include "Montaro/App/CaptionRenderer.h"
#include "Montaro/App/ClipRenderers.h"
#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/SvgManager.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "ReUse/ImageWorks/ImageTransition.h"

namespace {

// The shape style of a callout from the drawing-style values of its record.
ShapeStyle ShapeStyleOf(const CalloutStyle& c) {
  ShapeStyle s;
  s.outlineOff = static_cast<uint8_t>(c.styleByte1);
  s.penWidth = c.styleByte2;
  s.outlineColour = static_cast<COLORREF>(c.styleValue1);
  s.fillOff = static_cast<uint8_t>(c.styleByte3);
  s.fillColour = static_cast<COLORREF>(c.styleValues2to5[0]);
  s.gradientMode = c.styleValues2to5[1];
  s.fillColour2 = static_cast<COLORREF>(c.styleValues2to5[2]);
  s.gradientOn = c.styleValues2to5[3];
  s.rotation = c.rotation;
  s.transparency = c.styleByte5;
  return s;
}

}  // namespace

CVideoEffectManager& EditorVideoEffects() {
  static CVideoEffectManager* manager = new CVideoEffectManager;  // lives as long as the process
  return *manager;
}

void InstallPlaybackRenderers() {
  PlaybackHooks hooks;
  hooks.adjustFrameColors = [](Gdiplus::Bitmap** frame, const ColorAdjustment& a) {
    cliprender::AdjustColors(frame, a.brightness, a.contrast, a.hue, a.saturation);
  };
  hooks.applyEffect = [](int effectId, const int32_t areaPercent[4], Gdiplus::Bitmap** frame,
                         std::vector<uint8_t>* params) {
    if (!frame || !*frame) return;
    // The routines may change their block: they change the caller's.
    uint8_t* block = params && !params->empty() ? params->data() : nullptr;
    // A missing or empty parameter vector arrives as a null block of length 0. Otherwise the block
    // points into the vector, so a routine can change its bytes but not its size.
    EditorVideoEffects().ApplyEffectToFrame(effectId, nullptr, areaPercent, *frame, block,
                                            block ? static_cast<int>(params->size()) : 0);
  };
  hooks.compositeClipFrame = [](Gdiplus::Graphics* g, const RECT& dest, Gdiplus::Bitmap* frame,
                                const ClipOverlaySettings& overlay, Gdiplus::Bitmap* composed) {
    cliprender::Composite(g, dest, frame, overlay, composed);
  };
  hooks.drawMask = [](Gdiplus::Graphics* g, RECT* dest, Gdiplus::Image* frame, ClipMaskSettings* mask) {
    // The list pointer is read once, so the null test and the drawing use the same list; without a
    // list this hook draws nothing.
    if (const CPtrArray* masks = g_maskImageList.load()) CMaskManager::DrawMaskFrom(*masks, g, dest, frame, mask);
  };
  hooks.viewMotion = [](MotionState* state, MotionView* view) {
    cliprender::MotionFacts facts;
    // On failure *view is left as it was, so a caller must test the result before reading it.
    if (!view || !cliprender::ViewMotion(state, &facts)) return false;
    view->name = facts.name;
    view->presetIndex = facts.presetIndex;
    view->pathCount = facts.pathCount;
    view->keyCount = facts.keyCount;
    view->pathCursor = facts.pathCursor;
    view->keyCursor = facts.keyCursor;
    view->spareCursor = facts.spareCursor;
    return true;
  };
  hooks.pathPosition = [](MotionState* state, float f, int* cursor, const RECT& frame, POINT fallback) {
    return cliprender::PathPosition(state, f, cursor, frame, fallback);
  };
  hooks.interpolateKeyframe = [](MotionState* state, float f, int* cursor) {
    InterpolatedKeyframe k;
    cliprender::Keyframe(state, f, cursor, &k.scaleX, &k.scaleY, &k.angle, &k.opacity);
    // The sampler fills scales, angle and opacity; the time is simply the f that was asked for.
    k.time = f;
    return k;
  };
  hooks.drawShapePaths = [](HDC dc, const Gdiplus::RectF& item, const char* pathText, const CalloutStyle& style,
                            std::vector<POINT>* outline) {
    if (!dc || !pathText) return;
    CDC onDC;
    onDC.Attach(dc);
    Gdiplus::RectF target = item;
    Gdiplus::RectF bounds;
    ShapeStyle shape = ShapeStyleOf(style);
    CArray<CPoint> points;
    CSvgManager::DrawShapePaths(&onDC, &target, &bounds, 0, CString(pathText), &shape, &points, nullptr);
    // The DC belongs to the caller. A CDC still attached when it goes out of scope would delete
    // it.
    onDC.Detach();
    // Points are appended, so those already in the caller's vector stay; a null outline means they
    // are not wanted.
    if (outline)
      for (int i = 0; i < points.GetSize(); ++i) outline->push_back(POINT{points[i].x, points[i].y});
  };
  hooks.renderTransitionInto = [](HDC dc, Gdiplus::Image* picture, const RECT& rect, int code, int steps, int step,
                                  HBITMAP into) {
    CImageSpecial transition;
    // SetTarget takes an address, so this copy has to outlive the rendering below.
    HDC target = dc;
    transition.SetTarget(&target, picture, &rect);
    transition.SetTransition(2, code, 10);
    transition.RenderStepInto(static_cast<unsigned>(steps), static_cast<unsigned>(step), into);
    // The handle is taken out and the field cleared, so the transition no longer refers to the
    // returned bitmap when it is destroyed.
    HBITMAP result = transition.resultBitmap;
    transition.resultBitmap = nullptr;
    return result;
  };
  // Captures a copy of the hook above, so it must be set after it; replacing renderTransitionInto
  // later does not change this one.
  hooks.renderTransition = [render = hooks.renderTransitionInto](HDC dc, Gdiplus::Image* picture, const RECT& rect,
                                                                 int code, int steps, int step) {
    return render(dc, picture, rect, code, steps, step, nullptr);
  };
  // Captions: drawn with their text effect, and moved by their motion through the sampler.
  hooks.drawCaption = [](HDC dc, const RECT& frame, const CaptionRecord& caption, float progress) {
    DrawCaptionRecord(dc, frame, caption, progress);
  };
  SetCaptionMotionSampler(&SampleCaptionMotion);
  SetPlaybackHooks(hooks);
}
