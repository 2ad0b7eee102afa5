/*
 * Draws 16 random bytes, overwrites the version and variant bits and packs the result into a GUID,
 * highest byte first within the first three fields.
 */
#include "platform/base/Guid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Reads n random bytes: getrandom first, /dev/urandom where the kernel lacks it.
bool ReadRandom(BYTE* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = getrandom(out + done, n - done, 0);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  if (done == n) return true;

  // Carries on at `done`, so bytes that getrandom already delivered are kept.
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (done < n) {
    ssize_t r = read(fd, out + done, n - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  close(fd);
  return done == n;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  BYTE b[16];
  if (!ReadRandom(b, sizeof b)) return E_FAIL;
  // The high digit is replaced and the low one stays random: 0xAB becomes 0x4B.
  b[6] = static_cast<BYTE>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<BYTE>((b[8] & 0x3F) | 0x80);  // variant 10xx
  // Built with shifts rather than copied, so that the printed digits follow b[0] to b[7] whatever
  // the host's byte order.
  guid->Data1 =
      (static_cast<DWORD>(b[0]) << 24) | (static_cast<DWORD>(b[1]) << 16) | (static_cast<DWORD>(b[2]) << 8) | b[3];
  guid->Data2 = static_cast<WORD>((b[4] << 8) | b[5]);
  guid->Data3 = static_cast<WORD>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = b[8 + i];
  return S_OK;
}
