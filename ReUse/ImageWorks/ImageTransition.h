// CImageSpecial: one step of a picture transition. The incoming picture is revealed over what the
// target device context already shows, in a shape that grows with the step k of n steps.
//
// Codes: 1-4 edge wipes, 5-6 blinds, 7 block dissolve, 8-11 diagonal wipes, 12-15 splits, 16-21
// sweeps, 22-26 zoom boxes, 27-32 shape clips, 33-34 ellipses, 35-42 slides, 43 cross-fade, 44
// colour-matrix fade; 45-91 and every other code draw nothing. A transition list index i is drawn
// as code i + 1.
//
// A step makes a memory picture of the target rectangle's size holding the incoming picture at its
// natural size at the memory origin (the result bitmap, which the caller deletes), then copies
// parts of it to the target DC, clipped by the step's shape and by the target rectangle; the target
// DC's own clip is restored afterwards. Steps with k >= n touch nothing but the memory picture.
//
// The window variant (a window of its own, a margin and a picture read through the OLE picture
// loader) draws the same steps into the window's client area.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ReUse/ImageWorks/DataList.h"
#include "ReUse/ImageWorks/OlePicture.h"
#include "platform/base/base.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdiplus/gdiplus.h"

class CImageSpecial {
 public:
  CImageSpecial();
  ~CImageSpecial();
  CImageSpecial(const CImageSpecial&) = delete;
  CImageSpecial& operator=(const CImageSpecial&) = delete;

  // ---- Drawing on a device context ----
  // Stores the DC that dc points to, the picture (not owned) and a copy of the rectangle.
  int SetTarget(HDC* dc, Gdiplus::Image* picture, const RECT* rect);
  // Sets the slide's fit mode, transition code and length, and starts the animation again.
  CImageSpecial* SetTransition(int fitMode, int code, int length);
  // Draws step `step` of `total`. Leaves a new bitmap in resultBitmap at every call (the caller
  // deletes it; null when the target rectangle is empty of meaning or too large). Returns 1 when
  // the picture was drawn into the memory picture, 0 otherwise.
  int RenderStep(unsigned total, unsigned step);
  // RenderStep into `into` when it is a 32-bit picture of the target rectangle's size, every byte
  // zero as a new one's and selected into no DC (a picture kept from one step to the next):
  // resultBitmap is then `into`, which stays the caller's. Otherwise as RenderStep.
  int RenderStepInto(unsigned total, unsigned step, HBITMAP into);
  // The preview animation: steps 1 to 10 x the transition length (1 while it runs), then the hold
  // of 10 x the hold length ticks (1 while holding).
  int NextTransitionStep();
  int NextHoldTick();
  // Draws the picture into the rectangle by fit mode 0 (centre), 1 (fit, keep aspect), 2
  // (stretch) or 3 (tile from the DC origin). 1 when drawn.
  int DrawPicture(HDC dc, const RECT* rect, int fitMode);
  // Where DrawPicture would place the picture by the slide's fit mode (mode 3: the tile
  // rectangle); the target rectangle itself when that cannot be told.
  RECT GetPictureRect(HDC dc, const RECT* target);

  // ---- Drawing in a window of its own ----
  int SetWindow(HWND window);
  int OpenSlide(const SlideRecord* slide, int margin, int extra);
  int RenderStepToWindow(unsigned total, unsigned step);
  int NextTransitionStepInWindow();
  int StepWindowTimedHold();
  int StepWindowHoldForever();
  int StepWindow();
  int DrawPictureInWindowRect(HDC dc, const RECT* rect, int fitMode);
  int LoadPictureFromResource(UINT id);
  int LoadPictureFromFile(const char* path);
  // Reads the open file from its position to its end, 4096 bytes at a time.
  int LoadPictureFromFileObject(CFile* file);
  // The bytes read from a file, as a stream.
  int LoadPictureFromArchive(const BYTE* data, UINT size);
  int LoadPictureFromStream(IStream* stream);
  void ReleasePicture();
  BOOL GetPictureHimetricSize(SIZE* size);
  // Through the DC's pixels per inch, or the screen's when dc is null.
  BOOL GetPicturePixelSize(HDC dc, SIZE* size);
  int DrawIPicture(HDC dc, const RECT* rect);
  // With a non-zero flag: a random permutation of 0 to 399 in the order table.
  void FillRandomOrder(int flag);

  // ---- State ----
  HBITMAP resultBitmap = nullptr;  // made by the last RenderStep; the caller deletes it
  int status = 0;
  void* reserved = nullptr;
  HWND window = nullptr;
  IPicture* loadedPicture = nullptr;  // the window variant's picture
  SlideRecord slide{};
  int margin = 0;
  int extra = 0;
  int order[400] = {};
  uint32_t stepCount = 0;
  uint32_t holdTicks = 0;
  BOOL holdForever = FALSE;
  HDC targetDc = nullptr;
  RECT targetRect{};
  Gdiplus::Image* incomingPicture = nullptr;  // not owned

 private:
  // The step routines, each drawing on the target DC from the memory DC when k < n.
  void RenderWipeOrSweep(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderBlinds(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderBlockDissolve(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderZoomBox(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderShapeClip(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderEllipse(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderSlide(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderCrossFade(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderExtendedTransition(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderColorMatrixFade(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void RenderReservedTransition(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void FinishTransition(HDC memory);
  // Codes 1 to 43 (and 44 and above through RenderExtendedTransition), clipped to the rectangle.
  void DispatchStep(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  void DispatchStepInRect(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k);
  // Draws the picture of the variant in use into a rectangle by the fit mode.
  int DrawSource(HDC dc, const RECT* rect, int fitMode);
  int RunPreviewStep(bool inWindow);

  // The size of the memory picture's source: the incoming picture (or, in a window, the memory
  // bitmap) in pixels.
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  bool inWindow_ = false;
};

// The block dissolve's state, shared by every transition of the process: the block grid, the
// blocks not yet picked (pool) and those picked so far in their order. Guarded by
// g_dissolveLock. A step goes on from it when it is of the same grid and not yet past the step;
// otherwise the grid starts afresh.
extern std::mutex g_dissolveLock;
extern bool g_dissolveActive;
extern int g_dissolveRows;
extern int g_dissolveCols;
extern int g_dissolveRemaining;
extern std::vector<int> g_dissolvePool;
extern std::vector<unsigned> g_dissolveOrder;
extern int g_dissolvePickedCount;
// Clears the state, as a dissolve that has picked every block does at its last step.
void ReleaseBlockDissolve();

// A logical palette of the screen's colours (at most 256 entries), kept in g_systemPalette.
HPALETTE CreateSystemPalette();
extern HPALETTE g_systemPalette;
