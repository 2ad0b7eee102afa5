// The picture steps shared by the playback engine's composition and the still preview: crop,
// flip, rotation onto a canvas, colour adjustment, drawing through an opacity, and a bitmap of a
// memory DC's pixels.
#pragma once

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
// The outcome of a transition step drawn into G at D: a surface of D's size is primed with the
// composed picture `composed` when the incoming picture `incoming` (the next clip's first picture)
// is given, and the transition renders step trunc(elapsed x 100 / duration) of 100 of the incoming
// picture over it; without one it is primed with the record's own picture (opaque black without
// either) and the composed picture comes. The step, or past the last step the whole picture that
// comes, goes into G. `target` is the device the surface is made compatible with.
void DrawTransitionStep(Gdiplus::Graphics* g, HDC target, Gdiplus::Bitmap* composed, const RECT& p, int64_t elapsed,
                        const TransitionRecord& transition, Gdiplus::Bitmap* incoming = nullptr);

}  // namespace frameops
