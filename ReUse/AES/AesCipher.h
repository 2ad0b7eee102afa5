// CAesCipher: the block mask of the file and buffer cipher.
//
// NOT ENCRYPTION. Every 16-byte block is combined (exclusive or) with one fixed 16-byte mask made
// from the first 16 key bytes through the AES S-box and inverse S-box; no AES rounds are applied.
// The same plaintext block always gives the same output, and one known block reveals the mask.
// It keeps stored data in the layout the recording format and older files use, and hides nothing
// from anyone who looks: never describe or use it as secure.
#pragma once

#include "platform/base/base.h"

class CAesCipher {
 public:
  CAesCipher() = default;

  // Keeps the first 16, 24 or 32 bytes of the key buffer (index 0, 1 or 2; other indexes count
  // as 2). Only the first 16 bytes enter the mask. A null key counts as all zero bytes.
  void MakeKey(int keySizeIndex, const BYTE* key);

  // Transforms size bytes from source to destination: every byte i of a block is combined with
  // mask byte i. A partial last block is transformed over its own bytes only, so exactly size
  // bytes are read and written. Source and destination may be the same buffer.
  void EncryptEcb(const BYTE* source, unsigned size, BYTE* destination) const;
  // The same transformation: the mask is its own inverse.
  void DecryptEcb(const BYTE* source, unsigned size, BYTE* destination) const;

  // The AES S-box and inverse S-box values of one byte.
  static BYTE SubByte(BYTE value);
  static BYTE InvSubByte(BYTE value);

 private:
  int m_keySizeIndex = 2;
  BYTE m_key[32] = {0};
  BYTE m_mask[16] = {0};
};
