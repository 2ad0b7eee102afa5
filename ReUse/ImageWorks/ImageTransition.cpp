// The picture transition engine: targets, the memory picture of a step, the preview animation and
// the placement of the picture by fit mode. The step routines are in ImageTransitionSteps.cpp, the
// window drawing in ImageTransitionWindow.cpp.
#include "ReUse/ImageWorks/ImageTransition.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ReUse/GdiplusDrawing.h"
#include "ReUse/ImageWorks/ImageTransitionGeometry.h"

using namespace image_special;

CImageSpecial::CImageSpecial() { InitSlideRecord(&slide, nullptr); }

// The incoming picture and the result bitmap are left alone, since both belong to the caller.
CImageSpecial::~CImageSpecial() {
  ReleasePicture();
  window = nullptr;
  if (reserved) {
    std::free(reserved);
    reserved = nullptr;
  }
  FreeSlideRecord(&slide);
}

// The DC handle is copied, so the pointer need not outlive the call; a null one makes later steps
// return 0.
int CImageSpecial::SetTarget(HDC* dc, Gdiplus::Image* picture, const RECT* rect) {
  targetDc = dc ? *dc : nullptr;
  incomingPicture = picture;
  targetRect = rect ? *rect : RECT{};
  return 1;
}

CImageSpecial* CImageSpecial::SetTransition(int fitMode, int code, int length) {
  slide.fitMode = fitMode;
  slide.transitionCode = code;
  slide.transitionLength = length;
  stepCount = 0;
  holdTicks = 0;
  return this;
}

int CImageSpecial::RenderStep(unsigned total, unsigned step) { return RenderStepInto(total, step, nullptr); }

// The result tells only whether the picture was drawn: without a picture it is 0, yet resultBitmap
// can still hold a bitmap to delete.
int CImageSpecial::RenderStepInto(unsigned total, unsigned step, HBITMAP into) {
  resultBitmap = nullptr;
  Frame f;
  if (!targetDc || !Measure(targetRect, &f)) return 0;

  HDC memory = CreateCompatibleDC(targetDc);
  if (!memory) return 0;
  BITMAP given{};
  // A DIB section reports non-null bmBits and is therefore not reused.
  const bool reuse = into && f.W > 0 && f.H > 0 && GetObject(into, sizeof(given), &given) == sizeof(given) &&
                     given.bmWidth == f.W && given.bmHeight == f.H && given.bmBitsPixel == 32 && !given.bmBits;
  // Made from the target DC, because a fresh memory DC holds a monochrome bitmap and would yield
  // another one.
  HBITMAP bitmap = reuse ? into : CreateCompatibleBitmap(targetDc, f.W, f.H);
  resultBitmap = bitmap;
  HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
  SetBkMode(memory, TRANSPARENT);
  SetBkMode(targetDc, TRANSPARENT);

  inWindow_ = false;
  PictureSize(incomingPicture, &sourceWidth_, &sourceHeight_);
  const RECT natural{0, 0, sourceWidth_, sourceHeight_};
  // The rectangle is exactly the picture's size, so modes 0 to 3 all place it unscaled at the
  // origin, mode 3 as a single tile.
  const int drawn = DrawPicture(memory, &natural, slide.fitMode);

  if (step < total)
    DispatchStep(targetDc, memory, &targetRect, slide.transitionCode, total, step);
  else
    FinishTransition(memory);

  // The bitmap must leave the DC before the caller can delete it or select it elsewhere.
  if (old) SelectObject(memory, old);
  DeleteDC(memory);
  return drawn;
}

// Counts first, then draws: length 3 gives 30 steps, so calls 1 to 30 return 1, the 30th already
// going to FinishTransition. Later calls render step 0 of 0, which dispatches nothing, and return
// 0.
int CImageSpecial::RunPreviewStep(bool inWindowVariant) {
  // Lengths are tenths of the animation; a length of 0 or below runs no steps.
  const uint64_t steps = slide.transitionLength > 0 ? 10ull * static_cast<uint64_t>(slide.transitionLength) : 0;
  // The product is formed in 64 bits and capped, as ten times a large length exceeds 32 bits.
  const auto n = static_cast<unsigned>(std::min<uint64_t>(steps, UINT_MAX));
  const bool running = slide.transitionCode != 0 && n != 0 && stepCount < n;
  if (running) ++stepCount;
  const unsigned total = running ? n : 0, step = running ? stepCount : 0;
  if (inWindowVariant) {
    RenderStepToWindow(total, step);
  } else {
    RenderStep(total, step);
    if (resultBitmap) DeleteObject(resultBitmap);
    resultBitmap = nullptr;
  }
  return running ? 1 : 0;
}

int CImageSpecial::NextTransitionStep() { return RunPreviewStep(false); }

// A hold length of 2 returns 1 for 20 calls, then 0 until SetTransition resets the count; holding
// forever leaves the count untouched.
int CImageSpecial::NextHoldTick() {
  if (holdForever) return 1;
  const uint64_t ticks = slide.holdLength > 0 ? 10ull * static_cast<uint64_t>(slide.holdLength) : 0;
  if (holdTicks >= ticks) return 0;
  ++holdTicks;
  return 1;
}

int CImageSpecial::DrawPicture(HDC dc, const RECT* rect, int fitMode) {
  int pw = 0, ph = 0;
  if (!dc || !rect || !PictureSize(incomingPicture, &pw, &ph)) return 0;
  // The callback runs once for modes 0 to 2 and once per visible tile for mode 3.
  return PlacePicture(dc, *rect, fitMode, pw, ph, [&](const RECT& d) {
    CGdiplusDrawing::DrawImageOnDC(dc, incomingPicture, d.left, d.top, d.right - d.left, d.bottom - d.top);
  });
}

RECT CImageSpecial::GetPictureRect(HDC dc, const RECT* target) {
  if (!target) return RECT{};
  int pw = 0, ph = 0;
  RECT placed = *target;
  if (!dc || !PictureSize(incomingPicture, &pw, &ph) || !PlaceRect(*target, slide.fitMode, pw, ph, &placed))
    return *target;
  return placed;
}

// Lets a step that redraws the picture itself, such as the zoom box, use the same source as the
// memory picture.
int CImageSpecial::DrawSource(HDC dc, const RECT* rect, int fitMode) {
  return inWindow_ ? DrawPictureInWindowRect(dc, rect, fitMode) : DrawPicture(dc, rect, fitMode);
}
