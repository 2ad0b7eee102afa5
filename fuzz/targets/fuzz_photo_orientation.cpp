// The orientation entries of photos, which say how a picture stored lying down is shown: the first
// input byte picks the reader of the rest: 0 a TIFF-shaped EXIF block, 1 a JPEG APP1 segment's
// data ("Exif\0\0" and a block), 2 a PNG file (its eXIf chunk), 3 a whole picture file as the
// editor loads a photo (the image layer's property item, and the picture turned as it says), and
// as a list of files keeps it within a bound.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ReUse/HulFFMpeg/PictureTurn.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdiplus/MemStream.h"
#include "platform/gdiplus/detail/ExifOrientation.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 4;
  const BYTE* rest = data + 1;
  const size_t n = size - 1;
  WORD orientation = 0;
  switch (mode) {
    case 0: orientation = Gdiplus::detail::TiffOrientation(rest, n); break;
    case 1: orientation = Gdiplus::detail::ExifSegmentOrientation(rest, n); break;
    case 2: orientation = Gdiplus::detail::PngOrientation(rest, n); break;
    default: {
      // Files the picture codecs read (the media libraries, not bound here, are left out): the
      // photo as the editor loads it is the stored picture turned as its entry says.
      IStream* stream = SHCreateMemStream(rest, UINT(n));
      if (!stream) return 0;
      std::unique_ptr<Gdiplus::Bitmap> stored(Gdiplus::Bitmap::FromStream(stream));
      stream->Release();
      if (!stored || stored->GetLastStatus() != Gdiplus::Ok || stored->GetWidth() == 0) break;
      const UINT size = stored->GetPropertyItemSize(Gdiplus::PropertyTagOrientation);
      std::vector<uint64_t> buffer(size / 8 + 1);
      auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
      if (size && stored->GetPropertyItem(Gdiplus::PropertyTagOrientation, size, item) == Gdiplus::Ok)
        orientation = *static_cast<const WORD*>(item->value);
      const CString path = fuzz::WriteScratchFile("photo.dat", rest, n);
      std::unique_ptr<Gdiplus::Bitmap> shown(LoadPictureFile(path));
      if (!shown) break;  // memory ran out
      const bool sideways = orientation >= 5;
      const UINT shownW = sideways ? stored->GetHeight() : stored->GetWidth();
      const UINT shownH = sideways ? stored->GetWidth() : stored->GetHeight();
      if (shown->GetWidth() != shownW || shown->GetHeight() != shownH)
        std::abort();  // the shown picture is the stored one turned
      // Kept within a bound, as a list keeps it: read reduced where the codec can, then turned and
      // reduced to the shown picture fitted within the bound.
      constexpr int kBound = 24;
      std::unique_ptr<Gdiplus::Bitmap> kept(LoadPictureFile(path, kBound, kBound));
      if (!kept) break;  // memory ran out
      const PictureSize fitted = FittedPictureSize(int(shownW), int(shownH), kBound, kBound);
      // A picture read reduced has its sides rounded up: its fit is at most a pixel off.
      if (std::abs(int(kept->GetWidth()) - fitted.width) > 1 || std::abs(int(kept->GetHeight()) - fitted.height) > 1 ||
          kept->GetWidth() > UINT(kBound) || kept->GetHeight() > UINT(kBound))
        std::abort();
      break;
    }
  }
  if (orientation > 8) std::abort();  // an entry is 1 to 8, or none
  return 0;
}
