#include "platform/base/GlobalMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size and lock count in front of its bytes.
struct BlockHeader {
  SIZE_T size;
  LONG locks;
  DWORD magic;
};
constexpr DWORD kMagic = 0x474D454Du;
constexpr SIZE_T kHeader = (sizeof(BlockHeader) + 15) & ~SIZE_T(15);

BlockHeader* HeaderOf(HGLOBAL mem) {
  if (!mem) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(static_cast<BYTE*>(mem) - kHeader);
  return h->magic == kMagic ? h : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > (SIZE_T(1) << 40)) return nullptr;
  void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, kHeader + bytes) : std::malloc(kHeader + bytes);
  if (!p) return nullptr;
  auto* h = static_cast<BlockHeader*>(p);
  h->size = bytes;
  h->locks = 0;
  h->magic = kMagic;
  return static_cast<BYTE*>(p) + kHeader;
}

LPVOID GlobalLock(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (!h) return nullptr;
  h->locks++;
  return mem;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (!h || h->locks <= 0) return FALSE;
  return --h->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  BlockHeader* h = HeaderOf(mem);
  if (!h) return mem;
  h->magic = 0;
  std::free(h);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  return h ? h->size : 0;
}
