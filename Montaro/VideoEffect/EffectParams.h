// The signature of every video-effect routine and the description of its parameter block.
//
// A parameter block is raw bytes whose layout is fixed by the effect id, and it is stored as it
// lies in the project's effect-list file: offsets count from the start of the block, integers are
// 32-bit little-endian, floats IEEE single precision. Each effect describes its block once, in a
// table of EffectParam fields beside its routine; the table drives the default block, the readers
// the routine uses, and the limits those readers hold a stored value to.
//
// Reference slots are 4-byte fields through which a routine reaches one of the effect manager's
// picture lists or pictures. They hold a token of the reference table (EffectReferences.h), never
// an address, so a block read back from a file can be checked and bound to the running manager.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/base.h"

namespace Gdiplus {
class Bitmap;
class Image;
}  // namespace Gdiplus
class CDC;

// (dc, area in pixels {left, top, right, bottom} with right and bottom exclusive, address of the
// caller's frame pointer, parameter block or null). A routine changes the frame bitmap in place and
// never replaces or deletes it; it may overwrite the area and write into its block.
typedef void (*EffectRoutine)(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);

enum class ParamType : uint8_t {
  Int32,
  Float,
  Int8,
  UInt8,
  // Reference slots (tokens of the reference table).
  PartImagesRef,     // the manager's partImages list
  FolderImagesRef,   // the manager's folderImages list
  FolderTableRef,    // the manager's folderTable
  ParticleRef,       // the picture of folderImages titled "16"
  ParticleTitleRef,  // the title of that picture
  DefaultImageRef,   // the manager's defaultImage
  DefaultPathRef,    // the manager's defaultImagePath
  // A LOGFONT (60 bytes) of the stock device-default font.
  DeviceFont,
};

struct EffectParam {
  const char* label;  // the parameter page's label, or what the field holds
  int32_t offset;
  ParamType type;
  double value = 0;  // the default
  // Where a stored value sizes a loop or an allocation, the range the reader holds it to;
  // low > high: no limit.
  double low = 1, high = 0;
};

struct EffectDesc {
  int id;
  const char* routineName;
  EffectRoutine routine;  // null for the overlay kinds, which have no routine
  int32_t size;           // block size in bytes; 0 = no block
  std::span<const EffectParam> params;
};

// Size in bytes of a field of that type.
int ParamTypeSize(ParamType type);
bool IsReferenceType(ParamType type);

// Readers of a block field. The value of a field with limits comes back held to them; a null block
// reads as the field's default.
int32_t ParamInt(const void* block, const EffectParam& field);
float ParamFloat(const void* block, const EffectParam& field);
int ParamSByte(const void* block, const EffectParam& field);
int ParamUByte(const void* block, const EffectParam& field);
uint32_t ParamToken(const void* block, const EffectParam& field);
void SetParamInt(void* block, const EffectParam& field, int32_t value);
// Writes the default of a number field (Int32, Float, Int8, UInt8) into the block; other types
// are left to their owner.
void WriteParamDefault(void* block, const EffectParam& field);
// The defaults of every number field, into a zeroed block of `size` bytes.
void WriteParamDefaults(void* block, int size, std::span<const EffectParam> fields);

// Raw little-endian access at an offset.
int32_t ReadBlockInt(const void* block, int offset);
void WriteBlockInt(void* block, int offset, int32_t value);
float ReadBlockFloat(const void* block, int offset);
void WriteBlockFloat(void* block, int offset, float value);
