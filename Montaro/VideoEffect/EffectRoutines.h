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
// Not in the table: takes a copy of the area, runs the edge sketch with the same arguments and
// lets the copy go.
void EffectEdgeSketchOnClone(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);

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
// Histogram helpers (not in the table).
// table[i] = trunc(255 / total x (histogram[0] + ... + histogram[i])), summed in single precision;
// all 0 for a total of 0 or less.
void BuildCumulativeTable(const int histogram[256], int total, BYTE table[256]);
// Matches a histogram of `bins` bins to `levels` equally filled levels: each bin goes to the level
// its middle falls in by the running count, spread over 0..255 (levels of 2 or more; one level
// maps everything to 0).
void BuildLevelTable(const int* histogram, int bins, int levels, BYTE* table);
// A copy of the bitmap (32-bit ARGB) whose blue, green and red bytes went through the table; alpha
// is copied when the source's format has one, else opaque. Null when no copy can be made; the
// caller deletes it.
Gdiplus::Bitmap* RemapBitmapChannels(Gdiplus::Bitmap* source, const BYTE table[256]);

// ---- Picture composition effects and part-picture overlays ----
void EffectZoomToRect(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectFloorReflection(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectVideoWall(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectTileGrid(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectGreyPartOverlay(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
std::span<const EffectDesc> CompositionEffectDescs();
// Not in the table:
// - the area drawn stretched over the whole frame;
void EffectStretchAreaToFrame(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - the frame blackened, and a thumbnail of it (the area's size, laid on the area) painted through
//   a texture brush into the octagon inset from the area by w / n and 2 w / n (block: int32 n);
void EffectTexturedOctagon(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - picture `index` of a part-picture list drawn into a rectangle, then the index moved on while it
//   is below the count (block: int32 left, top, right, bottom; the list's token; int32 count;
//   int32 index).
void DrawPictureSequence(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);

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
// The overlay of part picture 17, which the table does not hold.
void EffectPartOverlay17(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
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
// Not in the table:
// - a second entry of the octagon tiles;
void EffectOctagonTilesTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - with the octagon block: a black line at every column boundary from the area's top to its
//   bottom and a white rounded outline (corner radius = the corner cut) round every cell, unfilled;
void EffectCellOutlines(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - snowfall on the device context's own pixels (with the snowfall block): flakes of one white
//   pixel and, at random, its right and lower neighbours; pixels near white are left alone;
void EffectSnowfallOnDC(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - the whole frame washed with ARGB (165, 255, 237, 209);
void EffectWarmWash(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - the current time "%H:%M:%S" in black, centred in (left + 30, bottom - 40, w, 30); block: the
//   em size in points (int32 at 16) and the font face name (32 bytes at 40); 72 bytes;
void EffectClockText(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// - two that do nothing.
void EffectIdleA(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void EffectIdleB(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);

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

// ---- Routines that nothing calls (the table holds none of them) ----
// Lens, polar map and percent-rectangle drawings over the frame, and the helpers of those and of
// the second form of the cylinder mirror. Coordinates "in percent" are int32 percent of the
// frame's (or the area's) size.
class CWaterRipple;
// The frame copied, bent by LensRemapInPlace with strength 100 and drawn back over black.
void EffectLensUnused(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// Every pixel taken from the point c + (r^2 / m)(cos phi, sin phi), where (r, phi) are its polar
// coordinates about the centre c = (W div 2, H div 2) and m the larger of c's two values; nearest
// sampling when the block's int32 at 4 is not 0, bilinear otherwise. Points outside read white.
void EffectPolarRemapUnused(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// The picture of the block's slot at 0 (the kind-612 layout) turned in place by the int32 angle at
// 8 about its centre, drawn into the percent rectangle of offsets 28, 32, 36, 40.
void DrawPictureInPercentRect(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// A line with the pen of the block (COLORREF at 20, alpha = trunc(int32 at 24 / 100 x 255), width
// = int32 at 16) from (W x o0 / 100, H x o4 / 100) to (W x o8 / 100, H x o12 / 100) of the area.
void DrawLineInPercent(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// The rectangle (W x o0 / 100, H x o4 / 100, W x o8 / 100, H x o12 / 100) outlined with that pen
// and filled with the opaque COLORREF at 80.
void DrawRectangleInPercent(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// The area copied, filled with the opaque colour at 80, and the copy drawn into that rectangle.
void DrawAreaCopyInPercentRect(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void DrawEllipseInPercent(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// The area copied, filled with the colour at 80, and the ellipse of the rectangle filled with a
// texture brush of the copy.
void DrawTexturedEllipse(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// The pie of the rectangle from 240 degrees over 300 degrees, outlined and filled; a second entry.
void DrawPieInPercent(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void DrawPieInPercentTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// The same pie filled with the colour at 80, leaving out a pie of a third of the rectangle's width
// in its middle; a second entry.
void DrawPieWithHole(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
void DrawPieWithHoleTwin(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
// Five that do nothing and give back their frame argument.
Gdiplus::Bitmap** EffectIdleC(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
Gdiplus::Bitmap** EffectIdleD(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
Gdiplus::Bitmap** EffectIdleE(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
Gdiplus::Bitmap** EffectIdleF(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
Gdiplus::Bitmap** EffectIdleG(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);

// A logarithmic fish-eye lens of strength s about the bitmap's centre within the radius
// min(W, H) div 2: the centre is magnified, the rim kept. Nothing for s <= 0.
void LensRemapInPlace(Gdiplus::Bitmap* bitmap, int strength);
// The same lens into a new bitmap (8-bit when the source is 8-bit indexed, else 24-bit); null
// when none can be made. The caller deletes it.
Gdiplus::Bitmap* LensRemapCopy(Gdiplus::Bitmap* bitmap, int strength);
bool IsInsideBitmap(Gdiplus::Bitmap* bitmap, int x, int y);
// The pixel at (x, y) when inside, else opaque white.
uint32_t GetPixelOrWhite(Gdiplus::Bitmap* bitmap, int x, int y);
// The bilinear colour at (x, y): 8-bit fixed-point weights when all four neighbours are inside,
// float weights over GetPixelOrWhite within one pixel of the edge, else opaque white.
uint32_t SampleBilinear(Gdiplus::Bitmap* bitmap, float x, float y);
// (a, b) scaled by k = |trunc(sqrt(a^2 + b^2) / m)|, m being whichever of a and b has the larger
// truncated magnitude (b on a tie); (0, 0) stays.
void ScaleToSquareRadius(float a, float b, float* outA, float* outB);
// Takes 24-bit pixels of w x h (row stride `stride`) from the source points, one (x, y) pair per
// destination pixel; points outside read white.
void RemapNearest(const BYTE* source, BYTE* dest, int w, int h, int stride, const float* points);
void RemapBilinear(const BYTE* source, BYTE* dest, int w, int h, int stride, const float* points);
void ClearRippleMaps(CWaterRipple* ripple);
template <class T>
void DeleteIfSet(T* object) {
  if (object) delete object;
}
