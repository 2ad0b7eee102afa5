// The picture steps shared by the playback engine's composition and the still preview: crop,
// flip, rotation onto a canvas, colour adjustment, drawing through an opacity, and a bitmap of a
// memory DC's pixels.
#pragma once

#include <memory>

#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/gdiplus/gdiplus.h"

namespace frameops {

// The part of the frame given by the crop (percent of its size), in its own pixel format; the
// uncropped frame is deleted. The frame stays as it is without a crop width; null when the crop
// fails (the frame is then deleted too).
Gdiplus::Bitmap* Crop(Gdiplus::Bitmap* frame, const StoredRectF& crop);
// Flip 1 turns the frame left to right, 2 top to bottom.
void Flip(Gdiplus::Bitmap* frame, int flip);
// The frame drawn rotated by `degrees` about the centre of a canvasW x canvasH 32-bit canvas with
// alpha, which replaces it (the frame is deleted).
Gdiplus::Bitmap* Rotate(Gdiplus::Bitmap* frame, int degrees, int canvasW, int canvasH);
// The clip's colour values through the colour hook (nothing without it or without a change).
void AdjustColors(Gdiplus::Bitmap** frame, const ClipVideoConfig& config);
// Draws the frame's whole area into dest through a colour matrix whose alpha scale is `opacity`.
void DrawWithOpacity(Gdiplus::Graphics* g, Gdiplus::Bitmap* frame, const Gdiplus::Rect& dest, float opacity);
// A new bitmap of the pixels of a GDI bitmap (the memory bitmap of a composition).
Gdiplus::Bitmap* BitmapOf(HBITMAP bitmap);
// A full-size copy in the bitmap's own pixel format.
Gdiplus::Bitmap* CloneFull(Gdiplus::Bitmap* bitmap);
// A memory picture kept from one use to the next (a preview's frames, a transition's steps), each
// time as clean as a new one: a picture of a frame's size fresh from the system costs a page fault
// per page of its memory, far more than clearing one already in use.
class KeptPicture {
 public:
  KeptPicture() = default;
  ~KeptPicture() { Release(); }
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;
  // A picture of w x h, every byte zero as a new one's, selected into no DC; it stays this one's.
  // Made compatible with `like` when it is made (a kept picture of the size is taken again). Null
  // when it cannot be made.
  HBITMAP Take(HDC like, int w, int h);
  // Whether a picture of w x h is kept.
  bool Holds(int w, int h) const { return picture_ && w == w_ && h == h_; }
  void Release();

 private:
  HBITMAP picture_ = nullptr;
  // All zero, for a picture whose pixels cannot be cleared where they lie (not 32-bit): it is
  // cleared by a copy of this one.
  HBITMAP blank_ = nullptr;
  HDC blankDC_ = nullptr;
  HGDIOBJ blankOld_ = nullptr;
  int w_ = 0, h_ = 0;
};
// The incoming picture as a transition step lays it out over a rectangle of w x h: itself when it
// has that size, else a new picture of the format, the picture drawn stretched over it (`fitted`
// then owns it).
Gdiplus::Bitmap* FitPicture(Gdiplus::Bitmap* picture, int w, int h, Gdiplus::PixelFormat format,
                            std::unique_ptr<Gdiplus::Bitmap>* fitted);
// The outcome of a transition step drawn into G at D: a surface of D's size is primed with the
// composed picture `composed` when the incoming picture `incoming` (the next clip's first picture)
// is given, and the transition renders step trunc(elapsed x 100 / duration) of 100 of the incoming
// picture over it; without one it is primed with the record's own picture (opaque black without
// either) and the composed picture comes. The step, or past the last step the whole picture that
// comes, goes into G. `target` is the device the surface is made compatible with; the surface is
// `kept`'s when given (a play's steps one after another), else a new one; so is the transition
// engine's result picture `keptResult`'s when given (and the hooks can render into one).
void DrawTransitionStep(Gdiplus::Graphics* g, HDC target, Gdiplus::Bitmap* composed, const RECT& p, int64_t elapsed,
                        const TransitionRecord& transition, Gdiplus::Bitmap* incoming = nullptr,
                        KeptPicture* kept = nullptr, KeptPicture* keptResult = nullptr);
// The step DrawTransitionStep draws into G at D with the incoming picture, drawn instead straight
// on the picture of `dc` (the memory DC that G draws into, whose picture is the composed one) where
// that gives the same bytes: D at the picture's corner, G neither turned, moved nor clipped, and
// `dc` a 32-bit picture, unclipped, holding D. No surface is primed and drawn back. The engine's
// result picture is `keptResult`'s when given. False (nothing drawn) where it cannot be done so.
bool DrawTransitionStepInPlace(Gdiplus::Graphics* g, HDC dc, const RECT& p, int64_t elapsed,
                               const TransitionRecord& transition, Gdiplus::Bitmap* incoming,
                               KeptPicture* keptResult = nullptr);
// A picture over the pixels of `bitmap` themselves, selected into the memory DC `dc`: a new
// 32bppRGB bitmap holding the same bytes as a copy through BitmapOf, without copying them; it reads
// (and draws into) the bitmap while the bitmap lives. Null unless it is a 32-bit device bitmap
// (then BitmapOf is the way).
Gdiplus::Bitmap* PixelsOf(HDC dc, HBITMAP bitmap);
// Draws the pixels of `bitmap`, selected into `dc`, into G at D: straight from its own pixels
// (PixelsOf) where they can be, else through a copy (BitmapOf). The same pixels come either way.
void DrawDcPicture(Gdiplus::Graphics* g, HDC dc, HBITMAP bitmap, const Gdiplus::Rect& d);

}  // namespace frameops
