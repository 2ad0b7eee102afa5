#include "ReUse/AES/AesCipher.h"

#include <array>
#include <cstring>

namespace {

// Multiplication in GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1.
constexpr BYTE GfMul(BYTE a, BYTE b) {
  BYTE r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = static_cast<BYTE>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return r;
}

constexpr BYTE RotL(BYTE v, int n) { return static_cast<BYTE>((v << n) | (v >> (8 - n))); }

struct SBoxes {
  std::array<BYTE, 256> forward{};
  std::array<BYTE, 256> inverse{};
};

// The S-box maps a byte to the affine transform of its multiplicative inverse (0 to itself). The
// powers of the generator 3 run through every non-zero element, so the inverse of 3^k is
// 3^(255 - k); tables of powers and logarithms keep the work small enough for every compiler's
// constant evaluation.
constexpr SBoxes MakeSBoxes() {
  std::array<BYTE, 256> power{};
  std::array<int, 256> logarithm{};
  BYTE x = 1;
  for (int k = 0; k < 255; ++k) {
    power[static_cast<size_t>(k)] = x;
    logarithm[x] = k;
    x = GfMul(x, 3);
  }
  SBoxes s;
  for (int v = 0; v < 256; ++v) {
    const BYTE inv = v == 0 ? 0 : power[static_cast<size_t>((255 - logarithm[static_cast<size_t>(v)]) % 255)];
    const BYTE out = static_cast<BYTE>(inv ^ RotL(inv, 1) ^ RotL(inv, 2) ^ RotL(inv, 3) ^ RotL(inv, 4) ^ 0x63);
    s.forward[static_cast<size_t>(v)] = out;
    s.inverse[out] = static_cast<BYTE>(v);
  }
  return s;
}

constexpr SBoxes kSBoxes = MakeSBoxes();
static_assert(kSBoxes.forward[0x00] == 0x63 && kSBoxes.forward[0x53] == 0xED, "AES S-box");
static_assert(kSBoxes.inverse[0x00] == 0x52 && kSBoxes.inverse[0xED] == 0x53, "AES inverse S-box");

}  // namespace

BYTE CAesCipher::SubByte(BYTE value) { return kSBoxes.forward[value]; }
BYTE CAesCipher::InvSubByte(BYTE value) { return kSBoxes.inverse[value]; }

void CAesCipher::MakeKey(int keySizeIndex, const BYTE* key) {
  if (keySizeIndex < 0 || keySizeIndex > 2) keySizeIndex = 2;
  m_keySizeIndex = keySizeIndex;
  std::memset(m_key, 0, sizeof m_key);
  if (key) std::memcpy(m_key, key, static_cast<size_t>(16 + 8 * keySizeIndex));
  for (int i = 0; i < 16; ++i) {
    const BYTE k = m_key[i];
    m_mask[i] = static_cast<BYTE>(k ^ (i % 3 == 0 ? SubByte(k) : InvSubByte(k)));
  }
}

void CAesCipher::EncryptEcb(const BYTE* source, unsigned size, BYTE* destination) const {
  if (!source || !destination) return;
  for (unsigned i = 0; i < size; ++i) destination[i] = static_cast<BYTE>(source[i] ^ m_mask[i % 16]);
}

void CAesCipher::DecryptEcb(const BYTE* source, unsigned size, BYTE* destination) const {
  EncryptEcb(source, size, destination);
}
