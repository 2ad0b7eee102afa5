#include "platform/imaging/ObjImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdiplus/gdiplus.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/Parallel.h"

namespace {

constexpr int kMaxSide = 1 << 16;
constexpr size_t kMaxPixels = size_t(1) << 28;

}  // namespace

bool FCObjImage::Create(int width, int height, int bpp) {
  Destroy();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (size_t(width) * size_t(height) > kMaxPixels || (bpp != 24 && bpp != 32)) return false;
  try {
    m_bits.assign(size_t(width) * height * (bpp / 8), 0);
  } catch (const std::bad_alloc&) {
    m_bits.clear();
    return false;
  }
  m_width = width;
  m_height = height;
  m_bpp = bpp;
  return true;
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
  if (stride < rowBytes && -stride < rowBytes) return false;
  FCObjImage img;
  if (!img.Create(width, height, bpp)) return false;
  for (int y = 0; y < height; ++y) std::memcpy(img.GetBits(y), bits + y * stride, size_t(rowBytes));
  *this = std::move(img);
  return true;
}

bool FCObjImage::CopyToBits(BYTE* bits, ptrdiff_t stride) const {
  if (!IsValidImage() || !bits) return false;
  for (int y = 0; y < m_height; ++y) std::memcpy(bits + y * stride, GetBits(y), size_t(GetPitch()));
  return true;
}

bool FCObjImage::FromBitmap(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return false;
  const int width = int(bitmap->GetWidth()), height = int(bitmap->GetHeight());
  FCObjImage img;
  if (!img.Create(width, height, 32)) return false;
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return false;
  for (int y = 0; y < height; ++y) {
    std::memcpy(img.GetBits(y), static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, size_t(width) * 4);
  }
  bitmap->UnlockBits(&data);
  *this = std::move(img);
  return true;
}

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
  for (int y = 0; y < m_height; ++y) {
    std::memcpy(static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, GetBits(y), size_t(GetPitch()));
  }
  bitmap->UnlockBits(&data);
  return bitmap;
}

bool FCObjImage::ConvertTo32Bit() { return ConvertTo(32); }
bool FCObjImage::ConvertTo24Bit() { return ConvertTo(24); }

bool FCObjImage::ConvertTo(int bpp) {
  if (!IsValidImage()) return false;
  if (m_bpp == bpp) return true;
  FCObjImage out;
  if (!out.Create(m_width, m_height, bpp)) return false;
  const int from = m_bpp / 8, to = bpp / 8;
  const BYTE* s = m_bits.data();
  BYTE* d = out.m_bits.data();
  for (size_t i = 0, n = size_t(m_width) * m_height; i < n; ++i, s += from, d += to) {
    std::memcpy(d, s, 3);
    if (to == 4) d[3] = 255;
  }
  *this = std::move(out);
  return true;
}

bool FCObjImage::Stretch(int width, int height) {
  if (!IsValidImage()) return false;
  if (width == m_width && height == m_height) return true;
  FCObjImage out;
  if (!out.Create(width, height, m_bpp)) return false;
  const int bytes = m_bpp / 8;
  for (int y = 0; y < height; ++y) {
    const int sy = std::min(int((int64_t(y) * m_height) / height), m_height - 1);
    BYTE* d = out.GetBits(y);
    for (int x = 0; x < width; ++x, d += bytes) {
      const int sx = std::min(int((int64_t(x) * m_width) / width), m_width - 1);
      std::memcpy(d, GetBits(sx, sy), size_t(bytes));
    }
  }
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
    for (int y = 0; y < m_height; ++y) {
      BYTE* p = GetBits(y);
      for (int x = 0; x < m_width; ++x, p += m_bpp / 8) effect.ProcessPixel(*this, x, y, p);
      if (progress && !progress->OnProgressUpdate(int((y + 1) * int64_t(100) / m_height))) break;
    }
  }
  effect.OnAfterProcess(*this);
}
