// The orientation entry of a photo (tag 0x0112 of the first directory of its EXIF block): how the
// stored picture is turned or mirrored to be shown, 1 to 8. A phone stores a picture taken upright
// lying down and says so here; GDI+ hands the entry over as a property item and leaves turning the
// picture to its caller. The readers take outside data: every offset is checked against the bytes
// given, and no count read from the data makes them look further than those bytes.
#pragma once

#include <cstddef>

#include "platform/base/WinTypes.h"

namespace Gdiplus::detail {

// The entry of a TIFF-shaped block (a TIFF file, or the body of an EXIF block after its "Exif\0\0"
// mark): a SHORT of 1 to 8 in the first directory; 0 when there is none or it holds another value.
WORD TiffOrientation(const BYTE* data, size_t size);
// The entry of an APP1 segment's data (as a JPEG file keeps it): "Exif\0\0" and a TIFF-shaped block.
WORD ExifSegmentOrientation(const BYTE* data, size_t size);
// The entry of a PNG file's eXIf chunk; 0 without one.
WORD PngOrientation(const BYTE* data, size_t size);

}  // namespace Gdiplus::detail
