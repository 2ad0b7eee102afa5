// The overlays of the part pictures: the frame laid at 35 % opacity over one picture of the
// manager's part-picture list, whose token the block's first slot holds. The area is not used;
// the whole frame changes and comes out opaque.
#include <cstdint>
#include <new>
#include <vector>

#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;
using namespace fx;

namespace {

// Every overlay block: the part-picture list in the first slot, the rest zero.
const EffectParam kOverlayParams[] = {{"partImages", 0, ParamType::PartImagesRef}};

const EffectDesc kDescs[] = {
    {13, "EffectPartOverlay13", EffectPartOverlay13, 20, kOverlayParams},
    {20, "EffectPartOverlay7", EffectPartOverlay7, 20, kOverlayParams},
    {21, "EffectPartOverlay8", EffectPartOverlay8, 20, kOverlayParams},
    {22, "EffectPartOverlay9", EffectPartOverlay9, 20, kOverlayParams},
    {23, "EffectPartOverlay10", EffectPartOverlay10, 20, kOverlayParams},
    {24, "EffectPartOverlay11", EffectPartOverlay11, 20, kOverlayParams},
    {25, "EffectPartOverlay12", EffectPartOverlay12, 20, kOverlayParams},
    {26, "EffectPartOverlay14", EffectPartOverlay14, 20, kOverlayParams},
    {28, "EffectPartOverlay16", EffectPartOverlay16, 20, kOverlayParams},
    {29, "EffectPartOverlay18", EffectPartOverlay18, 20, kOverlayParams},
    {30, "EffectPartOverlay19", EffectPartOverlay19, 20, kOverlayParams},
    {31, "EffectPartOverlay20", EffectPartOverlay20, 20, kOverlayParams},
    {32, "EffectPartOverlay21", EffectPartOverlay21, 20, kOverlayParams},
    {33, "EffectPartOverlay22", EffectPartOverlay22, 20, kOverlayParams},
    {34, "EffectPartOverlay23", EffectPartOverlay23, 20, kOverlayParams},
    {35, "EffectPartOverlay24", EffectPartOverlay24, 20, kOverlayParams},
    {36, "EffectPartOverlay25", EffectPartOverlay25, 20, kOverlayParams},
    {37, "EffectPartOverlay26", EffectPartOverlay26, 20, kOverlayParams},
    {38, "EffectPartOverlay27", EffectPartOverlay27, 20, kOverlayParams},
    {39, "EffectPartOverlay28", EffectPartOverlay28, 20, kOverlayParams},
    {40, "EffectPartOverlay29", EffectPartOverlay29, 20, kOverlayParams},
    {41, "EffectPartOverlay30", EffectPartOverlay30, 20, kOverlayParams},
    {42, "EffectPartOverlay31", EffectPartOverlay31, 20, kOverlayParams},
    {43, "EffectPartOverlay32", EffectPartOverlay32, 20, kOverlayParams},
    {50, "EffectPartOverlay6", EffectPartOverlay6, 20, kOverlayParams},
    {76, "EffectPartOverlay1", EffectPartOverlay1, 20, kOverlayParams},
    {77, "EffectPartOverlay2", EffectPartOverlay2, 20, kOverlayParams},
    {78, "EffectPartOverlay3", EffectPartOverlay3, 20, kOverlayParams},
    {79, "EffectPartOverlay4", EffectPartOverlay4, 20, kOverlayParams},
    {80, "EffectPartOverlay33", EffectPartOverlay33, 20, kOverlayParams},
    {85, "EffectPartOverlay31Twin", EffectPartOverlay31Twin, 20, kOverlayParams},
    {86, "EffectPartOverlay5", EffectPartOverlay5, 20, kOverlayParams},
};

// The overlay of a 24-bit frame: drawn as 32-bit RGB words, as the drawing converts the rows it
// draws over and reads a 24-bit picture, in memory kept from call to call on the thread, instead of
// converting the whole frame at every drawing. The frame is read into words and the result written
// back on the cores; the picture is drawn at once, the frame laid over it in bands (at its own size
// each band's pixels are those of the drawing over the whole frame). False (nothing drawn) for a
// frame of another format.
bool BlendRgb24WithPicture(Bitmap* f, Image* picture) {
  if (f->GetPixelFormat() != PixelFormat24bppRGB) return false;
  const int W = WidthOf(f), H = HeightOf(f);
  BitmapData data{};
  if (W < 1 || H < 1 || !LockRows(f, data)) return false;
  if (data.Stride <= 0) {
    f->UnlockBits(&data);
    return false;
  }
  thread_local std::vector<uint32_t> frameWords, drawnWords;
  try {
    frameWords.resize(size_t(W) * size_t(H));
    drawnWords.resize(size_t(W) * size_t(H));
  } catch (const std::bad_alloc&) {
    f->UnlockBits(&data);
    return false;
  }
  // This thread's memory, read and written by the bands' threads through these.
  uint32_t* frame = frameWords.data();
  uint32_t* drawn = drawnWords.data();
  const auto bytes = [&](int y) { return static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride; };
  imaging::ParallelRows(H, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const BYTE* in = bytes(y);
      uint32_t* out = frame + ptrdiff_t(y) * W;
      uint32_t* black = drawn + ptrdiff_t(y) * W;
      for (int x = 0; x < W; ++x) {
        out[x] = 0xFF000000u | uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
        black[x] = 0xFF000000u;
      }
    }
  });
  if (picture) {
    Bitmap whole(W, H, W * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(drawn));
    if (whole.GetLastStatus() == Ok) {
      Graphics g(&whole);
      g.DrawImage(picture, Rect(0, 0, W, H));
    }
  }
  imaging::ParallelRows(H, [&](int begin, int end) {
    {
      Bitmap band(W, end - begin, W * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(drawn + ptrdiff_t(begin) * W));
      Bitmap copy(W, H, W * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(frame));
      if (band.GetLastStatus() == Ok && copy.GetLastStatus() == Ok) {
        Graphics g(&band);
        DrawImageWithAlpha(g, &copy, Rect(0, -begin, W, H), 0.35f);
      }
    }
    for (int y = begin; y < end; ++y) WordsToRgb24(drawn + ptrdiff_t(y) * W, bytes(y), W);
  });
  f->UnlockBits(&data);
  return true;
}

}  // namespace

std::span<const EffectDesc> PartOverlayEffectDescs() { return kDescs; }

Image* PartPicture(void* params, int index) {
  auto* list = static_cast<CPtrArray*>(
      CEffectReferences::Resolve(ParamToken(params, kOverlayParams[0]), EffectRefKind::PartImages));
  if (!list || index < 0 || index >= list->GetSize()) return nullptr;
  return static_cast<Image*>(list->GetAt(index));
}

void BlendWithPartImage(CDC*, RECT*, Bitmap** frame, Image* picture) {
  Bitmap* f = FrameOf(frame);
  if (!f || BlendRgb24WithPicture(f, picture)) return;
  const Rect whole(0, 0, WidthOf(f), HeightOf(f));
  std::unique_ptr<Bitmap> copy = CopyFrameToScratch(f);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  if (picture) g.DrawImage(picture, whole);
  if (copy) DrawImageWithAlpha(g, copy.get(), whole, 0.35f);
}

void BlendWithPartImageAt(CDC* dc, RECT* area, Bitmap** frame, void* params, int index) {
  BlendWithPartImage(dc, area, frame, PartPicture(params, index));
}

#define PART_OVERLAY(name, index)                                    \
  void name(CDC* dc, RECT* area, Bitmap** frame, void* params) {     \
    BlendWithPartImage(dc, area, frame, PartPicture(params, index)); \
  }

PART_OVERLAY(EffectPartOverlay1, 1)
PART_OVERLAY(EffectPartOverlay2, 2)
PART_OVERLAY(EffectPartOverlay3, 3)
PART_OVERLAY(EffectPartOverlay4, 4)
PART_OVERLAY(EffectPartOverlay5, 5)
PART_OVERLAY(EffectPartOverlay6, 6)
PART_OVERLAY(EffectPartOverlay7, 7)
PART_OVERLAY(EffectPartOverlay8, 8)
PART_OVERLAY(EffectPartOverlay9, 9)
PART_OVERLAY(EffectPartOverlay10, 10)
PART_OVERLAY(EffectPartOverlay11, 11)
PART_OVERLAY(EffectPartOverlay12, 12)
PART_OVERLAY(EffectPartOverlay13, 13)
PART_OVERLAY(EffectPartOverlay14, 14)
PART_OVERLAY(EffectPartOverlay16, 16)
PART_OVERLAY(EffectPartOverlay17, 17)
PART_OVERLAY(EffectPartOverlay18, 18)
PART_OVERLAY(EffectPartOverlay19, 19)
PART_OVERLAY(EffectPartOverlay20, 20)
PART_OVERLAY(EffectPartOverlay21, 21)
PART_OVERLAY(EffectPartOverlay22, 22)
PART_OVERLAY(EffectPartOverlay23, 23)
PART_OVERLAY(EffectPartOverlay24, 24)
PART_OVERLAY(EffectPartOverlay25, 25)
PART_OVERLAY(EffectPartOverlay26, 26)
PART_OVERLAY(EffectPartOverlay27, 27)
PART_OVERLAY(EffectPartOverlay28, 28)
PART_OVERLAY(EffectPartOverlay29, 29)

#undef PART_OVERLAY

void EffectPartOverlay30(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  BlendWithPartImageAt(dc, area, frame, params, 30);
}
void EffectPartOverlay31(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  BlendWithPartImageAt(dc, area, frame, params, 31);
}
void EffectPartOverlay32(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  BlendWithPartImageAt(dc, area, frame, params, 32);
}
void EffectPartOverlay33(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  BlendWithPartImageAt(dc, area, frame, params, 33);
}
void EffectPartOverlay31Twin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  EffectPartOverlay31(dc, area, frame, params);
}
