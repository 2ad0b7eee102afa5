// FCObjImage: the image object of the filter kit that the effect routines apply ImageStone-shaped
// filters to. Rows are stored top-down, 24 bits (blue, green, red) or 32 bits (blue, green, red,
// alpha) per pixel, without padding; pixel (x, y) counts y from the top.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/gdi/WinGdi.h"

class FCImageEffect;
class FCProgressObserver;
namespace Gdiplus {
class Bitmap;
}

class FCObjImage {
 public:
  FCObjImage() = default;
  virtual ~FCObjImage() = default;
  // A copy is made over the cores; it is empty when memory for it is missing.
  FCObjImage(const FCObjImage& other) { CopyFrom(other); }
  FCObjImage& operator=(const FCObjImage& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  FCObjImage(FCObjImage&&) noexcept = default;
  FCObjImage& operator=(FCObjImage&&) noexcept = default;

  // A new image of 24 or 32 bits filled with zero bytes; false (and empty) for another depth,
  // a size of 0 or a picture too large to hold.
  bool Create(int width, int height, int bpp);
  void Destroy();
  bool IsValidImage() const { return !m_bits.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int ColorBits() const { return m_bpp; }
  int GetPitch() const { return m_width * (m_bpp / 8); }
  // Row y from the top, or the pixel (x, y); null outside the image.
  BYTE* GetBits(int y);
  const BYTE* GetBits(int y) const;
  BYTE* GetBits(int x, int y);
  const BYTE* GetBits(int x, int y) const;
  bool IsInside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

  // Copies rows of 24 or 32 bits (blue, green, red[, alpha]) from memory, `stride` bytes apart
  // (negative for bottom-up rows), and back into memory at this image's depth: the exchange with
  // locked bitmap bits.
  bool CreateFromBits(int width, int height, int bpp, const BYTE* bits, ptrdiff_t stride);
  bool CopyToBits(BYTE* bits, ptrdiff_t stride) const;

  // The exchange with GDI+ bitmaps: a bitmap is read as 32 bits (its own alpha, 255 where it has
  // none); a new bitmap of this image is PixelFormat32bppARGB for 32 bits and PixelFormat24bppRGB
  // for 24, owned by the caller (null when the image is empty or the bitmap cannot be made).
  bool FromBitmap(Gdiplus::Bitmap* bitmap);
  Gdiplus::Bitmap* ToBitmap() const;

  // 24 bits to 32 with alpha 255, and 32 bits to 24 with alpha dropped; true when already there.
  bool ConvertTo32Bit();
  bool ConvertTo24Bit();
  // Resizes to width x height taking the nearest source pixel.
  bool Stretch(int width, int height);

  // Runs a filter over the image: nothing when the filter does not support the image.
  void ApplyEffect(FCImageEffect& effect, FCProgressObserver* progress = nullptr);

 private:
  bool ConvertTo(int bpp);
  void CopyFrom(const FCObjImage& other);

  // Memory for pixels. The blocks of whole pictures that are given back are kept, up to a limit,
  // for the next picture of the same size: a filter's copies and every frame of a clip take the
  // same sizes again, and fresh memory costs the system a page fault per page on first touch.
  static void* TakeBlock(size_t bytes);
  static void GiveBlock(void* block, size_t bytes);
  // A new image whose bytes are left for the caller to write (Create clears them).
  bool Allocate(int width, int height, int bpp);

  // Hands out memory without clearing it: every filler of an image writes all of its bytes, and
  // does so over the cores. Picture-sized blocks come from TakeBlock and go back to GiveBlock.
  template <typename T>
  struct UnclearedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <typename U>
    UnclearedAllocator(const UnclearedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(TakeBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { GiveBlock(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };

  std::vector<BYTE, UnclearedAllocator<BYTE>> m_bits;
  int m_width = 0, m_height = 0, m_bpp = 0;
};
