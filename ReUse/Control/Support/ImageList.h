// CImageList: a row of equal-sized images cut from bitmaps, drawn with a transparent mask colour
// and optionally blended with the system's selection colour (ILD_BLEND25, ILD_BLEND50).
#pragma once

#include <vector>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"

#include "platform/user/CommCtrl.h"  // the ILC_ and ILD_ flags

class CImageList {
 public:
  CImageList() = default;
  ~CImageList() { DeleteImageList(); }
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  HANDLE GetSafeHandle() const { return m_created ? reinterpret_cast<HANDLE>(const_cast<CImageList*>(this)) : nullptr; }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // Cuts the bitmap into images of the list's width; pixels of `mask` are transparent. The index
  // of the first image added, -1 on failure.
  int Add(CBitmap* bitmap, COLORREF mask);
  // Appends image `index` of another list.
  int AddFrom(const CImageList& other, int index);
  BOOL Draw(CDC* dc, int index, POINT p, UINT style) const;
  CSize GetImageSize() const { return CSize(m_cx, m_cy); }

 private:
  struct Image {
    std::vector<COLORREF> pixels;
    std::vector<bool> opaque;
  };
  int m_cx = 0, m_cy = 0;
  bool m_created = false;
  std::vector<Image> m_images;
};
