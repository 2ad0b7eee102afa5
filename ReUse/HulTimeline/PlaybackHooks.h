// What the playback engine and the preview player need of the frame renderers, the quiz page and
// the readers of sound: a table of plain functions that the editor fills at start-up with its
// effect, compositing, motion, caption, shape, transition and quiz routines. The project model
// includes no editor header; an empty slot means the drawing it stands for is left out (a frame
// without colour adjustment, a clip without motion, no quiz page), which is also how the tests run
// the engine with stand-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

struct ClipMaskSettings;
struct ClipOverlaySettings;
struct CaptionRecord;
struct MotionState;
struct SurveyRecord;

// The four colour values of a clip, in this order; all 0 means no change.
struct ColorAdjustment {
  int32_t brightness = 0;
  int32_t contrast = 0;
  int32_t hue = 0;
  int32_t saturation = 0;
};

// The drawing style of a callout, filled from the callout record (bytes 144 to 207).
struct CalloutStyle {
  int8_t styleByte1 = 0;
  int8_t styleByte2 = 0;
  int32_t styleValue1 = 0;
  int8_t styleByte3 = 0;
  int32_t styleValues2to5[4] = {};
  int32_t rotation = 0;  // degrees
  int32_t styleValue6 = 0;
  int8_t styleByte4 = 0;
  int8_t styleByte5 = 0;  // the picture's transparency in percent
  int32_t flipHorizontal = 0;
  int32_t flipVertical = 0;
};

// One keyframe of a motion at a time: scales, angle in degrees and opacity in percent.
struct InterpolatedKeyframe {
  float time = 0;
  float scaleX = 1;
  float scaleY = 1;
  int angle = 0;
  int opacity = 100;
};

// What the motion drawing reads of a clip's motion state: the preset's name and index, its path
// segment and keyframe counts, and the three cursors kept between frames (held by the state).
struct MotionView {
  const char* name = nullptr;
  int presetIndex = -1;
  int pathCount = 0;
  int keyCount = 0;
  int* pathCursor = nullptr;
  int* keyCursor = nullptr;
  int* spareCursor = nullptr;
};

// A reader of the sound of one source for the mixer: positioned once, then read window by window
// as interleaved 16-bit PCM of the play's rate and channel count.
class IPlaybackAudioReader {
 public:
  virtual ~IPlaybackAudioReader() = default;
  // Moves to a time of the source in milliseconds.
  virtual void Seek(int64_t ms) = 0;
  // The next window of `lengthMs` of sound into a new[] buffer that the caller deletes; *size 0
  // when nothing was read. *durationMs is the duration the reader reports (0: none).
  virtual void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) = 0;
  // Whether the source's sound could be opened (a reader that could not gives no sound).
  virtual bool Ready() const { return true; }
};
using PlaybackAudioReaderRef = std::unique_ptr<IPlaybackAudioReader>;

struct PlaybackHooks {
  // Changes the frame's colours in place (brightness and contrast first, then hue and saturation).
  std::function<void(Gdiplus::Bitmap** frame, const ColorAdjustment& adjust)> adjustFrameColors;
  // Applies the effect routine of the id to the area of the frame (left, top, right, bottom in
  // percent of the frame, as an effect entry keeps it) with the parameter block, which the routine
  // may change (the block the caller gives keeps what it writes).
  std::function<void(int effectId, const int32_t areaPercent[4], Gdiplus::Bitmap** frame, std::vector<uint8_t>* params)>
      applyEffect;
  // Draws a picture-in-picture frame into dest of the composition with the overlay's flips,
  // rotation, border and mask.
  std::function<void(Gdiplus::Graphics* g, const RECT& dest, Gdiplus::Bitmap* frame, const ClipOverlaySettings& overlay,
                     Gdiplus::Bitmap* composed)>
      compositeClipFrame;
  // Draws a frame stretched into dest of the composition with the clip's mask over it, through the
  // editor's mask set.
  std::function<void(Gdiplus::Graphics* g, RECT* dest, Gdiplus::Image* frame, ClipMaskSettings* mask)> drawMask;
  // The motion of a clip as the motion drawing reads it; false when the state has no preset.
  std::function<bool(MotionState* state, MotionView* view)> viewMotion;
  // The motion path's point at time f (segment points are fractions of the frame); moves the cursor.
  std::function<POINT(MotionState* state, float f, int* cursor, const RECT& frame, POINT fallback)> pathPosition;
  // The keyframe interpolated at time f; moves the cursor.
  std::function<InterpolatedKeyframe(MotionState* state, float f, int* cursor)> interpolateKeyframe;
  // Draws a caption with its text effect at its motion's progress into the DC.
  std::function<void(HDC dc, const RECT& target, const CaptionRecord& caption, float progress)> drawCaption;
  // Draws a callout shape from its SVG path text into the item rectangle and gives its outline.
  std::function<void(HDC dc, const Gdiplus::RectF& item, const char* pathText, const CalloutStyle& style,
                     std::vector<POINT>* outline)>
      drawShapePaths;
  // Renders step `step` of `steps` of a picture transition of the picture into the rectangle of
  // the DC (fit mode 2, transition code, length 10); a new bitmap the caller deletes, or null.
  std::function<HBITMAP(HDC dc, Gdiplus::Image* picture, const RECT& rect, int code, int steps, int step)>
      renderTransition;
  // As renderTransition, into `into` when it is a 32-bit picture of the rectangle's size, every
  // byte zero as a new one's and selected into no DC: the result is then `into` (the caller's);
  // else a new bitmap the caller deletes, or null.
  std::function<HBITMAP(HDC dc, Gdiplus::Image* picture, const RECT& rect, int code, int steps, int step, HBITMAP into)>
      renderTransitionInto;
  // Shows a quiz on the quiz page moved onto the rectangle (client coordinates of the parent; parent
  // may be null), over the parent's top-level window as that window stands then (its topmost band
  // too); when the user finishes it, the page calls `resume`: the resume of the play that the quiz
  // holds (empty: no play waits for the page). hideSurvey hides the page and disables its controls.
  // moveSurvey takes a shown page of the parent onto the rectangle and over the parent's top-level
  // window again once the parent has moved (into or out of full screen), its answers as they stand.
  // Each is called on the thread the page belongs to, which serves it.
  std::function<void(HWND parent, const RECT& rect, const SurveyRecord& survey, const std::function<void()>& resume)>
      showSurvey;
  std::function<void()> hideSurvey;
  std::function<void(HWND parent, const RECT& rect)> moveSurvey;
};

// The table the engine and the preview player use; starts empty.
PlaybackHooks& GetPlaybackHooks();
void SetPlaybackHooks(const PlaybackHooks& hooks);
