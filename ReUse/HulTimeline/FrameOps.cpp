// Picture steps of the compositions (see FrameOps.h).
#include "ReUse/HulTimeline/FrameOps.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/gdi/DcTarget.h"

namespace {
std::mutex g_hooksLock;
PlaybackHooks& Hooks() {
  static PlaybackHooks hooks;
  return hooks;
}
}  // namespace

PlaybackHooks& GetPlaybackHooks() { return Hooks(); }

void SetPlaybackHooks(const PlaybackHooks& hooks) {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  Hooks() = hooks;
}

namespace frameops {

using namespace Gdiplus;

Bitmap* CloneFull(Bitmap* b) {
  if (!b) return nullptr;
  return b->Clone(Rect(0, 0, static_cast<INT>(b->GetWidth()), static_cast<INT>(b->GetHeight())), b->GetPixelFormat());
}

Bitmap* Crop(Bitmap* frame, const StoredRectF& crop) {
  if (!frame || !(crop.Width > 0)) return frame;
  const float w = static_cast<float>(frame->GetWidth());
  const float h = static_cast<float>(frame->GetHeight());
  Bitmap* part = frame->Clone(RectF(w * crop.X / 100, h * crop.Y / 100, w * crop.Width / 100, h * crop.Height / 100),
                              frame->GetPixelFormat());
  delete frame;
  if (part && (part->GetLastStatus() != Ok || part->GetWidth() == 0 || part->GetHeight() == 0)) {
    delete part;
    return nullptr;
  }
  return part;
}

void Flip(Bitmap* frame, int flip) {
  if (!frame) return;
  if (flip == 1) frame->RotateFlip(RotateNoneFlipX);
  if (flip == 2) frame->RotateFlip(RotateNoneFlipY);
}

Bitmap* Rotate(Bitmap* frame, int degrees, int canvasW, int canvasH) {
  if (!frame || degrees <= 0 || canvasW <= 0 || canvasH <= 0) return frame;
  auto* canvas = new Bitmap(canvasW, canvasH, PixelFormat32bppARGB);
  {
    Graphics g(canvas);
    g.TranslateTransform(static_cast<REAL>(canvasW) / 2, static_cast<REAL>(canvasH) / 2);
    g.RotateTransform(static_cast<REAL>(degrees));
    g.TranslateTransform(-static_cast<REAL>(canvasW) / 2, -static_cast<REAL>(canvasH) / 2);
    g.DrawImage(frame, Rect(0, 0, canvasW, canvasH));
  }
  delete frame;
  return canvas;
}

void AdjustColors(Bitmap** frame, const ClipVideoConfig& config) {
  ColorAdjustment adjust;
  adjust.brightness = config.brightness;
  adjust.contrast = config.contrast;
  adjust.hue = config.hue;
  adjust.saturation = config.saturation;
  if (!frame || !*frame) return;
  if (!adjust.brightness && !adjust.contrast && !adjust.hue && !adjust.saturation) return;
  if (const auto& hook = GetPlaybackHooks().adjustFrameColors) hook(frame, adjust);
}

void DrawWithOpacity(Graphics* g, Bitmap* frame, const Rect& dest, float opacity) {
  if (!g || !frame) return;
  ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&m);
  g->DrawImage(frame, dest, 0, 0, static_cast<INT>(frame->GetWidth()), static_cast<INT>(frame->GetHeight()), UnitPixel,
               &attributes);
}

Bitmap* BitmapOf(HBITMAP bitmap) {
  return bitmap ? Bitmap::FromHBITMAP(bitmap, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))) : nullptr;
}

HBITMAP KeptPicture::Take(HDC like, int w, int h) {
  if (picture_ && w == w_ && h == h_) {
    HDC dc = CreateCompatibleDC(blankDC_ ? blankDC_ : like);
    if (!dc) return nullptr;
    HGDIOBJ old = SelectObject(dc, picture_);
    // A 32-bit picture's own pixels are zeroed where they lie; another through a copy of an all
    // zero picture of its kind, made the first time one is needed.
    gdi::DcTarget pixels;
    BITMAP info{};
    if (GetObject(picture_, sizeof(info), &info) == sizeof(info) && info.bmBitsPixel == 32 && !info.bmBits &&
        gdi::GetDcTarget(dc, &pixels) && !pixels.held && pixels.bits && pixels.width == w && pixels.height == h) {
      for (int y = 0; y < h; ++y) std::memset(pixels.bits + int64_t(y) * pixels.stride, 0, size_t(w) * 4);
    } else {
      if (!blankDC_) {
        blank_ = CreateCompatibleBitmap(dc, w, h);
        blankDC_ = blank_ ? CreateCompatibleDC(dc) : nullptr;
        if (blankDC_) blankOld_ = SelectObject(blankDC_, blank_);
      }
      if (!blankDC_) {
        SelectObject(dc, old);
        DeleteDC(dc);
        Release();
        return nullptr;
      }
      BitBlt(dc, 0, 0, w, h, blankDC_, 0, 0, SRCCOPY);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture_;
  }
  Release();
  picture_ = CreateCompatibleBitmap(like, w, h);
  if (!picture_) return nullptr;
  w_ = w;
  h_ = h;
  return picture_;
}

void KeptPicture::Release() {
  if (blankDC_) {
    SelectObject(blankDC_, blankOld_);
    DeleteDC(blankDC_);
  }
  if (blank_) DeleteObject(blank_);
  if (picture_) DeleteObject(picture_);
  picture_ = blank_ = nullptr;
  blankDC_ = nullptr;
  blankOld_ = nullptr;
  w_ = h_ = 0;
}

Bitmap* FitPicture(Bitmap* picture, int w, int h, PixelFormat format, std::unique_ptr<Bitmap>* fitted) {
  if (!picture || (static_cast<int>(picture->GetWidth()) == w && static_cast<int>(picture->GetHeight()) == h))
    return picture;
  *fitted = std::make_unique<Bitmap>(w, h, format);
  Graphics onFitted(fitted->get());
  onFitted.DrawImage(picture, Rect(0, 0, w, h));
  return fitted->get();
}

Bitmap* PixelsOf(HDC dc, HBITMAP bitmap) {
  // A 32-bit device bitmap's rows are what a copy through BitmapOf holds, byte for byte (GetDIBits
  // copies them as they are into a 32bppRGB picture of the same size).
  gdi::DcTarget pixels;
  if (!dc || !bitmap || !gdi::GetDcTarget(dc, &pixels) || pixels.held || !pixels.bits || pixels.stride <= 0 ||
      pixels.origin.x != 0 || pixels.origin.y != 0)
    return nullptr;
  BITMAP info{};
  if (GetObject(bitmap, sizeof(info), &info) != sizeof(info) || info.bmBitsPixel != 32 || info.bmBits ||
      info.bmWidth != pixels.width || info.bmHeight != pixels.height)
    return nullptr;
  auto* view = new (std::nothrow) Bitmap(pixels.width, pixels.height, pixels.stride, PixelFormat32bppRGB, pixels.bits);
  if (view && view->GetLastStatus() != Ok) {
    delete view;
    view = nullptr;
  }
  return view;
}

void DrawDcPicture(Graphics* g, HDC dc, HBITMAP bitmap, const Rect& d) {
  std::unique_ptr<Bitmap> picture(PixelsOf(dc, bitmap));
  if (!picture) picture.reset(BitmapOf(bitmap));
  if (picture) g->DrawImage(picture.get(), d);
}

void DrawTransitionStep(Graphics* g, HDC target, Bitmap* composed, const RECT& p, int64_t elapsed,
                        const TransitionRecord& transition, Bitmap* incoming, KeptPicture* kept,
                        KeptPicture* keptResult) {
  const auto& render = GetPlaybackHooks().renderTransition;
  const auto& renderInto = GetPlaybackHooks().renderTransitionInto;
  if (!g || !composed || (!render && !renderInto) || transition.duration <= 0) return;
  const Rect d(p.left, p.top, p.right - p.left, p.bottom - p.top);
  if (d.Width <= 0 || d.Height <= 0) return;
  // The transition engine changes what its target shows into its picture. With the next clip's
  // picture the target shows the clip that ends and the picture is the one that comes, so the
  // transition leads from the one into the other.
  // The transition lays its picture out at the picture's own size from the rectangle's corner: the
  // next clip's frame comes at its source size, so it is brought to the rectangle's size first.
  std::unique_ptr<Bitmap> fitted;
  incoming = FitPicture(incoming, d.Width, d.Height, composed->GetPixelFormat(), &fitted);
  // The step is drawn on a surface of its own, the rectangle's size, and then goes into G: the
  // target may be a device whose picture G covers afterwards (the still preview's window).
  HDC scratch = CreateCompatibleDC(target);
  HBITMAP surface = !scratch ? nullptr
                    : kept   ? kept->Take(target, d.Width, d.Height)
                             : CreateCompatibleBitmap(target, d.Width, d.Height);
  if (!surface) {
    if (scratch) DeleteDC(scratch);
    return;
  }
  HGDIOBJ old = SelectObject(scratch, surface);
  const RECT local{0, 0, d.Width, d.Height};
  {
    Graphics onScratch(scratch);
    const Rect whole(0, 0, d.Width, d.Height);
    if (incoming) {
      onScratch.DrawImage(composed, whole);
      composed = incoming;
    } else if (transition.toImage) {
      onScratch.DrawImage(transition.toImage.get(), whole);
    } else {
      SolidBrush black(Color(0xFF000000));
      onScratch.FillRectangle(&black, whole);
    }
  }
  const int step = static_cast<int>(elapsed * 100 / transition.duration);
  // The engine's result picture: the kept one when given (it is as clean as a new one), which
  // stays the kept one's.
  HBITMAP into = keptResult && renderInto ? keptResult->Take(target, d.Width, d.Height) : nullptr;
  const int code = transition.transitionIndex + 1;
  HBITMAP result = into || !render ? renderInto(scratch, composed, local, code, 100, step, into)
                                   : render(scratch, composed, local, code, 100, step);
  // The engine's result holds its whole picture: what shows once the steps have run out. Before
  // that the step is what the surface shows.
  if (step >= 100 && result) {
    SelectObject(scratch, result);
    DrawDcPicture(g, scratch, result, d);
  } else {
    DrawDcPicture(g, scratch, surface, d);
  }
  SelectObject(scratch, old);
  DeleteDC(scratch);
  if (result && result != into) DeleteObject(result);
  if (!kept) DeleteObject(surface);
}

bool DrawTransitionStepInPlace(Graphics* g, HDC dc, const RECT& p, int64_t elapsed, const TransitionRecord& transition,
                               Bitmap* incoming, KeptPicture* keptResult) {
  const auto& render = GetPlaybackHooks().renderTransition;
  const auto& renderInto = GetPlaybackHooks().renderTransitionInto;
  if (!g || !dc || !incoming || (!render && !renderInto) || transition.duration <= 0) return false;
  const int w = p.right - p.left, h = p.bottom - p.top;
  if (p.left != 0 || p.top != 0 || w <= 0 || h <= 0) return false;
  // G must put a picture drawn at D on the same pixels unchanged, as it does the step's surface.
  Matrix transform;
  Region clip;
  if (g->GetTransform(&transform) != Ok || !transform.IsIdentity() || g->GetClip(&clip) != Ok || !clip.IsInfinite(g))
    return false;
  gdi::DcTarget pixels;
  BITMAP info{};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (!bitmap || GetObject(bitmap, sizeof(info), &info) != sizeof(info) || info.bmBitsPixel != 32 ||
      !gdi::GetDcTarget(dc, &pixels) || pixels.held || pixels.clipped || pixels.origin.x != 0 || pixels.origin.y != 0 ||
      w > pixels.width || h > pixels.height)
    return false;
  // The incoming picture at D's size, in the format of the composed picture's view (PixelsOf).
  std::unique_ptr<Bitmap> fitted;
  incoming = FitPicture(incoming, w, h, PixelFormat32bppRGB, &fitted);
  const int step = static_cast<int>(elapsed * 100 / transition.duration);
  HBITMAP into = keptResult && renderInto ? keptResult->Take(dc, w, h) : nullptr;
  const int code = transition.transitionIndex + 1;
  const RECT local{0, 0, w, h};
  // The engine leaves its marks on the DC it draws on (its background mode): they go again.
  const int saved = SaveDC(dc);
  HBITMAP result = into || !render ? renderInto(dc, incoming, local, code, 100, step, into)
                                   : render(dc, incoming, local, code, 100, step);
  RestoreDC(dc, saved);
  // Past the last step the engine's result, its whole picture, is what shows.
  if (step >= 100 && result) {
    HDC scratch = CreateCompatibleDC(dc);
    if (scratch) {
      HGDIOBJ old = SelectObject(scratch, result);
      DrawDcPicture(g, scratch, result, Rect(0, 0, w, h));
      SelectObject(scratch, old);
      DeleteDC(scratch);
    }
  }
  if (result && result != into) DeleteObject(result);
  return true;
}

}  // namespace frameops
