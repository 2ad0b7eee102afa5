// The orientation entries of photos, which say how a picture stored lying down is shown: the first
// input byte picks the reader of the rest: 0 a TIFF-shaped EXIF block, 1 a JPEG APP1 segment's
// data ("Exif\0\0" and a block), 2 a PNG file (its eXIf chunk), 3 a whole picture file as the
// editor loads a photo (the image layer's property item, and the picture turned as it says).
#include <cstdlib>
#include <memory>
#include <vector>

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
      std::unique_ptr<Gdiplus::Bitmap> shown(LoadPictureFile(fuzz::WriteScratchFile("photo.dat", rest, n)));
      if (!shown) break;  // memory ran out
      const bool sideways = orientation >= 5;
      if (shown->GetWidth() != (sideways ? stored->GetHeight() : stored->GetWidth()) ||
          shown->GetHeight() != (sideways ? stored->GetWidth() : stored->GetHeight()))
        std::abort();  // the shown picture is the stored one turned
      break;
    }
  }
  if (orientation > 8) std::abort();  // an entry is 1 to 8, or none
  return 0;
}
