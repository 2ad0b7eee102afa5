/*
 * Holds a 24- or 32-bit picture in one block, rows from the top without padding, and fills,
 * copies, converts, scales and filters it. Sizes are checked in Allocate, which leaves the pixel
 * values unspecified, so its callers write them afterwards, sharing the rows over the cores.
 * Conversions and imports build a second image and move it in at the end, so a failure leaves the
 * present picture alone, whereas a failed Create or CopyFrom leaves an empty one. ApplyEffect runs
 * a filter's hooks around its pixel work.
 */
#include "platform/imaging/ObjImage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/gdiplus/detail/Pixels.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/Parallel.h"

namespace {

constexpr int kMaxSide = 1 << 16;
constexpr size_t kMaxPixels = size_t(1) << 28;

// Blocks from this size up are kept when given back, up to kKeptBytes in all.
constexpr size_t kKeptFrom = size_t(1) << 20;
// Room for three 1920 x 1080 images of 32 bits (8294400 bytes each, against 25165824); a fourth
// pushes out the oldest.
constexpr size_t kKeptBytes = size_t(24) << 20;

// The list runs from oldest to newest and bytes is the sum of its sizes; both are touched only
// with the lock held.
struct KeptBlocks {
  std::mutex lock;
  std::vector<std::pair<void*, size_t>> blocks;
  size_t bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: images may outlive static destruction
  return *kept;
}

}  // namespace

void* FCObjImage::TakeBlock(size_t bytes) {
  if (bytes >= kKeptFrom) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    for (size_t i = kept.blocks.size(); i-- > 0;) {
      // Only an exact size matches, since GiveBlock records whatever size it is told and a larger
      // block would upset the total. The block still holds its former contents.
      if (kept.blocks[i].second != bytes) continue;
      void* block = kept.blocks[i].first;
      kept.blocks.erase(kept.blocks.begin() + ptrdiff_t(i));
      kept.bytes -= bytes;
      return block;
    }
  }
  return ::operator new(bytes);
}

void FCObjImage::GiveBlock(void* block, size_t bytes) {
  if (!block) return;
  if (bytes >= kKeptFrom) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    // The oldest blocks make room for the newest.
    while (!kept.blocks.empty() && kept.bytes + bytes > kKeptBytes) {
      ::operator delete(kept.blocks.front().first);
      kept.bytes -= kept.blocks.front().second;
      kept.blocks.erase(kept.blocks.begin());
    }
    if (kept.bytes + bytes <= kKeptBytes) {
      try {
        // This may itself run out of memory; bytes is raised only after it succeeds, and otherwise
        // the block is freed below, so the total stays right.
        kept.blocks.emplace_back(block, bytes);
        kept.bytes += bytes;
        return;
      } catch (const std::bad_alloc&) {
      }
    }
  }
  ::operator delete(block);
}

// On failure the image is left empty. Memory that is too small is released before the resize, so
// old pixels are not copied across; when it is large enough they stay in place, which is why
// Create clears them itself.
bool FCObjImage::Allocate(int width, int height, int bpp) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      size_t(width) * size_t(height) > kMaxPixels || (bpp != 24 && bpp != 32)) {
    Destroy();
    return false;
  }
  const size_t bytes = size_t(width) * height * (bpp / 8);
  // The memory held is kept when it is large enough (an image filled again at the same size).
  if (m_bits.capacity() < bytes) Destroy();
  try {
    m_bits.resize(bytes);
  } catch (const std::bad_alloc&) {
    Destroy();
    return false;
  }
  m_width = width;
  m_height = height;
  m_bpp = bpp;
  return true;
}

bool FCObjImage::Create(int width, int height, int bpp) {
  if (!Allocate(width, height, bpp)) return false;
  imaging::ParallelRows(m_height, [this](int begin, int end) {
    std::memset(GetBits(begin), 0, size_t(GetPitch()) * size_t(end - begin));
  });
  return true;
}

void FCObjImage::CopyFrom(const FCObjImage& other) {
  if (!other.IsValidImage() || !Allocate(other.m_width, other.m_height, other.m_bpp)) {
    Destroy();
    return;
  }
  imaging::ParallelRows(m_height, [&](int begin, int end) {
    std::memcpy(GetBits(begin), other.GetBits(begin), size_t(GetPitch()) * size_t(end - begin));
  });
}

void FCObjImage::Destroy() {
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_width = m_height = m_bpp = 0;
}

BYTE* FCObjImage::GetBits(int y) {
  return IsValidImage() && y >= 0 && y < m_height ? m_bits.data() + size_t(y) * GetPitch() : nullptr;
}

const BYTE* FCObjImage::GetBits(int y) const {
  return IsValidImage() && y >= 0 && y < m_height ? m_bits.data() + size_t(y) * GetPitch() : nullptr;
}

BYTE* FCObjImage::GetBits(int x, int y) {
  return IsInside(x, y) ? m_bits.data() + size_t(y) * GetPitch() + size_t(x) * (m_bpp / 8) : nullptr;
}

const BYTE* FCObjImage::GetBits(int x, int y) const {
  return IsInside(x, y) ? m_bits.data() + size_t(y) * GetPitch() + size_t(x) * (m_bpp / 8) : nullptr;
}

bool FCObjImage::CreateFromBits(int width, int height, int bpp, const BYTE* bits, ptrdiff_t stride) {
  if (!bits) return false;
  const ptrdiff_t rowBytes = ptrdiff_t(width) * (bpp / 8);
  // A negative stride describes rows stored bottom up, with bits at the top row. A 24-bit row of
  // 10 pixels needs 30 bytes, so 32 and -32 pass and 28 is refused.
  if (stride < rowBytes && -stride < rowBytes) return false;
  FCObjImage img;
  if (!img.Allocate(width, height, bpp)) return false;
  imaging::ParallelRows(height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) std::memcpy(img.GetBits(y), bits + y * stride, size_t(rowBytes));
  });
  *this = std::move(img);
  return true;
}

bool FCObjImage::CopyToBits(BYTE* bits, ptrdiff_t stride) const {
  if (!IsValidImage() || !bits) return false;
  imaging::ParallelRows(m_height, [&](int begin, int end) {
    // Padding in the target rows is left as it was. The caller must supply rows of at least
    // GetPitch() bytes.
    for (int y = begin; y < end; ++y) std::memcpy(bits + y * stride, GetBits(y), size_t(GetPitch()));
  });
  return true;
}

bool FCObjImage::FromBitmap(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return false;
  const int width = int(bitmap->GetWidth()), height = int(bitmap->GetHeight());
  FCObjImage img;
  if (!img.Allocate(width, height, 32)) return false;
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data;
  if (bitmap->GetPixelFormat() == Gdiplus::PixelFormat24bppRGB) {
    // Locked in its own format and converted on the cores, as its lock as ARGB words converts it.
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &data) != Gdiplus::Ok)
      return false;
    const std::vector<Gdiplus::ARGB> none;
    imaging::ParallelRows(height, [&](int begin, int end) {
      Gdiplus::detail::ConvertBlock(static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(begin) * data.Stride, data.Stride,
                                    Gdiplus::PixelFormat24bppRGB, none, 0, img.GetBits(begin), img.GetPitch(),
                                    Gdiplus::PixelFormat32bppARGB, none, 0, width, end - begin);
    });
    bitmap->UnlockBits(&data);
    *this = std::move(img);
    return true;
  }
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return false;
  imaging::ParallelRows(height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::memcpy(img.GetBits(y), static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, size_t(width) * 4);
    }
  });
  // Scan0 is valid only while the bitmap is locked, so the unlock must follow the copying.
  bitmap->UnlockBits(&data);
  *this = std::move(img);
  return true;
}

// The caller owns the result and must delete it; null means no valid image, no memory, or a bitmap
// that could not be locked.
Gdiplus::Bitmap* FCObjImage::ToBitmap() const {
  if (!IsValidImage()) return nullptr;
  const Gdiplus::PixelFormat format = m_bpp == 32 ? Gdiplus::PixelFormat32bppARGB : Gdiplus::PixelFormat24bppRGB;
  auto* bitmap = new (std::nothrow) Gdiplus::Bitmap(m_width, m_height, format);
  if (!bitmap) return nullptr;
  Gdiplus::Rect all(0, 0, m_width, m_height);
  Gdiplus::BitmapData data;
  if (bitmap->GetLastStatus() != Gdiplus::Ok ||
      bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, format, &data) != Gdiplus::Ok) {
    delete bitmap;
    return nullptr;
  }
  imaging::ParallelRows(m_height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::memcpy(static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, GetBits(y), size_t(GetPitch()));
    }
  });
  bitmap->UnlockBits(&data);
  return bitmap;
}

bool FCObjImage::ConvertTo32Bit() { return ConvertTo(32); }
bool FCObjImage::ConvertTo24Bit() { return ConvertTo(24); }

bool FCObjImage::ConvertTo(int bpp) {
  if (!IsValidImage()) return false;
  if (m_bpp == bpp) return true;
  FCObjImage out;
  if (!out.Allocate(m_width, m_height, bpp)) return false;
  const int from = m_bpp / 8, to = bpp / 8;
  imaging::ParallelRows(m_height, [&](int begin, int end) {
    const BYTE* s = GetBits(begin);
    BYTE* d = out.GetBits(begin);
    for (size_t i = 0, n = size_t(m_width) * size_t(end - begin); i < n; ++i, s += from, d += to) {
      // Blue, green and red lie first in both layouts, so three bytes serve both directions; going
      // to 24 bits drops the alpha.
      std::memcpy(d, s, 3);
      if (to == 4) d[3] = 255;
    }
  });
  *this = std::move(out);
  return true;
}

bool FCObjImage::Stretch(int width, int height) {
  if (!IsValidImage()) return false;
  if (width == m_width && height == m_height) return true;
  FCObjImage out;
  if (!out.Allocate(width, height, m_bpp)) return false;
  const int bytes = m_bpp / 8;
  imaging::ParallelRows(height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      // Picks one source row without mixing: going from 4 rows to 2 reads 0 and 2, from 2 to 4
      // reads 0, 0, 1, 1. The product can pass the range of int, as 65535 * 65536 does.
      const int sy = std::min(int((int64_t(y) * m_height) / height), m_height - 1);
      BYTE* d = out.GetBits(y);
      for (int x = 0; x < width; ++x, d += bytes) {
        const int sx = std::min(int((int64_t(x) * m_width) / width), m_width - 1);
        std::memcpy(d, GetBits(sx, sy), size_t(bytes));
      }
    }
  });
  *this = std::move(out);
  return true;
}

void FCObjImage::ApplyEffect(FCImageEffect& effect, FCProgressObserver* progress) {
  if (!effect.IsSupport(*this)) return;
  effect.OnBeforeProcess(*this);
  if (effect.QueryProcessType() == FCImageEffect::PROCESS_TYPE_WHOLE) {
    effect.ProcessWholeImage(*this, progress);
  } else if (effect.RowsIndependent() && !progress) {
    imaging::ParallelRows(m_height, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        BYTE* p = GetBits(y);
        for (int x = 0; x < m_width; ++x, p += m_bpp / 8) effect.ProcessPixel(*this, x, y, p);
      }
    });
  } else {
    // Rows go in order on one thread, for filters that carry state from pixel to pixel, such as
    // the row jitter, and so that the observer is called on the caller's thread.
    for (int y = 0; y < m_height; ++y) {
      BYTE* p = GetBits(y);
      for (int x = 0; x < m_width; ++x, p += m_bpp / 8) effect.ProcessPixel(*this, x, y, p);
      // With 50 rows the first reports 2 and the last 100. Stopping leaves the rows below
      // unfiltered, and OnAfterProcess still runs so that a displacement filter frees its copy.
      if (progress && !progress->OnProgressUpdate(int((y + 1) * int64_t(100) / m_height))) break;
    }
  }
  effect.OnAfterProcess(*this);
}
