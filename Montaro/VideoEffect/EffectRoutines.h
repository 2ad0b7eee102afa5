// The video-effect routines, by family, each family with the table that describes its effects
// (routine, block size, fields and defaults). The engine's table of 107 routines is assembled from
// these family tables (EffectTable.h).
#pragma once

#include <span>

#include "Montaro/VideoEffect/EffectParams.h"

// ---- Filter-kit effects over the whole frame ----
void EffectCheckerOverlay(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPencilSketch(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectSoftGlow(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectRowJitter(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTextureRelief(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectGaussianBlur(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectHighlightsToCyan(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectHighlightsToRed(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectHighlightsFullRed(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectMidtonesWarm(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectHighlightsToMagenta(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> FilterEffectDescs();

// ---- Image-kit effects inside the area ----
void EffectTintAndBrighten(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectGreyNoise(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectEqualize(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectColorize(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectEdgeSketch(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> ImageKitEffectDescs();

// ---- Per-pixel effects ----
void EffectGreyscale(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectThreshold(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectReplaceColour(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectInvert(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectHalfShade(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectMinChannelGrey(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectEmbossFloor(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// Shifts each colour channel inside the area by a random amount up to half the block's int32 each
// way, after seeding the generator with the clock in seconds.
void JitterPixelColors(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> PixelEffectDescs();

// ---- Picture composition effects and part-picture overlays ----
void EffectZoomToRect(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFloorReflection(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectVideoWall(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTileGrid(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectGreyPartOverlay(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> CompositionEffectDescs();

// Clears the frame to opaque black, draws the picture stretched over it and the former frame over
// that at 35 % opacity. The dc and the area are not used.
void BlendWithPartImage(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, Gdiplus::Image* picture);
// Picture `index` of the part-picture list whose token the block's first slot holds; null when
// the token names no list, the index lies outside it or the picture was not read.
Gdiplus::Image* PartPicture(void* params, int index);
// BlendWithPartImage with picture `index` of that list.
void BlendWithPartImageAt(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params, int index);
// The overlay routines of the table, one per part picture.
void EffectPartOverlay1(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay2(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay3(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay4(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay5(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay6(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay7(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay8(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay9(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay10(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay11(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay12(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay13(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay14(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay16(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay18(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay19(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay20(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay21(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay22(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay23(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay24(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay25(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay26(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay27(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay28(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay29(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay30(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay31(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay32(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay33(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectPartOverlay31Twin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> PartOverlayEffectDescs();

// ---- Drawn and particle effects ----
void EffectOctagonTiles(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFogWash(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectSnowfall(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFilmStrip(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectParticleImages(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// Fills the area {left, top, width, height} with a solid brush of the ARGB colour.
void FillAreaColour(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, int32_t* colour);
std::span<const EffectDesc> DrawnEffectDescs();

// ---- Mirror, flip and turn effects ----
void EffectFlipHorizontal(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFlipVertical(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTurnHalf(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectMirrorStripHorizontal(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectMirrorStripVertical(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFlipChoice(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTurnChoice(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectMirrorStrip(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> MirrorEffectDescs();

// ---- Placement effects ----
void EffectTilt(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectShiftToCorner(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTurnAboutCentre(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTileGridTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectZoomCentre(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> PlacementEffectDescs();

// ---- Image-kit distortion and light effects ----
void EffectCylinderMirror(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFishEye(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFishEyeTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectSwirlFrame(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectDarken(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectWhiteOut(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectEdgeSketchTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectSkew(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectSwirl(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectCylinderMirrorRadius(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> DistortionEffectDescs();

// ---- Filter-kit distortion and sketch effects ----
void EffectZoomBlur(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectCurtainWave(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectScatter(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectRowWave(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectRipple(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectSketch(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectRowWaveTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectRippleWithPhase(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTileReflection(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> FilterDistortionEffectDescs();

// ---- Tint, film and frame effects ----
void EffectRoseWash(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectOldFilm(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectLiftGreenBlue50(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectLiftGreenBlue100(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFrameJitter(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFramedInset(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> TintEffectDescs();

// ---- Bubble and ring effects ----
void EffectBubbles(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectRings(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> BubbleEffectDescs();
