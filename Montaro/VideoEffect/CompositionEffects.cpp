// Effects that rebuild the whole frame from pictures: the zoom into a sub-rectangle, the floor
// reflection over a part picture, the video wall and the tile grid. The area is not used; the
// wall and the grid overwrite it with the whole frame.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kZoomParams[] = {
    {"Left", 0, ParamType::Int32, 5},
    {"Top", 4, ParamType::Int32, 5},
    {"Width", 8, ParamType::Int32, 20},
    {"Height", 12, ParamType::Int32, 15},
};
const EffectParam kPartListParams[] = {{"partImages", 0, ParamType::PartImagesRef}};
// The wall and the grid size their loops by the level: held to the page's largest value.
const EffectParam kWallParams[] = {{"Level", 0, ParamType::Int32, 6, 1, 100}};
const EffectParam kGridParams[] = {{"Level", 0, ParamType::Int32, 4, 1, 100}};

const EffectDesc kDescs[] = {
    {5, "EffectZoomToRect", EffectZoomToRect, 16, kZoomParams},
    {16, "EffectFloorReflection", EffectFloorReflection, 20, kPartListParams},
    {27, "EffectGreyPartOverlay", EffectGreyPartOverlay, 20, kPartListParams},
    {52, "EffectVideoWall", EffectVideoWall, 4, kWallParams},
    {53, "EffectTileGrid", EffectTileGrid, 4, kGridParams},
};

// A thumbnail of the picture of w x h (both at least 1), or null.
std::unique_ptr<Image> Thumbnail(Image* picture, int w, int h) {
  if (!picture || w < 1 || h < 1) return nullptr;
  std::unique_ptr<Image> thumb(picture->GetThumbnailImage(static_cast<UINT>(w), static_cast<UINT>(h)));
  if (thumb && thumb->GetLastStatus() != Ok) thumb.reset();
  return thumb;
}

// Draws the picture into every cell of a grid of `rows` x `cols` cells of cw x ch over W x H; the
// last row and column take what is left of the frame.
void DrawCells(Graphics& g, Image* picture, int rows, int cols, int cw, int ch, int W, int H) {
  int y = 0;
  for (int i = 0; i < rows; ++i) {
    int rowHeight = i == rows - 1 ? H - y : ch;
    int x = 0;
    for (int j = 0; j < cols; ++j) {
      int cellWidth = j == cols - 1 ? W - x : cw;
      g.DrawImage(picture, x, y, cellWidth, rowHeight);
      x += cellWidth;
    }
    y += rowHeight;
  }
}

// DrawCells for cells of the picture's own size over a 32-bit ARGB or 24-bit RGB frame: each row of
// cells is drawn into its own band of the frame's rows, the bands on the cores. A picture drawn at
// its own size at a whole-pixel place neither scales nor mixes neighbours, so the pixels are those
// of the drawing over the whole frame. False (nothing drawn) when a cell is of another size than
// the picture or the frame is of another kind.
bool DrawCellsInBands(Bitmap* f, Image* picture, int rows, int cols, int cw, int ch, int W, int H) {
  if (rows < 1 || cols < 1 || W - (cols - 1) * cw != cw || H - (rows - 1) * ch != ch) return false;
  if (WidthOf(picture) != cw || HeightOf(picture) != ch) return false;
  BitmapData data{};
  if (!LockRows(f, data)) return false;
  // The picture is read by every band: each takes a copy of its own.
  imaging::ParallelRows(rows, [&](int begin, int end) {
    std::unique_ptr<Bitmap> own(static_cast<Bitmap*>(picture)->Clone(Rect(0, 0, cw, ch), PixelFormatDontCare));
    if (!own || own->GetLastStatus() != Ok) return;
    for (int i = begin; i < end; ++i) {
      Bitmap band = RowsOf(data, i * ch, ch);
      if (band.GetLastStatus() != Ok) continue;
      Graphics g(&band);
      for (int j = 0; j < cols; ++j) g.DrawImage(own.get(), j * cw, 0, cw, ch);
    }
  });
  f->UnlockBits(&data);
  return true;
}

// Draws the w x h 32-bit ARGB picture whose rows start at `pixels`, `stride` bytes apart, at its
// own size at (x, y) over a 32-bit ARGB or 24-bit RGB frame, in bands of the frame's rows on the
// cores: each band draws the picture moved up by the band's first row, which at a whole-pixel place
// gives each pixel as the drawing over the whole frame does. False (nothing drawn) for a frame of
// another kind.
bool DrawPictureInBands(Bitmap* f, BYTE* pixels, int stride, int w, int h, int x, int y) {
  BitmapData data{};
  if (!LockRows(f, data)) return false;
  imaging::ParallelRows(int(data.Height), [&](int begin, int end) {
    // The picture's rows that land in the band, seen through a picture of the band's own, which the
    // drawing only reads.
    const int first = std::max(begin, y), last = std::min(end, y + h);
    if (first >= last) return;
    Bitmap picture(w, last - first, stride, PixelFormat32bppARGB, pixels + ptrdiff_t(first - y) * stride);
    Bitmap band = RowsOf(data, begin, end - begin);
    if (picture.GetLastStatus() != Ok || band.GetLastStatus() != Ok) return;
    Graphics g(&band);
    g.DrawImage(&picture, x, first - begin, w, last - first);
  });
  f->UnlockBits(&data);
  return true;
}

// The frame's pixels as the drawing reads them, to be resized: an opaque 32-bit ARGB frame as it is
// (read as 32-bit RGB, which the drawing takes without looking for see-through pixels); a 32-bit
// ARGB frame with see-through pixels premultiplied, and a 24-bit frame as 32-bit RGB words, each
// converted on the cores into memory kept from call to call on the thread, as the drawing
// converts the whole frame into a copy of its own at every drawing.
class ResizeSource {
 public:
  // False when the frame cannot be read (then nothing is held).
  bool Open(Bitmap* f) {
    m_frame = f;
    const int W = WidthOf(f), H = HeightOf(f);
    const PixelFormat format = f->GetPixelFormat();
    if (format != PixelFormat32bppARGB && format != PixelFormat24bppRGB) return false;
    Rect all(0, 0, W, H);
    if (f->LockBits(&all, ImageLockModeRead, format, &m_lock) != Ok) return false;
    m_locked = true;
    if (m_lock.Stride <= 0) return false;
    bool opaque = format == PixelFormat32bppARGB;
    if (opaque) {
      std::atomic<bool> allOpaque{true};
      imaging::ParallelRows(H, [&](int begin, int end) {
        uint32_t every = 0xFF000000u;
        for (int y = begin; y < end && every == 0xFF000000u; ++y) {
          const auto* row =
              reinterpret_cast<const uint32_t*>(static_cast<BYTE*>(m_lock.Scan0) + ptrdiff_t(y) * m_lock.Stride);
          for (int x = 0; x < W; ++x) every &= row[x];
        }
        if ((every & 0xFF000000u) != 0xFF000000u) allOpaque = false;
      });
      opaque = allOpaque;
    }
    if (opaque) {
      m_scan0 = static_cast<BYTE*>(m_lock.Scan0);
      m_stride = m_lock.Stride;
      m_format = PixelFormat32bppRGB;
      return true;
    }
    thread_local std::vector<uint32_t> converted;
    try {
      converted.resize(size_t(W) * size_t(H));
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_format = format == PixelFormat24bppRGB ? PixelFormat32bppRGB : PixelFormat32bppPARGB;
    m_scan0 = reinterpret_cast<BYTE*>(converted.data());  // this thread's, written by the bands' threads
    m_stride = W * 4;
    std::atomic<bool> ok{true};
    imaging::ParallelRows(H, [&](int begin, int end) {
      Bitmap rows = RowsOf(m_lock, begin, end - begin);
      BitmapData out{};
      out.Scan0 = m_scan0 + ptrdiff_t(begin) * m_stride;
      out.Stride = m_stride;
      Rect band(0, 0, W, end - begin);
      if (rows.GetLastStatus() != Ok ||
          rows.LockBits(&band, ImageLockModeRead | ImageLockModeUserInputBuf, m_format, &out) != Ok) {
        ok = false;
        return;
      }
      rows.UnlockBits(&out);
    });
    return ok;
  }
  ~ResizeSource() { Close(); }
  // Lets the frame go; the pixels read are no longer to be used.
  void Close() {
    if (m_locked) m_frame->UnlockBits(&m_lock);
    m_locked = false;
  }

  int Width() const { return int(m_lock.Width); }
  int Height() const { return int(m_lock.Height); }
  // A picture over the pixels, for the drawing to read (one for each thread that draws).
  Bitmap Picture() const { return Bitmap(Width(), Height(), m_stride, m_format, m_scan0); }
  // The pixels as the drawing reads them: 32-bit words, Stride() bytes from row to row, in
  // Format() (32-bit RGB or premultiplied ARGB).
  const BYTE* Row(int y) const { return m_scan0 + ptrdiff_t(y) * m_stride; }
  int Stride() const { return m_stride; }
  PixelFormat Format() const { return m_format; }

 private:
  Bitmap* m_frame = nullptr;
  BitmapData m_lock{};
  bool m_locked = false;
  BYTE* m_scan0 = nullptr;
  int m_stride = 0;
  PixelFormat m_format = PixelFormat32bppRGB;
};

// How the wall resizes the frame: as a thumbnail (smooth two-way interpolation, replacing the
// pixels) or as the resize for the centre (smooth cubic interpolation, over the pixels).
enum class Resize { Thumbnail, Centre };

// Draws the frame resized to the w x h picture whose rows start at `rows`, `stride` bytes apart, as
// the thumbnail or the resize would draw it. The rows may be drawn in bands on the cores, each band
// drawing the whole frame moved up by the band's first row. The drawing samples the frame at
// fixed-point places; they stay the same under that move when the frame's rows per picture row
// (H / h) are a whole number of 256ths (as for the default wall on 1080p: 6 for the thumbnail, 1.5
// for the centre), which is when bands are used: else one band takes all rows.
void DrawResized(const ResizeSource& source, BYTE* rows, int stride, int w, int h, Resize kind) {
  const int W = source.Width(), H = source.Height();
  const auto draw = [&](int begin, int end) {
    Bitmap picture = source.Picture();
    Bitmap band(w, end - begin, stride, PixelFormat32bppARGB, rows + ptrdiff_t(begin) * stride);
    if (picture.GetLastStatus() != Ok || band.GetLastStatus() != Ok) return;
    Graphics g(&band);
    if (kind == Resize::Thumbnail) {
      g.SetInterpolationMode(InterpolationModeHighQualityBilinear);
      g.SetCompositingMode(CompositingModeSourceCopy);
      g.DrawImage(&picture, Rect(0, -begin, w, h), 0, 0, W, H, UnitPixel);
    } else {
      g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
      g.DrawImage(&picture, 0, -begin, w, h);
    }
  };
  if (int64_t(H) * 256 % h == 0) {
    imaging::ParallelRows(h, draw);
  } else {
    draw(0, h);
  }
}

// The wall's thumbnail of the frame, w x h, as Thumbnail makes it: a clear 32-bit ARGB picture
// with the frame drawn over it.
std::unique_ptr<Image> WallThumbnail(const ResizeSource& source, int w, int h) {
  if (w < 1 || h < 1) return nullptr;
  auto thumb = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  if (thumb->GetLastStatus() != Ok) return nullptr;
  Rect all(0, 0, w, h);
  BitmapData data{};
  if (thumb->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok) return nullptr;
  DrawResized(source, static_cast<BYTE*>(data.Scan0), data.Stride, w, h, Resize::Thumbnail);
  thumb->UnlockBits(&data);
  return thumb;
}

// The frame resized smoothly to w x h as the resize of pictures makes it, into `pixels`: drawn over
// clear pixels for a 32-bit frame, over opaque black for a 24-bit one (the resize's picture starts
// as an empty picture of the frame's format, made 32-bit). False when memory is missing.
bool CentrePicture(const ResizeSource& source, bool rgb24, int w, int h, std::vector<uint32_t>& pixels) {
  try {
    pixels.assign(size_t(w) * size_t(h), rgb24 ? 0xFF000000u : 0u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  DrawResized(source, reinterpret_cast<BYTE*>(pixels.data()), w * 4, w, h, Resize::Centre);
  return true;
}

// The wall as it is drawn over a frame of another format than 32-bit ARGB or 24-bit RGB: a
// thumbnail in every cell, the frame resized over the inner cells.
void DrawWallAtOnce(Bitmap* f, int n, int cols, int cw, int ch, int W, int H) {
  std::unique_ptr<Image> thumb = Thumbnail(f, cw, ch);
  if (!thumb) return;
  std::unique_ptr<Bitmap> centre;
  if (n > 2) {
    Bitmap* made = nullptr;
    CGdiplusDrawing::ResizeImage(f, cw * n, (n - 2) * ch, &made);
    centre.reset(made);
  }
  Graphics g(f);
  DrawCells(g, thumb.get(), n, cols, cw, ch, W, H);
  thumb.reset();
  if (centre) g.DrawImage(centre.get(), cw, ch, cw * n, (n - 2) * ch);
}

// The floor reflection drawn in bands of the frame's rows on the cores: the frame over the upper
// two thirds, and over the lower third the part picture with the frame turned upside down laid
// over it at 35%, each over black. The frame is read once as the drawing reads it, upright and
// turned, into memory kept from call to call on the thread; every band draws it whole, moved up by
// the band's first row, which samples the same places as the drawing over the whole frame when the
// frame's rows per drawn row are a whole number of 256ths (as on 1080p: 1.5 and 3). The part
// picture, of any size, is drawn over the whole lower third at once between the two. False
// (nothing drawn) for other sizes or a frame other than 32-bit ARGB or 24-bit RGB.
bool DrawFloorInBands(Bitmap* f, Image* picture) {
  const int W = WidthOf(f), H = HeightOf(f);
  const int upperH = H * 2 / 3, lowerH = H - upperH;
  if (W < 1 || upperH < 1 || lowerH < 1) return false;
  if (int64_t(H) * 256 % upperH != 0 || int64_t(H) * 256 % lowerH != 0) return false;
  thread_local std::vector<uint32_t> upright, turned;
  PixelFormat format = PixelFormat32bppRGB;
  // This thread's memory, written and read by the bands' threads through these.
  uint32_t* up = nullptr;
  uint32_t* down = nullptr;
  {
    ResizeSource source;
    if (!source.Open(f)) return false;
    format = source.Format();
    try {
      upright.resize(size_t(W) * size_t(H));
      turned.resize(size_t(W) * size_t(H));
    } catch (const std::bad_alloc&) {
      return false;
    }
    up = upright.data();
    down = turned.data();
    imaging::ParallelRows(H, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const BYTE* row = source.Row(y);
        std::memcpy(up + ptrdiff_t(y) * W, row, size_t(W) * 4);
        std::memcpy(down + ptrdiff_t(H - 1 - y) * W, row, size_t(W) * 4);
      }
    });
  }
  BitmapData data{};
  if (!LockRows(f, data)) return false;
  // A 24-bit frame is drawn as 32-bit RGB words, as the drawing converts the rows it draws over,
  // into memory kept on the thread, and written back once at the end.
  const bool rgb24 = f->GetPixelFormat() == PixelFormat24bppRGB;
  thread_local std::vector<uint32_t> words;
  uint32_t* drawn = nullptr;
  if (rgb24) {
    try {
      words.resize(size_t(W) * size_t(H));
    } catch (const std::bad_alloc&) {
      f->UnlockBits(&data);
      return false;
    }
    drawn = words.data();
  }
  const auto rowsOf = [&](int top, int height) {
    return rgb24 ? Bitmap(W, height, W * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(drawn + ptrdiff_t(top) * W))
                 : RowsOf(data, top, height);
  };
  imaging::ParallelRows(H, [&](int begin, int end) {
    Bitmap band = rowsOf(begin, end - begin);
    if (band.GetLastStatus() != Ok) return;
    Graphics g(&band);
    g.Clear(Color(0xFF000000));
    if (begin >= upperH) return;
    Bitmap frameUp(W, H, W * 4, format, reinterpret_cast<BYTE*>(up));
    g.DrawImage(&frameUp, Rect(0, -begin, W, upperH));
  });
  if (picture) {
    Bitmap whole = rowsOf(0, H);
    if (whole.GetLastStatus() == Ok) {
      Graphics g(&whole);
      g.DrawImage(picture, Rect(0, upperH, W, lowerH));
    }
  }
  imaging::ParallelRows(lowerH, [&](int begin, int end) {
    Bitmap band = rowsOf(upperH + begin, end - begin);
    if (band.GetLastStatus() != Ok) return;
    Graphics g(&band);
    Bitmap frameDown(W, H, W * 4, format, reinterpret_cast<BYTE*>(down));
    DrawImageWithAlpha(g, &frameDown, Rect(0, -begin, W, lowerH), 0.35f);
  });
  if (rgb24) {
    imaging::ParallelRows(H, [&](int begin, int end) {
      for (int y = begin; y < end; ++y)
        WordsToRgb24(drawn + ptrdiff_t(y) * W, static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, W);
    });
  }
  f->UnlockBits(&data);
  return true;
}

}  // namespace

std::span<const EffectDesc> CompositionEffectDescs() { return kDescs; }

void EffectZoomToRect(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const double W = WidthOf(f), H = HeightOf(f);
  RectF region(static_cast<REAL>(W * ParamInt(params, kZoomParams[0]) / 100),
               static_cast<REAL>(H * ParamInt(params, kZoomParams[1]) / 100),
               static_cast<REAL>(W * ParamInt(params, kZoomParams[2]) / 100),
               static_cast<REAL>(H * ParamInt(params, kZoomParams[3]) / 100));
  std::unique_ptr<Bitmap> clone(f->Clone(region, f->GetPixelFormat()));
  if (!clone || clone->GetLastStatus() != Ok) return;
  Graphics g(f);
  g.DrawImage(clone.get(), 0, 0, WidthOf(f), HeightOf(f));
}

void EffectFloorReflection(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  Image* picture = PartPicture(params, 34);
  if (DrawFloorInBands(f, picture)) return;
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  const Rect upper(0, 0, W, H * 2 / 3);
  const Rect lower(0, upper.Y + upper.Height, W, H - upper.Height);
  if (copy) g.DrawImage(copy.get(), upper);
  if (picture) g.DrawImage(picture, lower);
  if (!copy) return;
  copy->RotateFlip(RotateNoneFlipY);
  DrawImageWithAlpha(g, copy.get(), lower, 0.35f);
}

// The thumbnail and the centre picture are both made from the frame before anything is drawn on
// it, so no copy of the frame is needed; the rows of cells and the centre are drawn in bands over
// the cores.
void EffectVideoWall(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  const int n = ParamInt(params, kWallParams[0]);
  const int cols = n + 2, cw = W / cols, ch = H / n;
  if (cw < 1 || ch < 1) return;
  ResizeSource source;
  if (!source.Open(f)) {
    source.Close();
    if (f->GetPixelFormat() != PixelFormat32bppARGB && f->GetPixelFormat() != PixelFormat24bppRGB)
      DrawWallAtOnce(f, n, cols, cw, ch, W, H);
    return;
  }
  std::unique_ptr<Image> thumb = WallThumbnail(source, cw, ch);
  if (!thumb) return;
  // The whole picture for the inner cells, leaving a ring of cells around it. Its pixels are kept
  // from call to call on each thread: fresh memory of that size is mapped page by page as it is
  // first written, which took longer than the drawing.
  thread_local std::vector<uint32_t> centre;
  const int centreW = cw * n, centreH = (n - 2) * ch;
  const bool hasCentre =
      n > 2 && CentrePicture(source, f->GetPixelFormat() == PixelFormat24bppRGB, centreW, centreH, centre);
  source.Close();
  if (!DrawCellsInBands(f, thumb.get(), n, cols, cw, ch, W, H)) {
    Graphics g(f);
    DrawCells(g, thumb.get(), n, cols, cw, ch, W, H);
  }
  thumb.reset();
  if (hasCentre) DrawPictureInBands(f, reinterpret_cast<BYTE*>(centre.data()), centreW * 4, centreW, centreH, cw, ch);
}

void EffectTileGrid(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  const int n = ParamInt(params, kGridParams[0]);
  const int cw = W / n, ch = H / n;
  std::unique_ptr<Image> thumb = Thumbnail(f, cw, ch);
  if (!thumb) return;
  Graphics g(f);
  DrawCells(g, thumb.get(), n, n, cw, ch, W, H);
}

void EffectGreyPartOverlay(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  // The frame turned grey by the image kit over black, then laid over part picture 15.
  const Rect whole(0, 0, WidthOf(f), HeightOf(f));
  if (std::unique_ptr<PixelLock> lock = LockForFastPass(f, whole)) {
    MapAreaPixels(*lock, [](uint32_t c) {
      const uint32_t grey = imaging::Grey(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
      return grey << 16 | grey << 8 | grey;
    });
    lock.reset();
    BlendWithPartImage(dc, area, frame, PartPicture(params, 15));
    return;
  }
  const bool drawn = HandlePass(
      f, whole, whole,
      [](CxImageManager& m) {
        if (m.m_image) m.m_image->GrayScale();
      },
      true);
  if (drawn) BlendWithPartImage(dc, area, frame, PartPicture(params, 15));
}

namespace {

const EffectParam kOctagonInsetParams[] = {{"Level", 0, ParamType::Int32, 4, 1, 100}};
const EffectParam kSequenceParams[] = {
    {"Left", 0, ParamType::Int32, 0},
    {"Top", 4, ParamType::Int32, 0},
    {"Right", 8, ParamType::Int32, 0},
    {"Bottom", 12, ParamType::Int32, 0},
    {"partImages", 16, ParamType::PartImagesRef},
    {"Count", 20, ParamType::Int32, 0},
    {"Index", 24, ParamType::Int32, 0},
};

}  // namespace

void EffectStretchAreaToFrame(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const std::unique_ptr<Bitmap> clone = CopyRect(f, ClipArea(area, WidthOf(f), HeightOf(f)));
  if (!clone) return;
  Graphics g(f);
  g.DrawImage(clone.get(), 0, 0, WidthOf(f), HeightOf(f));
}

void EffectTexturedOctagon(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const Rect a = AreaRect(area);
  const int n = ParamInt(params, kOctagonInsetParams[0]);
  if (a.Width <= 0 || a.Height <= 0) return;
  std::unique_ptr<Image> thumb = Thumbnail(f, a.Width, a.Height);
  if (!thumb) return;
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  const REAL l = static_cast<REAL>(a.X), t = static_cast<REAL>(a.Y);
  const REAL r = static_cast<REAL>(a.X + a.Width), b = static_cast<REAL>(a.Y + a.Height);
  const REAL i1 = static_cast<REAL>(a.Width / n), i2 = static_cast<REAL>(2 * a.Width / n);
  const PointF points[8] = {{l + i2, t + i1}, {r - i2, t + i1}, {r - i1, t + i2}, {r - i1, b - i2},
                            {r - i2, b - i1}, {l + i2, b - i1}, {l + i1, b - i2}, {l + i1, t + i2}};
  GraphicsPath path;
  path.AddLines(points, 8);
  path.CloseFigure();
  TextureBrush brush(thumb.get(), WrapModeTile);
  brush.TranslateTransform(l, t);
  g.FillPath(&brush, &path);
}

void DrawPictureSequence(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !params) return;
  const int count = ParamInt(params, kSequenceParams[5]);
  const int index = ParamInt(params, kSequenceParams[6]);
  auto* list = static_cast<CPtrArray*>(
      CEffectReferences::Resolve(ParamToken(params, kSequenceParams[4]), EffectRefKind::PartImages));
  if (list && index >= 0 && index < count && index < list->GetSize()) {
    if (auto* picture = static_cast<Image*>(list->GetAt(index))) {
      const int l = ParamInt(params, kSequenceParams[0]), t = ParamInt(params, kSequenceParams[1]);
      Graphics g(f);
      g.DrawImage(picture,
                  Rect(l, t, ParamInt(params, kSequenceParams[2]) - l, ParamInt(params, kSequenceParams[3]) - t));
    }
  }
  if (index < count) SetParamInt(params, kSequenceParams[6], index + 1);
}
