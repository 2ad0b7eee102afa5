// Little-endian field access inside the byte image of a stored record, and the description of one
// field of a record layout. Every stored record has a table of its field offsets (RecordLayouts.h);
// its reader and writer go through these helpers, so the file layout never depends on how the
// compiler lays the C++ object out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace layout {

inline void PutU8(uint8_t* b, size_t off, uint8_t v) { b[off] = v; }
inline void PutI8(uint8_t* b, size_t off, int8_t v) { b[off] = static_cast<uint8_t>(v); }
inline void PutU32(uint8_t* b, size_t off, uint32_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
  b[off + 2] = static_cast<uint8_t>(v >> 16);
  b[off + 3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32(uint8_t* b, size_t off, int32_t v) { PutU32(b, off, static_cast<uint32_t>(v)); }
inline void PutI64(uint8_t* b, size_t off, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  PutU32(b, off, static_cast<uint32_t>(u));
  PutU32(b, off + 4, static_cast<uint32_t>(u >> 32));
}
inline void PutF32(uint8_t* b, size_t off, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(b, off, u);
}
inline void PutBytes(uint8_t* b, size_t off, const void* src, size_t n) { std::memcpy(b + off, src, n); }

inline uint8_t GetU8(const uint8_t* b, size_t off) { return b[off]; }
inline int8_t GetI8(const uint8_t* b, size_t off) { return static_cast<int8_t>(b[off]); }
inline uint32_t GetU32(const uint8_t* b, size_t off) {
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
inline int32_t GetI32(const uint8_t* b, size_t off) { return static_cast<int32_t>(GetU32(b, off)); }
inline int64_t GetI64(const uint8_t* b, size_t off) {
  uint64_t u = static_cast<uint64_t>(GetU32(b, off)) | (static_cast<uint64_t>(GetU32(b, off + 4)) << 32);
  return static_cast<int64_t>(u);
}
inline float GetF32(const uint8_t* b, size_t off) {
  uint32_t u = GetU32(b, off);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
inline void GetBytes(const uint8_t* b, size_t off, void* dst, size_t n) { std::memcpy(dst, b + off, n); }

// Copies a zero-terminated text into a fixed field of `n` bytes: at most n - 1 characters, the rest
// zero, so the field always ends in a terminator.
inline void PutText(uint8_t* b, size_t off, const char* text, size_t n) {
  std::memset(b + off, 0, n);
  if (!text || n == 0) return;
  size_t len = strnlen(text, n - 1);
  std::memcpy(b + off, text, len);
}
// Reads a fixed text field of `n` bytes into `dst` (n bytes), making sure it is terminated.
inline void GetText(const uint8_t* b, size_t off, char* dst, size_t n) {
  std::memcpy(dst, b + off, n);
  if (n) dst[n - 1] = '\0';
}

// Sets a fixed text field of a record in memory: at most `max` characters of `text` (none when it is
// null), the rest of the n bytes zero.
inline void SetFixedText(char* dst, size_t n, const char* text, size_t max) {
  std::memset(dst, 0, n);
  if (text) std::memcpy(dst, text, strnlen(text, max < n ? max : n));
}

// One field of a stored record: its name, byte offset and byte size.
struct Field {
  const char* name;
  uint32_t offset;
  uint32_t size;
};

// True when the fields lie in ascending order without overlap and end inside `recordSize`.
template <size_t N>
constexpr bool FieldsFit(const Field (&fields)[N], uint32_t recordSize) {
  uint32_t end = 0;
  for (size_t i = 0; i < N; ++i) {
    if (fields[i].offset < end) return false;
    end = fields[i].offset + fields[i].size;
  }
  return end <= recordSize;
}

}  // namespace layout
