/*
 * Moves numbers between raw parameter blocks and typed values, using a field's offset, type and
 * limits. A number reader fetches the stored value, or the field's default when the block is null,
 * widens it to double and passes it through one clamp before narrowing it again; tokens skip the
 * clamp. The default writers go the other way and pick the width from the type. No accessor checks
 * an offset against the block's length, so the caller must pass a block that covers the fields it
 * uses.
 */
#include "Montaro/VideoEffect/EffectParams.h"

#include <cmath>
#include <cstring>

#include "platform/base/LittleEndian.h"

namespace {

bool HasLimits(const EffectParam& field) { return field.low <= field.high; }

// Works in double because that holds every int32 and float exactly, so a value within the limits
// comes back unchanged. NaN fails both comparisons and would slip through them, hence its own
// test.
double Hold(double v, const EffectParam& field) {
  if (!HasLimits(field)) return v;
  if (std::isnan(v)) return field.low;
  return v < field.low ? field.low : (v > field.high ? field.high : v);
}

const uint8_t* At(const void* block, int offset) { return static_cast<const uint8_t*>(block) + offset; }

}  // namespace

int ParamTypeSize(ParamType type) {
  switch (type) {
    case ParamType::Int8:
    case ParamType::UInt8: return 1;
    case ParamType::DeviceFont: return 60;
    default: return 4;
  }
}

bool IsReferenceType(ParamType type) {
  switch (type) {
    case ParamType::PartImagesRef:
    case ParamType::FolderImagesRef:
    case ParamType::FolderTableRef:
    case ParamType::ParticleRef:
    case ParamType::ParticleTitleRef:
    case ParamType::DefaultImageRef:
    case ParamType::DefaultPathRef: return true;
    default: return false;
  }
}

int32_t ReadBlockInt(const void* block, int offset) { return ReadLE32(At(block, offset)); }

void WriteBlockInt(void* block, int offset, int32_t value) { WriteLE32(static_cast<uint8_t*>(block) + offset, value); }

float ReadBlockFloat(const void* block, int offset) {
  uint32_t bits = static_cast<uint32_t>(ReadLE32(At(block, offset)));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void WriteBlockFloat(void* block, int offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteBlockInt(block, offset, static_cast<int32_t>(bits));
}

int32_t ParamInt(const void* block, const EffectParam& field) {
  double v = block ? ReadBlockInt(block, field.offset) : field.value;
  return static_cast<int32_t>(Hold(v, field));
}

float ParamFloat(const void* block, const EffectParam& field) {
  double v = block ? ReadBlockFloat(block, field.offset) : field.value;
  return static_cast<float>(Hold(v, field));
}

int ParamSByte(const void* block, const EffectParam& field) {
  // The int8_t cast keeps the sign: a stored 0xFF reads as -1 here and as 255 in ParamUByte.
  double v = block ? static_cast<int8_t>(*At(block, field.offset)) : field.value;
  return static_cast<int>(Hold(v, field));
}

int ParamUByte(const void* block, const EffectParam& field) {
  double v = block ? *At(block, field.offset) : field.value;
  return static_cast<int>(Hold(v, field));
}

uint32_t ParamToken(const void* block, const EffectParam& field) {
  return block ? static_cast<uint32_t>(ReadBlockInt(block, field.offset)) : 0;
}

void SetParamInt(void* block, const EffectParam& field, int32_t value) {
  if (block) WriteBlockInt(block, field.offset, value);
}

void WriteParamDefault(void* block, const EffectParam& field) {
  auto* at = static_cast<uint8_t*>(block) + field.offset;
  switch (field.type) {
    case ParamType::Int32:
      // The step through int64 lets a default above the int32 range keep its low 32 bits:
      // 4278190080 (0xFF000000) is stored as -16777216.
      WriteBlockInt(block, field.offset, static_cast<int32_t>(static_cast<int64_t>(field.value)));
      break;
    case ParamType::Float: WriteBlockFloat(block, field.offset, static_cast<float>(field.value)); break;
    case ParamType::Int8:
    case ParamType::UInt8: *at = static_cast<uint8_t>(static_cast<int>(field.value)); break;
    default: break;
  }
}

void WriteParamDefaults(void* block, int size, std::span<const EffectParam> fields) {
  // Zeroing must come first or it would wipe the defaults; reference slots stay at token 0, which
  // resolves to null.
  std::memset(block, 0, static_cast<size_t>(size));
  for (const EffectParam& field : fields) WriteParamDefault(block, field);
}
