#include "platform/imaging/PictureMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace imaging {

void KeepPictureMemory() {
#if defined(__GLIBC__)
  // Blocks below 32 MB come from the heap rather than a mapping of their own, and up to 256 MB
  // freed at its top stay there.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace imaging
